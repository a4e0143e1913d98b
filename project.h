// The project lifecycle of the main window: the project states, the copying of the person
// between the inputs and the record, and the marks of the finger and palm buttons.
#pragma once

#include <QDate>
#include <functional>
#include <string>

#include "device.h"
#include "person.h"

// Today's local date; tests put a fixed date in its place.
extern std::function<QDate()> ProjectToday;

// The handlers of New, Open, Save and Close: the data-root check (not for Close) or the
// unsaved-changes question (Close), then the operation.
void NewProjectHandler();
void OpenProjectHandler();
void SaveProjectHandler();
void CloseProjectHandler();

// True when the data root can be found; else tells the operator and gives false.
bool checkDataRoot();
// True when nothing typed would be lost, or the operator agreed to drop it.
bool confirmDropChanges();

void newProject();
void saveProject();
void openProject();
// Back to the no-project state; nothing is written.
void closeProject();

// The folder name a new project gets at its first save: the date and the name, or the
// operator's area code and member number with month, day and name. Characters that cannot
// stand in one folder name become "_".
std::string ProjectFolderName(const QDate& day, const std::string& name, const User& user);

// The person with the nine fields of the inputs taken over as they stand.
Person readUIPerson(Person person);
// Shows the person in the inputs; no folder ("" or "new") shows a new person's defaults.
void updatePersonUI(const Person& person);

// Marks each finger and palm button whose images exist in the current project's folder.
void updaeFingerPrintBtns();
// True unless one of the finger's three images is known to be missing.
bool checkFPFile(const std::string& folder, const std::string& code);
// False only when the palm picture is known to be missing as .bmp and as .jpg.
bool checkATDFile(const std::string& folder, const std::string& base);

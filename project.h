// The project lifecycle of the main window: the project states, the copying of the person
// between the inputs and the record, and the marks of the finger and palm buttons.
#pragma once

#include <QDate>
#include <functional>
#include <string>

#include "person.h"

// Today's local date; tests put a fixed date in its place.
extern std::function<QDate()> ProjectToday;

// Back to the no-project state; nothing is written.
void closeProject();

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

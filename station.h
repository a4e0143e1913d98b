// The start-up module: the records the main window works with, the start-up sequence and the one
// place where the main window's handlers are attached.
#pragma once

#include <string>

#include "device.h"
#include "master.h"
#include "person.h"

// Read and written on the UI thread only.
extern Config cfg_value;
extern User usr_value;
extern MasterUI master_ui;
extern Person user_person;
// Empty for no project, "new" for a new project not yet saved, else the project folder's name.
extern std::string user_path;

// Everything start-up does before the window is shown: the resource set, the operator record,
// the configuration, the main window with its handlers, and the no-project state.
void StartStation();
// Shows the main window and runs it until it closes.
void RunStation();

// Attaches every handler of the main window and gives its clickable widgets the hand cursor.
void AttachMasterHandlers(const MasterUI& ui);

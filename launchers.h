// The main window's capture launchers: the fingerprint dialog from the finger buttons, the palm
// dialog from the palm buttons and the portrait dialog from the portrait picture.
#pragma once

#include <string>

#include "master.h"

// `folder` is the project folder name; a project without one ("" or "new") only gets a box.
void editFingerPrint(const std::string& folder, const std::string& code);
void editHand(const std::string& folder, const std::string& code);
void editPicture(const std::string& folder);

// The clicks of the finger and palm buttons and of the portrait, with the current user_path.
void AttachLaunchers(const MasterUI& ui);

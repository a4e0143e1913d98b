// The main window's Config, User and About commands: each runs its dialog over the main window.
#pragma once

// Config button: runs the settings dialog; after Save, config.ini is read again and the main
// window's texts follow its language at once.
void editConfig();
// User button: runs the operator dialog; after Save, user.ini is read again.
void editUser();
// About button and logo: runs the About dialog; nothing changes afterwards.
void showAbout();

// The main window's Config and About commands: each runs its dialog over the main window.
#pragma once

// Config button: runs the settings dialog; after Save, config.ini is read again and the main
// window's texts follow its language at once.
void editConfig();
// About button and logo: runs the About dialog; nothing changes afterwards.
void showAbout();

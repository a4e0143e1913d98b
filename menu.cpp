// The settings, operator and About dialogs run from the main window.
#include "menu.h"

#include <QDialog>

#include "about.h"
#include "config.h"
#include "lang.h"
#include "station.h"
#include "user.h"

void editConfig() {
    ConfigUI ui = Show_Config(master_ui.Dialog, cfg_value);
    const int result = ui.Dialog->exec();
    // Each press builds a new dialog; the ended one goes, which also drops a late camera list.
    ui.Dialog->deleteLater();
    if (result != 1) return;
    cfg_value = Read_Config_Value();
    LoadToolkitTexts(cfg_value.Language);
    LangMasterUI(master_ui);
}

void editUser() {
    UserUI ui = Show_User(master_ui.Dialog, cfg_value);
    const int result = ui.Dialog->exec();
    ui.Dialog->deleteLater();
    if (result != 1) return;
    usr_value = Read_User_Value();
}

void showAbout() {
    AboutUI ui = Show_About(master_ui.Dialog, cfg_value.Path, cfg_value.Path2, cfg_value.Language,
                            cfg_value.Device, cfg_value.Camera);
    ui.Dialog->exec();
    ui.Dialog->deleteLater();
}

// The settings, operator and About dialogs run from the main window.
#include "menu.h"

#include <QDialog>

#include "about.h"
#include "config.h"
#include "lang.h"
#include "station.h"
#include "user.h"

namespace {

// Each press builds a new dialog; the ended one goes, which also drops a late camera list.
int RunOnce(QDialog* dialog) {
    const int result = dialog->exec();
    dialog->deleteLater();
    return result;
}

}  // namespace

void editConfig() {
    if (RunOnce(Show_Config(master_ui.Dialog, cfg_value).Dialog) != 1) return;
    cfg_value = Read_Config_Value();
    LoadToolkitTexts(cfg_value.Language);
    LangMasterUI(master_ui);
}

void editUser() {
    if (RunOnce(Show_User(master_ui.Dialog, cfg_value).Dialog) != 1) return;
    usr_value = Read_User_Value();
}

void showAbout() {
    RunOnce(Show_About(master_ui.Dialog, cfg_value.Path, cfg_value.Path2, cfg_value.Language,
                       cfg_value.Device, cfg_value.Camera)
                .Dialog);
}

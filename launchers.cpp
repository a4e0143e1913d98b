// The capture launchers and their wiring into the main window.
#include "launchers.h"

#include <QEvent>
#include <QMessageBox>

#include "camera.h"
#include "dialog_guard.h"
#include "fingerprint.h"
#include "hand.h"
#include "img.h"
#include "lang.h"
#include "mouse.h"
#include "project.h"
#include "station.h"

namespace {

// Capturing needs the project's folder, which a new project gets only when it is saved.
bool HasFolder(const std::string& folder, const TextTable& refusal) {
    if (!folder.empty() && folder != "new") return true;
    ShowBox(master_ui.Dialog, QMessageBox::Warning, Lang(L_Control_Fail, cfg_value.Language),
            Lang(refusal, cfg_value.Language));
    return false;
}

}  // namespace

// Stops before any dialog is built if the folder is "" or "new". Otherwise the dialog gets its
// settings from cfg_value, and exec() blocks until it closes. Only result 1 refreshes the main
// window's buttons; any other way out leaves them as they were.
void editFingerPrint(const std::string& folder, const std::string& code) {
    if (!HasFolder(folder, L_Message_NoFingerBeforeSave)) return;
    const Config& c = cfg_value;
    const FingerPrintUI ui = Show_FingerPrint(master_ui.Dialog, c.Path, c.Path2, c.Language,
                                              c.Device, c.Camera, folder, code);
    if (ui.Dialog->exec() == 1) updaeFingerPrintBtns();
}

// Takes the same path as editFingerPrint, with the palm dialog and its own refusal text, and
// refreshes through the same function.
void editHand(const std::string& folder, const std::string& code) {
    if (!HasFolder(folder, L_Message_NoHandBeforeSave)) return;
    const Config& c = cfg_value;
    const HandUI ui =
        Show_Hand(master_ui.Dialog, c.Path, c.Path2, c.Language, c.Device, c.Camera, folder, code);
    if (ui.Dialog->exec() == 1) updaeFingerPrintBtns();
}

void editPicture(const std::string& folder) {
    if (!HasFolder(folder, L_Message_NoPhotoBeforeSave)) return;
    const Config& c = cfg_value;
    const CameraUI ui =
        Show_Camera(master_ui.Dialog, c.Path, c.Path2, c.Language, c.Device, c.Camera, folder);
    if (ui.Dialog->exec() == 1) {
        // The path is formed from user_path, not from `folder`. AttachLaunchers passes user_path
        // as the folder, so both agree there; another caller has to keep them equal.
        Update_ImageView_File(PortraitFile(cfg_value.Path, user_path), master_ui.MainPicture);
    }
}

void AttachLaunchers(const MasterUI& ui) {
    for (const FingerButton& entry : FingerButtons(ui)) {
        // Copied because the handler runs long after this loop, when `entry` no longer exists.
        const std::string code = entry.code;
        const bool palm = IsPalmCode(code);
        // With ui.Dialog as context, the connection ends when that window is destroyed. Code and
        // palm choice are fixed here, while user_path is read at each click, so switching projects
        // needs no rewiring.
        QObject::connect(entry.button, &QPushButton::clicked, ui.Dialog, [code, palm]() {
            if (palm) {
                editHand(user_path, code);
            } else {
                editFingerPrint(user_path, code);
            }
        });
    }
    // The portrait lies in the person group box, which takes no input without a project.
    OnLeftButton(ui.MainPicture, QEvent::MouseButtonPress, [] { editPicture(user_path); });
}

// The palm dialog: the photo dialog with a label, upside-down frames and a 400 x 400 picture.
#include "hand.h"

#include <memory>

#include "box.h"
#include "device.h"
#include "dialog_guard.h"
#include "files.h"
#include "lang.h"

// Binds the shared photo dialog code to the palm: one constant record carries the palm's settings
// and the addresses of its path and flags, and showing the dialog fills the globals first, then
// hands both to that code.
HandUI hand_ui;
std::string PersonHandFile;
std::atomic<int> hand_loop{0};
std::atomic<int> hand_flag{0};

namespace {

// Holds addresses, not copies, so a path assigned to PersonHandFile later is what a reader of this
// record finds.
const photo::Kind kPalm{&L_Dialog_CaptureHand,
                        "hand.png",
                        &PersonHandFile,
                        &HandCaptureTempFile,
                        &hand_loop,
                        &hand_flag,
                        true,
                        400,
                        "hand close",
                        DrawDefaultHand};

std::shared_ptr<QDialog> hand_keeper;  // the current dialog, for its preview tasks

}  // namespace

HandUI SetupHandUI(QWidget* owner) { return photo::Setup(owner, true); }

void LangHandUI() { photo::ApplyTexts(hand_ui, kPalm); }

void DrawDefaultHand(CustomWidget* widget) { photo::DrawDefault(kPalm, widget); }

HandUI Show_Hand(QWidget* owner, const std::string& Path, const std::string& Path2,
                 const std::string& Language, const std::string& Device, const std::string& Camera,
                 const std::string& folder, const std::string& code) {
    hand_ui = SetupHandUI(owner);
    // Replacing the keeper drops this file's hold on the previous dialog, which is deleted through
    // the event loop once no task shares it.
    hand_keeper = KeepDialog(hand_ui.Dialog);
    config_value = Config{Path, Path2, Language, Device, Camera};
    hand_ui.mainLabel->setText(QString::fromStdString(LangFinger(code, Language)));
    // Code "ATD-L" gives a file name of "ATD-LImage.jpg"; set before Prepare, which receives the
    // record pointing at it.
    PersonHandFile = vantrel::JoinPath(vantrel::JoinPath(Path, folder), code + "Image.jpg");
    photo::Prepare(hand_ui, kPalm, hand_keeper);
    LangHandUI();
    return hand_ui;
}

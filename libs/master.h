// The main window: its widget record, its layout, its texts and where it stands on the screen.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QSize>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "device.h"
#include "img.h"

// The main window itself. It asks `may_close` (when set) before its close box ends it,
// so the project code can keep typed data from being dropped without a word.
class MasterDialog : public QDialog {
    Q_OBJECT
  public:
    explicit MasterDialog(QWidget* parent = nullptr);

    std::function<bool()> may_close;

    // The close box ends up here; Escape does not (the window has no cancel button).
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

struct MasterUI {
    MasterDialog* Dialog = nullptr;
    ImageView* MainPicture = nullptr;

    QLabel* NameLabel = nullptr;
    QLabel* SexLabel = nullptr;
    QLabel* ParentsLabel = nullptr;
    QLabel* BirthdayLabel = nullptr;
    QLabel* AddressLabel = nullptr;
    QLabel* PhoneLabel = nullptr;
    QLabel* NoteLabel = nullptr;
    QLabel* SdateLabel = nullptr;
    QLabel* AreaLabel = nullptr;

    QLineEdit* InputName = nullptr;
    QComboBox* InputSex = nullptr;
    QLineEdit* InputParents = nullptr;
    QLineEdit* InputAddress = nullptr;
    QLineEdit* InputBirthday = nullptr;
    QLineEdit* InputPhone = nullptr;
    QLineEdit* InputArea = nullptr;
    QLineEdit* InputNote = nullptr;
    QLineEdit* InputSDate = nullptr;

    QLabel* StatusLabel = nullptr;

    QGroupBox* ProfileBox = nullptr;
    QGroupBox* FingerPrintBox = nullptr;

    QPushButton* NewButton = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* ConfigButton = nullptr;
    QPushButton* UserButton = nullptr;
    QPushButton* AboutButton = nullptr;

    QPushButton* L1Button = nullptr;
    QPushButton* L2Button = nullptr;
    QPushButton* L3Button = nullptr;
    QPushButton* L4Button = nullptr;
    QPushButton* L5Button = nullptr;
    QPushButton* R1Button = nullptr;
    QPushButton* R2Button = nullptr;
    QPushButton* R3Button = nullptr;
    QPushButton* R4Button = nullptr;
    QPushButton* R5Button = nullptr;
    QPushButton* ATDLButton = nullptr;
    QPushButton* ATDRButton = nullptr;

    ImageView* MLogo = nullptr;
};

// The finger and palm buttons with their codes, "L1".."L5", "R1".."R5", "ATD-L", "ATD-R".
struct FingerButton {
    const char* code;
    QPushButton* button;
};
std::array<FingerButton, 12> FingerButtons(const MasterUI& ui);
// True for the two palm codes among them.
inline bool IsPalmCode(std::string_view code) { return code.starts_with("ATD-"); }

// Builds the window, places it and applies the texts of `config` (which becomes config_value);
// does not show it.
MasterUI Show_Master(const Config& config);
MasterUI SetupMasterUI(QWidget* owner);
// Title, command buttons, group-box titles and input labels in config_value's language.
void LangMasterUI(const MasterUI& ui);

// The window's top-left corner, in the toolkit's units, for a screen of that size in pixels.
QPoint MasterPosition(const QSize& screen);

// The operator may type at most `limit` characters; text the program puts in is kept whole, and
// an input already longer than that only lets characters be taken away.
void LimitTyping(QLineEdit* input, int limit);
// Puts the program's text into an input shown whole, whatever its typing limit.
void SetInputText(QLineEdit* input, const std::string& text);

// The main window: the widget record, the three rows of its layout, the finger picture with its
// buttons at fixed bounds, the texts of both languages and the placement on the primary screen.
#include "master.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "box.h"
#include "build_info.h"
#include "dialog_guard.h"
#include "lang.h"
#include "log.h"

MasterDialog::MasterDialog(QWidget* parent) : QDialog(parent) {}

void MasterDialog::reject() {
    if (may_close && !may_close()) return;
    QDialog::reject();
}

// Only the close box ends the station: one stray Escape must not.
void MasterDialog::keyPressEvent(QKeyEvent* event) {
    if (!SwallowEscape(event)) QDialog::keyPressEvent(event);
}

namespace {

const char* const kTypingLimit = "vantrel_typing_limit";
constexpr int kMargin = 9;
constexpr int kInputColumnGap = 3;

QPushButton* CommandButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setMaximumWidth(40);
    button->setMinimumHeight(30);
    // The window is a dialog only in name: Enter in an input must not press a command.
    button->setAutoDefault(false);
    return button;
}

QLabel* InputLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* Input(QWidget* parent, int limit) {
    auto* input = new QLineEdit(parent);
    LimitTyping(input, limit);
    return input;
}

struct Bounds {
    QWidget* widget;
    int x, y, width, height;
};

}  // namespace

void LimitTyping(QLineEdit* input, int limit) {
    input->setProperty(kTypingLimit, limit);
    input->setMaxLength(limit);
    // An over-long text from the program raised the bound to its own length; once the operator
    // shortens it, the bound follows down to the limit, so it can never grow past it again.
    QObject::connect(input, &QLineEdit::textEdited, input, [input, limit](const QString& text) {
        int bound = std::max(limit, static_cast<int>(text.size()));
        if (bound >= input->maxLength()) return;
        int cursor = input->cursorPosition();
        input->setMaxLength(bound);
        input->setCursorPosition(cursor);
    });
}

void SetInputText(QLineEdit* input, const std::string& text) {
    QString value = QString::fromStdString(text);
    QVariant limit = input->property(kTypingLimit);
    if (limit.isValid())
        input->setMaxLength(std::max(limit.toInt(), static_cast<int>(value.size())));
    input->setText(value);
    // setText leaves the cursor at the end, which scrolls a long text to its tail; a filled
    // input shows its start, as the operator reads it.
    input->setCursorPosition(0);
}

std::array<FingerButton, 12> FingerButtons(const MasterUI& ui) {
    return {{{"L1", ui.L1Button},
             {"L2", ui.L2Button},
             {"L3", ui.L3Button},
             {"L4", ui.L4Button},
             {"L5", ui.L5Button},
             {"R1", ui.R1Button},
             {"R2", ui.R2Button},
             {"R3", ui.R3Button},
             {"R4", ui.R4Button},
             {"R5", ui.R5Button},
             {"ATD-L", ui.ATDLButton},
             {"ATD-R", ui.ATDRButton}}};
}

MasterUI SetupMasterUI(QWidget* owner) {
    MasterUI ui;
    ui.Dialog = new MasterDialog(owner);
    QDialog* dialog = ui.Dialog;
    dialog->setWindowIcon(QIcon(QPixmap::fromImage(ImageFromBox("icons", "logo.png"))));
    dialog->setWindowTitle("Vantrel");
    auto* rows = new QVBoxLayout(dialog);
    // The default margin of every other layout: the larger one Qt gives a window would leave the
    // person inputs and the logo too little of the fixed 640.
    rows->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

    // Row 1: the command row and the status panel.
    auto* top = new QGridLayout();
    top->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(top);
    auto* commands = new QWidget(dialog);
    commands->setFixedSize(320, 30);
    auto* command_row = new QHBoxLayout(commands);
    command_row->setContentsMargins(0, 0, 0, 0);
    for (QPushButton** button : {&ui.NewButton, &ui.OpenButton, &ui.SaveButton, &ui.CloseButton,
                                 &ui.ConfigButton, &ui.UserButton, &ui.AboutButton}) {
        *button = CommandButton(commands);
        (*button)->setText("-");
        command_row->addWidget(*button);
    }
    top->addWidget(commands, 0, 0);
    auto* status = new QFrame(dialog);
    status->setFrameShape(QFrame::Box);
    status->setFixedHeight(30);
    auto* status_row = new QHBoxLayout(status);
    status_row->setContentsMargins(0, 0, 0, 0);
    ui.StatusLabel = new QLabel(status);
    // It shows the project folder's name, which holds the typed name.
    ui.StatusLabel->setTextFormat(Qt::PlainText);
    ui.StatusLabel->setAlignment(Qt::AlignCenter);
    status_row->addWidget(ui.StatusLabel);
    top->addWidget(status, 0, 1);

    // Row 2: the portrait and the person inputs.
    ui.ProfileBox = new QGroupBox("-", dialog);
    ui.ProfileBox->setFixedHeight(190);
    rows->addWidget(ui.ProfileBox);
    auto* profile = new QGridLayout(ui.ProfileBox);
    auto* portrait = new QFrame(ui.ProfileBox);
    portrait->setFixedSize(158, 158);
    ui.MainPicture = new ImageView(portrait);
    ui.MainPicture->setGeometry(0, 0, 158, 158);
    ui.MainPicture->setFixedSize(158, 158);
    ui.MainPicture->setBackground(Qt::white);
    ui.MainPicture->setImage(ImageFromBox("icons", "camera.png"));
    // The border lies over the picture, so the picture keeps its full 158 x 158.
    auto* border = new QFrame(portrait);
    border->setFrameShape(QFrame::Box);
    border->setGeometry(0, 0, 158, 158);
    border->setAttribute(Qt::WA_TransparentForMouseEvents);
    profile->addWidget(portrait, 0, 0);

    auto* inputs_panel = new QWidget(ui.ProfileBox);
    auto* inputs = new QGridLayout(inputs_panel);
    inputs->setContentsMargins(0, 0, 0, 0);
    // Two inputs of 170, the portrait and the two label columns fill the row: a narrower gap
    // between the columns keeps each input whole inside the group box.
    inputs->setHorizontalSpacing(kInputColumnGap);
    // What is left goes before the right-aligned labels, so every input of a column is as wide
    // as the one above it.
    inputs->setColumnStretch(0, 1);
    profile->addWidget(inputs_panel, 0, 1);
    QWidget* p = inputs_panel;
    // Label and input of each cell: its row, its column pair, and the input's limit and span.
    struct Cell {
        QLabel** label;
        QLineEdit** input;
        int row, column, limit, span;
    };
    const Cell cells[] = {
        {&ui.NameLabel, &ui.InputName, 0, 0, 10, 1},
        {&ui.SexLabel, nullptr, 0, 2, 0, 1},
        {&ui.ParentsLabel, &ui.InputParents, 1, 0, 10, 1},
        {&ui.BirthdayLabel, &ui.InputBirthday, 1, 2, 10, 1},
        {&ui.PhoneLabel, &ui.InputPhone, 2, 0, 15, 1},
        {&ui.AreaLabel, &ui.InputArea, 2, 2, 10, 1},
        {&ui.AddressLabel, &ui.InputAddress, 3, 0, 50, 3},
        {&ui.NoteLabel, &ui.InputNote, 4, 0, 50, 3},
        {&ui.SdateLabel, &ui.InputSDate, 5, 0, 10, 3},
    };
    for (const Cell& cell : cells) {
        *cell.label = InputLabel(p);
        inputs->addWidget(*cell.label, cell.row, cell.column);
        QWidget* input = nullptr;
        if (cell.input) {
            input = *cell.input = Input(p, cell.limit);
        } else {
            input = ui.InputSex = new QComboBox(p);
            ui.InputSex->addItem("男");
            ui.InputSex->addItem("女");
        }
        inputs->addWidget(input, cell.row, cell.column + 1, 1, cell.span);
    }
    ui.InputName->setFixedWidth(170);
    ui.InputSex->setFixedWidth(170);
    for (QLabel* label :
         {ui.NameLabel, ui.SexLabel, ui.ParentsLabel, ui.BirthdayLabel, ui.PhoneLabel, ui.AreaLabel,
          ui.AddressLabel, ui.NoteLabel, ui.SdateLabel}) {
        label->setText("-");
    }

    // Row 3: the hands picture, centred, with the buttons and the logo over it.
    ui.FingerPrintBox = new QGroupBox("-", dialog);
    ui.FingerPrintBox->setFixedHeight(370);
    rows->addWidget(ui.FingerPrintBox);
    auto* hands_row = new QVBoxLayout(ui.FingerPrintBox);
    hands_row->setContentsMargins(0, 0, 0, 0);
    auto* hands = new QLabel(ui.FingerPrintBox);
    hands->setAlignment(Qt::AlignCenter);
    hands->setPixmap(QPixmap::fromImage(ImageFromBox("icons", "hands.png")));
    hands_row->addWidget(hands);
    for (QPushButton** button :
         {&ui.L1Button, &ui.L2Button, &ui.L3Button, &ui.L4Button, &ui.L5Button, &ui.R1Button,
          &ui.R2Button, &ui.R3Button, &ui.R4Button, &ui.R5Button, &ui.ATDLButton, &ui.ATDRButton}) {
        *button = new QPushButton(ui.FingerPrintBox);
        (*button)->setAutoDefault(false);
    }
    for (const FingerButton& entry : FingerButtons(ui)) entry.button->setText(entry.code);
    ui.MLogo = new ImageView(ui.FingerPrintBox);
    ui.MLogo->setImage(ImageFromBox("icons", "logo.png"));

    // These widgets stay out of the group box's layout, so they keep the bounds given here.
    const Bounds bounds[] = {
        {ui.L1Button, 90, 165, 30, 30},    {ui.L2Button, 155, 30, 30, 30},
        {ui.L3Button, 200, 15, 30, 30},    {ui.L4Button, 240, 15, 30, 30},
        {ui.L5Button, 275, 45, 30, 30},    {ui.R1Button, 495, 160, 30, 30},
        {ui.R2Button, 445, 45, 30, 30},    {ui.R3Button, 415, 20, 30, 30},
        {ui.R4Button, 365, 30, 30, 30},    {ui.R5Button, 330, 60, 30, 30},
        {ui.ATDLButton, 220, 170, 50, 30}, {ui.ATDRButton, 380, 170, 50, 30},
        {ui.MLogo, 540, 260, 80, 80},
    };
    for (const Bounds& b : bounds) {
        b.widget->setGeometry(b.x, b.y, b.width, b.height);
        b.widget->raise();
    }

    // 640 wide, and the height its rows need: the operator cannot resize it.
    dialog->setFixedWidth(640);
    dialog->setFixedHeight(dialog->sizeHint().height());
    return ui;
}

void LangMasterUI(const MasterUI& ui) {
    const std::string& language = config_value.Language;
    ui.Dialog->setWindowTitle(QString::fromStdString(
        vantrel::Format("%s Ver.%s", Lang(L_Title, language).c_str(), VersionCode)));
    ui.NewButton->setText(LangText(L_Button_New));
    ui.OpenButton->setText(LangText(L_Button_Open));
    ui.SaveButton->setText(LangText(L_Button_Save));
    ui.CloseButton->setText(LangText(L_Button_Close));
    ui.ConfigButton->setText(LangText(L_Button_Config));
    ui.UserButton->setText(LangText(L_Button_User));
    ui.AboutButton->setText(LangText(L_Button_About));
    ui.ProfileBox->setTitle(LangText(L_Label_Profile));
    ui.FingerPrintBox->setTitle(LangText(L_Label_FingerPrint));
    ui.NameLabel->setText(LangText(L_Label_Name));
    ui.SexLabel->setText(LangText(L_Label_Sex));
    ui.BirthdayLabel->setText(LangText(L_Label_Birthday));
    ui.ParentsLabel->setText(LangText(L_Label_Parents));
    ui.PhoneLabel->setText(LangText(L_Label_Phone));
    ui.AreaLabel->setText(LangText(L_Label_Area));
    ui.AddressLabel->setText(LangText(L_Label_Address));
    ui.NoteLabel->setText(LangText(L_Label_Note));
    ui.SdateLabel->setText(LangText(L_Label_Sdate));
}

QPoint MasterPosition(const QSize& screen) {
    return {screen.width() / 2 - 330, screen.height() / 2 - 330};
}

MasterUI Show_Master(const Config& config) {
    MasterUI ui = SetupMasterUI(nullptr);
    config_value = config;
    LangMasterUI(ui);
    // The screen in pixels, the corner taken in the toolkit's units: on a scaled screen the
    // window stands right of and below the middle, which is where the station puts it.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen ? screen->size() * screen->devicePixelRatio() : QSize();
    ui.Dialog->move(MasterPosition(pixels));
    return ui;
}

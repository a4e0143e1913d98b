// The operator dialog: its layout and texts, the record between user.ini and the inputs, the
// import from User.dat, and the area list that also names project folders.
#include "user.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QVBoxLayout>

#include "box.h"
#include "dialog_guard.h"
#include "files.h"
#include "lang.h"
#include "log.h"
#include "master.h"
#include "message_box.h"
#include "person.h"

// Moves one operator record between storage, user_value and the form's inputs. Show_User is the
// entry: it sets user_ui and config_value before anything else, because the other functions read
// these globals, then loads the stored record into the inputs and returns without running the
// dialog. From there the buttons drive the flow: import overwrites the inputs only, while
// save_user copies the inputs into user_value and stores them. A later Show_User replaces user_ui,
// so the import and save handlers work on the dialog built last.
UserUI user_ui;
User user_value;

namespace {

void ImportUser() {
    // Looked up again at the click, since the file may have gone since Show_User enabled the
    // button.
    const std::string path = UserDatPath();
    if (vantrel::PathMissing(path)) {
        RunMessageBox(user_ui.Dialog, QMessageBox::Critical, LangText(L_Control_Fail),
                      QString::fromStdString(vantrel::Format(
                          Lang(L_Message_UserFileNotExist, config_value.Language), path)));
        return;
    }
    // Fills the inputs only; user_value and the stored record stay as they were until save_user
    // runs.
    setUserValueUI(ReadUserDatFile(path));
    RunMessageBox(user_ui.Dialog, QMessageBox::Information, LangText(L_Control_Success),
                  LangText(L_Message_UserFileImportSuccess));
    user_ui.importButton->setEnabled(false);
}

}  // namespace

// Name is what the list shows and what the record stores; Value goes along as item data. Picking
// 台北 saves "台北", not "TPE", so after renaming an entry, records stored under the old name no
// longer match in setUserValueUI.
std::vector<AreaOptopn> AreaOptopns() {
    return {{"基隆", "KLU"}, {"台北", "TPE"}, {"桃園", "TYC"}, {"新竹", "HSH"}, {"苗栗", "MAC"},
            {"台中", "TXG"}, {"彰化", "CWS"}, {"南投", "NTC"}, {"雲林", "YUN"}, {"嘉義", "CYI"},
            {"台南", "TNN"}, {"高雄", "KHH"}, {"屏東", "PIF"}, {"宜蘭", "ILA"}, {"花蓮", "HWC"},
            {"台東", "TTT"}, {"金門", "KNH"}, {"馬祖", "MFK"}, {"連江", "LNN"}, {"中國", "CHN"}};
}

std::string UserDatPath() { return vantrel::JoinPath(config_value.Path2, "User.dat"); }

UserUI SetupUserUI(QWidget* owner) {
    UserUI ui;
    ui.Dialog = new QDialog(owner);
    ui.Dialog->setFixedSize(400, 230);
    ui.Dialog->setWindowIcon(QIcon(QPixmap::fromImage(ImageFromBox("icons", "user.png"))));
    ui.Dialog->setWindowTitle("用戶");
    auto* rows = new QVBoxLayout(ui.Dialog);

    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(grid);
    // The label is held by address because the loop below creates it; the input already exists
    // when the row is built.
    struct Row {
        QLabel** label;
        QWidget* input;
    };
    auto input = [&](QLineEdit** field, int limit) {
        *field = new QLineEdit(ui.Dialog);
        LimitTyping(*field, limit);
        return *field;
    };
    auto area_list = [&] {
        ui.InputArea = new QComboBox(ui.Dialog);
        for (const AreaOptopn& area : AreaOptopns()) {
            ui.InputArea->addItem(QString::fromStdString(area.Name),
                                  QString::fromStdString(area.Value));
        }
        // A combo box selects its first item as soon as one is added. Clearing that keeps an
        // operator without a stored area from appearing to be in 基隆.
        ui.InputArea->setCurrentIndex(-1);
        return ui.InputArea;
    };
    // Created in the form's order, which is the order Tab follows: the dialog opens on the name,
    // and the area list, which names future project folders, comes last.
    const Row form[] = {{&ui.NameLabel, input(&ui.InputName, 10)},
                        {&ui.PhoneLabel, input(&ui.InputPhone, 15)},
                        {&ui.EmailLabel, input(&ui.InputEmail, 50)},
                        {&ui.MemberLabel, input(&ui.InputMember, 10)},
                        {&ui.AreaLabel, area_list()}};
    int row = 0;
    for (const Row& r : form) {
        *r.label = new QLabel(ui.Dialog);
        (*r.label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(*r.label, row, 0);
        grid->addWidget(r.input, row, 1);
        ++row;
    }

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(buttons);
    ui.importButton = new QPushButton("匯入設定檔", ui.Dialog);
    ui.saveButton = new QPushButton(ui.Dialog);
    ui.cancelButton = new QPushButton(ui.Dialog);
    for (QPushButton* button : {ui.importButton, ui.saveButton, ui.cancelButton}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a text
        // field would then press one.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    return ui;
}

void LangUserUI() {
    user_ui.NameLabel->setText(LangText(L_Label_MemberName));
    user_ui.PhoneLabel->setText(LangText(L_Label_CellPhone));
    user_ui.EmailLabel->setText(LangText(L_Label_Email));
    user_ui.MemberLabel->setText(LangText(L_Label_Member));
    user_ui.AreaLabel->setText(LangText(L_Label_Area));
    user_ui.saveButton->setText(LangText(L_Button_Save));
    user_ui.cancelButton->setText(LangText(L_Button_Close));
}

void setUserValueUI(User user) {
    SetInputText(user_ui.InputName, user.Name);
    SetInputText(user_ui.InputPhone, user.Phone);
    SetInputText(user_ui.InputEmail, user.Email);
    SetInputText(user_ui.InputMember, user.Member);
    int area = user_ui.InputArea->findText(QString::fromStdString(user.Area),
                                           Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An area not in the list, or an empty one, leaves the present selection alone: blank on a new
    // dialog, the earlier choice on an import.
    if (area >= 0) user_ui.InputArea->setCurrentIndex(area);
}

bool save_user() {
    // Kept so that a failed store can put user_value back, leaving it equal to the record last
    // loaded or saved.
    const User before = user_value;
    user_value.Name = user_ui.InputName->text().toStdString();
    user_value.Phone = user_ui.InputPhone->text().toStdString();
    user_value.Email = user_ui.InputEmail->text().toStdString();
    user_value.Member = user_ui.InputMember->text().toStdString();
    // Empty when no area is selected.
    user_value.Area = user_ui.InputArea->currentText().toStdString();
    if (Save_User_Value(user_value.Name, user_value.Phone, user_value.Email, user_value.Member,
                        user_value.Area)) {
        return true;
    }
    user_value = before;
    return false;
}

UserUI Show_User(QWidget* owner, Config config) {
    user_ui = SetupUserUI(owner);
    // Must come before LangUserUI and UserDatPath below; the latter builds its path from
    // config_value.Path2.
    config_value = config;
    user_ui.importButton->setEnabled(false);
    QDialog* dialog = user_ui.Dialog;
    for (QPushButton* button : {user_ui.importButton, user_ui.saveButton, user_ui.cancelButton}) {
        button->setCursor(Qt::PointingHandCursor);
    }
    QObject::connect(user_ui.importButton, &QPushButton::clicked, dialog, [] { ImportUser(); });
    QObject::connect(user_ui.saveButton, &QPushButton::clicked, dialog, [dialog] {
        if (save_user()) {
            // Ends with 1 after a successful save and 2 from the cancel button; the window's close
            // box gives 0.
            dialog->done(1);
            return;
        }
        // The operator must know the record was not stored; the dialog stays open to retry.
        RunMessageBox(dialog, QMessageBox::Critical, LangText(L_Control_Fail),
                      LangText(L_Message_FileIOFail));
    });
    QObject::connect(user_ui.cancelButton, &QPushButton::clicked, dialog,
                     [dialog] { dialog->done(2); });
    LangUserUI();
    user_value = Read_User_Value();
    const std::string path = UserDatPath();
    // Import is offered only when it would change something. The missing-file test comes first
    // because an unreadable file reads as an empty record, which would differ from any filled-in
    // one and enable the button.
    if (!vantrel::PathMissing(path) && ReadUserDatFile(path) != user_value) {
        user_ui.importButton->setEnabled(true);
    }
    setUserValueUI(user_value);
    return user_ui;
}

// The operator dialog: when Import is offered, what Import, Save and Cancel do to the inputs and
// to user.ini, and the main window's User button reading user.ini again only after Save.
#include "user.h"

#include <QDir>
#include <QTest>
#include <filesystem>

#include "files.h"
#include "master/focus_chain.h"
#include "master/station_fixture.h"
#include "person.h"
#include "project/modal_script.h"

namespace {

namespace fs = std::filesystem;

// Runs the operator dialog against a real user.ini, filled in SetUp, and a User.dat that a test
// writes when it needs one. Build() also sets the global user_ui, through which script steps and
// save_user() reach the newest dialog, so a test must build before it uses either.
class Operator : public StationTest {
  protected:
    void SetUp() override {
        StationTest::SetUp();
        tools_ = Profile() + "/tools";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tools_)));
        cfg_value.Path2 = tools_;
        ASSERT_TRUE(Save_User_Value("Op", "0911", "op@example.org", "A01", "台北"));
    }

    // Writes the fixed-width record that Import reads: 50 + 50 + 100 + 50 + 50 = 300 bytes, in the
    // order name, phone, email, member, area. The fields carry no separators, so the order and
    // widths must stay as they are.
    void WriteUserDat(const User& user) {
        std::string bytes = dat_fill(user.Name, 50) + dat_fill(user.Phone, 50) +
                            dat_fill(user.Email, 100) + dat_fill(user.Member, 50) +
                            dat_fill(user.Area, 50);
        ASSERT_EQ(bytes.size(), 300u);
        ASSERT_TRUE(vantrel::ReplaceFile(UserDat(), bytes));
    }
    std::string UserDat() const { return tools_ + "/User.dat"; }
    // Each dialog lives on as the main window's child until the window goes.
    UserUI Build() { return Show_User(master_ui.Dialog, cfg_value); }
    // Lists the inputs in the same order as Fields(), so that a dialog and a record can be
    // compared as whole vectors.
    static std::vector<std::string> Inputs(const UserUI& ui) {
        return {ui.InputName->text().toStdString(), ui.InputPhone->text().toStdString(),
                ui.InputEmail->text().toStdString(), ui.InputMember->text().toStdString(),
                ui.InputArea->currentText().toStdString()};
    }
    static std::vector<std::string> Fields(const User& user) {
        return {user.Name, user.Phone, user.Email, user.Member, user.Area};
    }

    std::string tools_;
    // Must match what SetUp saves to user.ini; tests use it both as the expected inputs and as the
    // record that has nothing to import.
    const User stored_{"Op", "0911", "op@example.org", "A01", "台北"};
};

TEST_F(Operator, BuiltWithUserIniInBothLanguages) {
    UserUI ui = Build();
    EXPECT_EQ(ui.Dialog->parent(), master_ui.Dialog);
    EXPECT_EQ(ui.Dialog->minimumSize(), QSize(400, 230));
    EXPECT_EQ(ui.Dialog->maximumSize(), QSize(400, 230));
    EXPECT_EQ(ui.Dialog->windowTitle(), "用戶");
    EXPECT_EQ(ui.importButton->text(), "匯入設定檔");
    EXPECT_EQ(ui.NameLabel->text(), "用戶姓名:");
    EXPECT_EQ(ui.cancelButton->text(), "關閉");
    EXPECT_EQ(Inputs(ui), Fields(stored_));
    EXPECT_EQ(ui.InputArea->count(), 20);
    EXPECT_FALSE(ui.InputArea->isEditable());
    for (QPushButton* button : {ui.importButton, ui.saveButton, ui.cancelButton}) {
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    }

    // A copy, so that the station's own configuration keeps its language. Show_User takes the
    // language from its argument and leaves that configuration in config_value.
    Config cn = cfg_value;
    cn.Language = "CN";
    ui = Show_User(master_ui.Dialog, cn);
    EXPECT_EQ(config_value.Language, "CN");
    EXPECT_EQ(ui.Dialog->windowTitle(), "用戶");
    EXPECT_EQ(ui.PhoneLabel->text(), "移动电话:");
    EXPECT_EQ(ui.EmailLabel->text(), "电子邮件:");
    EXPECT_EQ(ui.MemberLabel->text(), "会员编号:");
    EXPECT_EQ(ui.AreaLabel->text(), "区域:");
    EXPECT_EQ(ui.saveButton->text(), "保存");
    EXPECT_EQ(ui.cancelButton->text(), "关闭");
    EXPECT_EQ(ui.importButton->text(), "匯入設定檔");
}

// Tab follows the form from the name down to the buttons, and the dialog opens on the name, so a
// stray arrow key changes no area.
TEST_F(Operator, KeyboardFollowsTheForm) {
    // A differing User.dat enables the Import button; a disabled one takes no focus and would drop
    // out of the Tab order.
    WriteUserDat({"Other", "", "", "", ""});
    UserUI ui = Build();
    ExpectFormKeyboard(ui.Dialog, {{ui.InputName, "InputName"},
                                   {ui.InputPhone, "InputPhone"},
                                   {ui.InputEmail, "InputEmail"},
                                   {ui.InputMember, "InputMember"},
                                   {ui.InputArea, "InputArea"},
                                   {ui.importButton, "importButton"},
                                   {ui.saveButton, "saveButton"},
                                   {ui.cancelButton, "cancelButton"}});
    // The key goes to whichever widget has focus on opening. If that were the area list, Down
    // would move the selection away from 台北.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(ui.InputArea->currentText(), "台北");
    ui.InputMember->setFocus();
    QTest::keyClick(ui.InputMember, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ui.InputArea);
}

TEST_F(Operator, ImportOfferedOnlyForAnotherRecord) {
    EXPECT_FALSE(Build().importButton->isEnabled()) << "no User.dat";

    WriteUserDat(stored_);
    EXPECT_FALSE(Build().importButton->isEnabled()) << "the same record";

    // Each round changes a single field of the stored record, so a comparison that overlooked one
    // field would fail under that field's number.
    for (int field = 0; field < 5; ++field) {
        User other = stored_;
        std::string* fields[] = {&other.Name, &other.Phone, &other.Email, &other.Member,
                                 &other.Area};
        *fields[field] = field == 4 ? "高雄" : "x";
        WriteUserDat(other);
        EXPECT_TRUE(Build().importButton->isEnabled()) << "field " << field;
    }

    // A User.dat that cannot be read gives an empty record, which differs.
    fs::remove(UserDat());
    // A directory of that name exists but cannot be read as a file, unlike the first check, where
    // nothing is there at all.
    fs::create_directory(UserDat());
    EXPECT_TRUE(Build().importButton->isEnabled());
}

TEST_F(Operator, ImportThenSave) {
    // The name has 3 + 8 = 11 characters, one more than the 10 that can be typed.
    const User imported{"王小明OPERATOR", "0922333444", "w@example.org", "B0220", "新竹"};
    WriteUserDat(imported);
    UserUI ui = Build();
    ModalScript script;
    // The steps are queued before exec(), which blocks. The first runs inside the dialog's loop;
    // its Import click opens a message box and returns only when the next step has pressed Ok, so
    // Save is clicked after the box is gone. The dialog is seen[0] and the box seen[1]; a
    // successful Save shows no box.
    script.Then([](QDialog*) {
        user_ui.importButton->click();
        user_ui.saveButton->click();
    });
    script.Answer(QMessageBox::Ok);
    int result = ui.Dialog->exec();
    // Save ends the dialog with 1, Cancel with 2.
    EXPECT_EQ(result, 1);
    ASSERT_EQ(script.seen.size(), 2u);
    EXPECT_EQ(script.seen[1],
              ModalScript::Box("操作成功", "用戶設定檔匯入成功", QMessageBox::Information));
    EXPECT_FALSE(ui.importButton->isEnabled());
    // The name is longer than what may be typed: kept whole all the same.
    EXPECT_EQ(Fields(Read_User_Value()), Fields(imported));
    // Save updates the record in memory as well as user.ini.
    EXPECT_EQ(Fields(user_value), Fields(imported));
}

TEST_F(Operator, ImportThenCancelStoresNothing) {
    // Empty fields are imported too: the phone input goes from 0911 to empty. Only the area, which
    // must match a list entry, is left alone.
    WriteUserDat({"Other", "", "", "", "外地"});
    UserUI ui = Build();
    ModalScript script;
    script.Then([](QDialog*) {
        user_ui.importButton->click();
        // The area of User.dat is none of the list: the selection stays.
        EXPECT_EQ(user_ui.InputArea->currentText(), "台北");
        EXPECT_EQ(user_ui.InputPhone->text(), "");
        user_ui.cancelButton->click();
    });
    script.Answer(QMessageBox::Ok);
    EXPECT_EQ(ui.Dialog->exec(), 2);
    EXPECT_EQ(Fields(Read_User_Value()), Fields(stored_));
}

TEST_F(Operator, ImportOfAVanishedFile) {
    WriteUserDat({"Other", "", "", "", ""});
    UserUI ui = Build();
    ASSERT_TRUE(ui.importButton->isEnabled());
    // The file goes after the dialog is built, so the button is still enabled and the click itself
    // has to notice the loss.
    fs::remove(UserDat());
    ModalScript script;
    script.Answer(QMessageBox::Ok);
    ui.importButton->click();
    // The dialog is never run with exec(), so the message box is the only modal window.
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0], ModalScript::Box("操作失敗", "用戶設定檔 " + UserDat() + " 不存在",
                                               QMessageBox::Critical));
    // The path is shown as it stands.
    EXPECT_EQ(script.formats, std::vector<Qt::TextFormat>{Qt::PlainText});
    EXPECT_EQ(Inputs(ui), Fields(stored_));
    EXPECT_TRUE(ui.importButton->isEnabled());
}

// A user.ini that cannot be loaded gives empty inputs; a Save that then stores nothing tells the
// operator and keeps the dialog open, and user.ini stays as it was.
TEST_F(Operator, SaveThatStoresNothingIsReportedAndKeepsDialogOpen) {
    const std::string ini = AppData() + "/config/user.ini";
    struct Broken {
        const char* what;
        std::function<void()> make;
    };
    // One file loads but has a line without an equals sign; the other is a directory in the file's
    // place.
    const Broken cases[] = {
        {"malformed",
         [&ini] { ASSERT_TRUE(vantrel::ReplaceFile(ini, "[User]\r\nName = Op\r\nno key\r\n")); }},
        {"unreadable",
         [&ini] {
             fs::remove(ini);
             fs::create_directory(ini);
         }},
    };
    for (const Broken& broken : cases) {
        SCOPED_TRACE(broken.what);
        broken.make();
        std::string before, after;
        vantrel::ReadWholeFile(ini, before);
        UserUI ui = Build();
        EXPECT_EQ(Inputs(ui), std::vector<std::string>(5));
        EXPECT_EQ(ui.InputArea->currentIndex(), -1);
        ModalScript script;
        bool open_after_box = false;
        // The Save click returns once its box is answered, and only then is visibility noted. The
        // Cancel click is needed to end exec(), as the failed Save leaves the dialog running.
        script.Then([&open_after_box](QDialog*) {
            user_ui.InputName->setText("New");
            user_ui.InputArea->setCurrentIndex(1);
            user_ui.saveButton->click();
            open_after_box = user_ui.Dialog->isVisible();
            user_ui.cancelButton->click();
        });
        script.Answer(QMessageBox::Ok);
        EXPECT_EQ(ui.Dialog->exec(), 2);
        EXPECT_TRUE(open_after_box);
        ASSERT_EQ(script.seen.size(), 2u);
        EXPECT_EQ(script.seen[1],
                  ModalScript::Box("操作失敗", "檔案存取失敗", QMessageBox::Critical));
        vantrel::ReadWholeFile(ini, after);
        EXPECT_EQ(after, before);
        // The typed name must not reach the record in memory when storing fails.
        EXPECT_EQ(Fields(user_value), std::vector<std::string>(5));
    }
}

TEST_F(Operator, AreaOutsideTheListIsSavedEmpty) {
    // The match is exact: a trailing space is enough to leave nothing selected.
    for (const char* area : {"", "Taipei", "台北 "}) {
        ASSERT_TRUE(Save_User_Value("Op", "", "", "", area));
        UserUI ui = Build();
        EXPECT_EQ(ui.InputArea->currentIndex(), -1) << area;
        save_user();
        EXPECT_EQ(Read_User_Value().Area, "");
    }
    // The counterpart with a listed area, without which a Save that dropped every area would pass.
    ASSERT_TRUE(Save_User_Value("Op", "", "", "", "台北"));
    Build();
    save_user();
    EXPECT_EQ(Read_User_Value().Area, "台北");
}

TEST_F(Operator, TypingLimits) {
    UserUI ui = Build();
    struct Case {
        QLineEdit* input;
        int limit;
    };
    // Sixty keystrokes exceed even the largest limit, 50, so each input is filled to its own.
    for (const Case& c : {Case{ui.InputName, 10}, Case{ui.InputPhone, 15}, Case{ui.InputEmail, 50},
                          Case{ui.InputMember, 10}}) {
        c.input->clear();
        QTest::keyClicks(c.input, QString(60, QChar('9')));
        EXPECT_EQ(c.input->text().size(), c.limit);
    }
}

TEST_F(Operator, ToolsFolderJoinedAsGiven) {
    // The slash is added even when the folder already ends in one.
    config_value.Path2 = "/srv/tools/";
    EXPECT_EQ(UserDatPath(), "/srv/tools//User.dat");
}

TEST_F(Operator, UserButtonReadsUserIniAfterSaveOnly) {
    // Starts empty, so any name found later must have come from user.ini. Each click on the User
    // button blocks until its scripted step has closed the dialog, so the checks after it see the
    // outcome.
    usr_value = User{};
    ModalScript script;
    script.Then([](QDialog*) { user_ui.cancelButton->click(); });
    master_ui.UserButton->click();
    EXPECT_EQ(usr_value.Name, "");
    script.Then([](QDialog* dialog) { dialog->reject(); });  // the close box
    master_ui.UserButton->click();
    EXPECT_EQ(usr_value.Name, "");
    // Only the member is edited; finding Op and 台北 as well shows that the whole record was read
    // again.
    script.Then([](QDialog*) {
        user_ui.InputMember->setText("Z9");
        user_ui.saveButton->click();
    });
    master_ui.UserButton->click();
    // All three steps were used, so every click did open a dialog.
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(usr_value.Name, "Op");
    EXPECT_EQ(usr_value.Member, "Z9");
    EXPECT_EQ(usr_value.Area, "台北");
}

}  // namespace

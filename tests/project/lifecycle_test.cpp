// The project lifecycle through the main window's buttons: New, Open through the browser, Save
// and Close, with every state, message box and file they lead to, on a temporary data root.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "files.h"
#include "master/station_fixture.h"
#include "open.h"
#include "person.h"
#include "project/modal_script.h"

namespace {

namespace fs = std::filesystem;

// Drives the main window through its real buttons on a data root of the test's own. A step is
// checked by user_path and the widgets together, since user_path names the state: empty for no
// project, "new" for one not yet on disk, otherwise the project's folder name under the data root.
class Lifecycle : public StationTest {
  protected:
    // The base fixture is set up first and the data root then laid over it. A failed ASSERT here
    // keeps the test body from running.
    void SetUp() override {
        StationTest::SetUp();
        root_ = Profile() + "/data";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root_)));
        // The browser lists the data root of the shared copy, which normally equals main's.
        cfg_value.Path = root_;
        config_value.Path = root_;
    }

    // Replaces what the field holds. An empty text counts as ASCII and sends no keys, so typing ""
    // just clears the field; CloseAsksWhenTheInputsDiffer uses that to undo an edit.
    static void Type(QLineEdit* input, const QString& text) {
        input->clear();
        // Key clicks know ASCII only; other text comes in as a paste does.
        bool ascii =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            QTest::keyClicks(input, text);
        } else {
            input->insert(text);
        }
    }
    std::string Folder(const std::string& name) const { return root_ + "/" + name; }

    // New, a name typed, Save: the saved project 20220802<name>.
    void SaveNew(const QString& name) {
        // Nothing is checked here, so the caller must look at the outcome. It needs a state
        // without an open project: New is disabled while one is open, and click() on a disabled
        // button does nothing.
        master_ui.NewButton->click();
        Type(master_ui.InputName, name);
        master_ui.SaveButton->click();
    }

    // The project states of the main window, each with its widget states.
    void ExpectNoProject() const {
        EXPECT_EQ(user_path, "");
        ExpectWidgets(false, "尚未建立或開啟");
    }
    // An unsaved project has the path "new" and the status "建立"; after a save or an open, both are
    // the folder name.
    void ExpectProject(const std::string& path, const std::string& status) const {
        EXPECT_EQ(user_path, path);
        ExpectWidgets(true, status);
    }
    // Comparing with open tests both directions: New and Open must be enabled exactly when Save,
    // Close and the two input boxes are not. Settings, operator and about stay enabled in either
    // state.
    static void ExpectWidgets(bool open, const std::string& status) {
        const MasterUI& ui = master_ui;
        EXPECT_EQ(ui.StatusLabel->text().toStdString(), status);
        EXPECT_EQ(ui.ProfileBox->isEnabled(), open);
        EXPECT_EQ(ui.FingerPrintBox->isEnabled(), open);
        EXPECT_EQ(ui.NewButton->isEnabled(), !open);
        EXPECT_EQ(ui.OpenButton->isEnabled(), !open);
        EXPECT_EQ(ui.SaveButton->isEnabled(), open);
        EXPECT_EQ(ui.CloseButton->isEnabled(), open);
        EXPECT_TRUE(ui.ConfigButton->isEnabled() && ui.UserButton->isEnabled() &&
                    ui.AboutButton->isEnabled());
    }

    // Has no trailing slash. Tests that point cfg_value.Path elsewhere set it back to this to
    // recover.
    std::string root_;
};

// Picks the folder's row, then the file's row in the browser, and presses its Open button.
void ChooseInBrowser(ModalScript& script, const std::string& folder, const std::string& file,
                     std::function<void()> before_open = {}) {
    // The step runs later, while the click on the main window's Open button is still inside the
    // modal browser. It therefore captures copies: references to the parameters would be dead by
    // then.
    script.Then([folder, file, before_open](QDialog*) {
        auto pick = [](QTableView* view, FileInfoModel* model, const std::string& name) {
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->Items()[static_cast<size_t>(row)].Name == name) {
                    view->setCurrentIndex(model->index(row, 0));
                    return;
                }
            }
            // Not fatal on purpose of flow: after a missing row the step still goes on to press
            // Open rather than leaving the modal browser without its click.
            ADD_FAILURE() << "no row " << name;
        };
        // The folder must come first, because the file list shows the contents of the chosen
        // folder.
        pick(open_ui.FolderView, open_ui.FolderModel, folder);
        pick(open_ui.FileView, open_ui.FileModel, file);
        // Runs with both rows already chosen, so a test can change the disk between the choice and
        // Open.
        if (before_open) before_open();
        open_ui.OpenButton->click();
    });
}

// Walks one project through its states: none, new, saved, saved again, closed, and then a second
// new one whose save is refused. The one script records boxes for the whole test, so seen keeps
// growing and its size shows whether a step raised a box.
TEST_F(Lifecycle, NewSaveSaveClose) {
    ModalScript script;
    master_ui.NewButton->click();
    ExpectProject("new", "建立");
    EXPECT_EQ(master_ui.InputSDate->text(), "2022/08/02");
    EXPECT_EQ(master_ui.InputArea->text(), "台北");

    Type(master_ui.InputName, "ABC");
    Type(master_ui.InputPhone, "0912");
    master_ui.SaveButton->click();
    ExpectProject("20220802ABC", "20220802ABC");
    EXPECT_TRUE(script.seen.empty()) << "a first save shows no box";
    Person json = ReadJsonFile(Folder("20220802ABC") + "/Person.json");
    // The record stores the folder name, not the full path.
    EXPECT_EQ(json.Path, "20220802ABC");
    EXPECT_EQ(json.Name, "ABC");
    EXPECT_EQ(json.Phone, "0912");
    EXPECT_EQ(json.Sex, "男");
    EXPECT_EQ(json.Sdate, "2022/08/02");
    EXPECT_EQ(ReadDatFile(Folder("20220802ABC") + "/Person.dat").Name, "ABC");

    // A save of a saved project writes again and says so.
    Type(master_ui.InputNote, "second");
    script.Answer(QMessageBox::Ok);
    master_ui.SaveButton->click();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0], ModalScript::Box("操作成功", "已儲存", QMessageBox::Information));
    EXPECT_EQ(ReadJsonFile(Folder("20220802ABC") + "/Person.json").Note, "second");
    ExpectProject("20220802ABC", "20220802ABC");

    master_ui.CloseButton->click();
    EXPECT_EQ(script.seen.size(), 1u) << "nothing changed since the save: no question";
    ExpectNoProject();
    EXPECT_EQ(master_ui.InputName->text(), "");
    EXPECT_EQ(master_ui.InputSDate->text(), "2022/08/02");

    // The same name on the same day again: the folder is there already.
    SaveNew("ABC");
    ASSERT_EQ(script.seen.size(), 2u);
    EXPECT_EQ(script.seen[1], ModalScript::Box("操作失敗", "已存在重複資料", QMessageBox::Warning));
    // A refused save leaves the project new and still open, so the operator can change the name
    // and try again.
    ExpectProject("new", "建立");
}

TEST_F(Lifecycle, DataRootMissingStopsNewOpenAndSave) {
    ModalScript script;
    const std::string missing = Profile() + "/gone";
    // The box names the missing path on its first line, so the expected text is built from the
    // same string the setting gets.
    const std::string text = missing + "\n目錄不存在，請至[設定]重新選擇目錄";
    cfg_value.Path = missing;
    master_ui.NewButton->click();
    master_ui.OpenButton->click();
    ExpectNoProject();

    // The root is valid just long enough for New to succeed; it goes missing again before Save,
    // which must make its own check.
    cfg_value.Path = root_;
    master_ui.NewButton->click();
    Type(master_ui.InputName, "ABC");
    cfg_value.Path = missing;
    master_ui.SaveButton->click();
    ExpectProject("new", "建立");
    // One box for New, one for Open and one for Save, in that order.
    EXPECT_EQ(script.Texts(), std::vector<std::string>({text, text, text}));
    for (const ModalScript::Seen& seen : script.seen) {
        EXPECT_EQ(seen.title, "操作失敗");
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
    }
    // The buttons must not create the missing root themselves.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
    // Close needs no data root.
    script.Answer(QMessageBox::Ok);
    // The typed name was never saved, so this Close asks, and the Ok queued above lets it go on.
    master_ui.CloseButton->click();
    ExpectNoProject();
}

// A folder name or a path that looks like markup is shown as it stands: in the status line and
// in the message boxes that name it.
TEST_F(Lifecycle, MarkupInNamesIsShownAsItStands) {
    // Holds both a tag and an entity: shown as rich text it would come out as a bold "x&".
    const std::string folder = "<b>x&amp;";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Folder(folder))));
    // Path is left empty, yet the project must open under the name of the folder it was found in.
    Person person;
    person.Name = "<i>n</i>";
    person.Sex = "男";
    ASSERT_TRUE(SaveJsonFromPerson(person, Folder(folder) + "/Person.json"));
    ModalScript script;
    ChooseInBrowser(script, folder, "Person.json");
    master_ui.OpenButton->click();
    ExpectProject(folder, folder);
    // This is the check that matters for display: text() returns the string as it was set whatever
    // the format, so ExpectProject alone would pass with rich text too.
    EXPECT_EQ(master_ui.StatusLabel->textFormat(), Qt::PlainText);
    // Must close without a question; an extra box here would shift the index used for seen below.
    master_ui.CloseButton->click();

    cfg_value.Path = Profile() + "/<b>gone</b>";
    master_ui.NewButton->click();
    const std::string json = Folder(folder) + "/Person.json";
    cfg_value.Path = root_;
    // Removing the chosen file makes Open report its path, which contains the markup folder name.
    // That is the second message box.
    ChooseInBrowser(script, folder, "Person.json", [json] { fs::remove(json); });
    master_ui.OpenButton->click();
    // formats counts the two message boxes, while seen also records the browser dialog. The
    // missing-root box is therefore seen[1], after the first browser.
    ASSERT_EQ(script.formats.size(), 2u);
    EXPECT_EQ(script.seen[1].text, Profile() + "/<b>gone</b>\n目錄不存在，請至[設定]重新選擇目錄");
    EXPECT_EQ(script.formats, std::vector<Qt::TextFormat>({Qt::PlainText, Qt::PlainText}));
}

TEST_F(Lifecycle, CloseAsksWhenTheInputsDiffer) {
    ModalScript script;
    // Right after New the inputs hold a new person's defaults, the record is still empty.
    master_ui.NewButton->click();
    script.Answer(QMessageBox::Cancel);
    master_ui.CloseButton->click();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0],
              ModalScript::Box("操作確認", "您尚未儲存，確認關閉？", QMessageBox::Question));
    ExpectProject("new", "建立");

    script.Answer(QMessageBox::Ok);
    master_ui.CloseButton->click();
    EXPECT_EQ(script.seen.size(), 2u);
    ExpectNoProject();

    // A saved project with an edit asks too; without one it closes at once.
    SaveNew("ABC");
    Type(master_ui.InputNote, "x");
    script.Answer(QMessageBox::Cancel);
    master_ui.CloseButton->click();
    EXPECT_EQ(script.seen.size(), 3u);
    ExpectProject("20220802ABC", "20220802ABC");
    // Back to the saved value: the question depends on whether the inputs differ from the record,
    // not on whether a field was ever touched.
    Type(master_ui.InputNote, "");
    master_ui.CloseButton->click();
    EXPECT_EQ(script.seen.size(), 3u);
    ExpectNoProject();
}

TEST_F(Lifecycle, SaveNeedsAName) {
    ModalScript script;
    master_ui.NewButton->click();
    script.Answer(QMessageBox::Ok);
    master_ui.SaveButton->click();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0], ModalScript::Box("操作失敗", "尚未輸入姓名", QMessageBox::Warning));
    ExpectProject("new", "建立");
    // The name is checked before anything is made on disk.
    EXPECT_TRUE(QDir(QString::fromStdString(root_)).isEmpty());

    // Blanks are a name.
    Type(master_ui.InputName, "  ");
    master_ui.SaveButton->click();
    EXPECT_EQ(script.seen.size(), 1u);
    // The name is not trimmed: the folder is the date followed by the two blanks.
    ExpectProject("20220802  ", "20220802  ");
    EXPECT_EQ(ReadJsonFile(Folder("20220802  ") + "/Person.json").Name, "  ");
}

TEST_F(Lifecycle, ExistingFolderIsLeftAlone) {
    // An empty folder, not a project: its mere existence is enough to refuse the save.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(Folder("20220802ABC"))));
    ModalScript script;
    script.Answer(QMessageBox::Ok);
    SaveNew("ABC");
    EXPECT_EQ(script.Texts(), std::vector<std::string>({"已存在重複資料"}));
    ExpectProject("new", "建立");
    EXPECT_TRUE(QDir(QString::fromStdString(Folder("20220802ABC"))).isEmpty());
    // Another name saves.
    Type(master_ui.InputName, "ABD");
    master_ui.SaveButton->click();
    ExpectProject("20220802ABD", "20220802ABD");
}

TEST_F(Lifecycle, SaveIntoARemovedFolder) {
    SaveNew("ABC");
    ModalScript script;
    // The data root itself stays, so Save gets past the root check and fails on the project
    // folder, with a different message and a critical icon.
    fs::remove_all(Folder("20220802ABC"));
    Type(master_ui.InputNote, "lost");
    script.Answer(QMessageBox::Ok);
    master_ui.SaveButton->click();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0], ModalScript::Box("操作失敗", "找不到目錄", QMessageBox::Critical));
    // Saving an existing project does not make its folder anew.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Folder("20220802ABC"))));
    // The record holds the inputs already, so Close does not ask.
    EXPECT_EQ(user_person.Note, "lost");
    master_ui.CloseButton->click();
    EXPECT_EQ(script.seen.size(), 1u);
    ExpectNoProject();
}

TEST_F(Lifecycle, NewDataRootWhileOpen) {
    SaveNew("ABC");
    const std::string other = Profile() + "/other";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
    // The new root exists but has no such project. Save looks for the folder under the current
    // root, not the one where the project was created.
    cfg_value.Path = other;
    ModalScript script;
    script.Answer(QMessageBox::Ok);
    master_ui.SaveButton->click();
    EXPECT_EQ(script.Texts(), std::vector<std::string>({"找不到目錄"}));
}

// With both member and area set, the name is area code, member, month and day, then the person's
// name: 台北 and A01 give TPE + A01 + 0802 + ABC. An area without a code, such as "Taipei", adds
// nothing in front. If either is empty, the full date replaces the prefix: 20220802ABC.
TEST(FolderName, DateOrAreaAndMember) {
    const QDate day(2022, 8, 2);
    struct Case {
        const char* name;
        User user;
        const char* folder;
    };
    // Replacement is one "_" for one character, so the seven in the forbidden set give seven
    // underscores. It covers the member as well: A/1 becomes A_1. Dots are kept.
    const Case cases[] = {
        {"ABC", {}, "20220802ABC"},
        {"ABC", {"", "", "", "A01", "台北"}, "TPEA010802ABC"},
        {"ABC", {"", "", "", "A01", "中國"}, "CHNA010802ABC"},
        {"ABC", {"", "", "", "A01", "Taipei"}, "A010802ABC"},
        {"ABC", {"", "", "", "A01", ""}, "20220802ABC"},
        {"ABC", {"", "", "", "", "台北"}, "20220802ABC"},
        {"王小明", {}, "20220802王小明"},
        {"", {}, "20220802"},
        // Separators, what Windows forbids in a name, and control characters become "_".
        {"A/B\\C", {}, "20220802A_B_C"},
        {"<>:\"|?*", {}, "20220802_______"},
        {"a\tb\nc\x7f", {}, "20220802a_b_c_"},
        {"..", {}, "20220802.."},
        {"ABC", {"", "", "", "A/1", "台北"}, "TPEA_10802ABC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProjectFolderName(day, c.name, c.user), c.folder) << c.name;
    }
    // The year is padded to four digits, which keeps the date part at eight: 987 gives 0987.
    EXPECT_EQ(ProjectFolderName(QDate(987, 12, 31), "X", {}), "09871231X");
}

TEST_F(Lifecycle, FolderNameFromOperator) {
    // Must be set before the save, since the folder name is made from the operator's values at
    // that moment.
    usr_value.Member = "A01";
    usr_value.Area = "台北";
    SaveNew("ABC");
    ExpectProject("TPEA010802ABC", "TPEA010802ABC");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Folder("TPEA010802ABC") + "/Person.dat")));
}

TEST_F(Lifecycle, TypedSeparatorsStayInTheName) {
    SaveNew("A/B\\C");
    ExpectProject("20220802A_B_C", "20220802A_B_C");
    // A single entry proves that the typed slash did not produce a nested folder.
    EXPECT_EQ(
        QDir(QString::fromStdString(root_)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList({"20220802A_B_C"}));
    // Only the folder name is altered; the record and its file keep the name as typed.
    EXPECT_EQ(ReadJsonFile(Folder("20220802A_B_C") + "/Person.json").Name, "A/B\\C");
    EXPECT_EQ(user_person.Name, "A/B\\C");
    EXPECT_EQ(user_person.Path, "20220802A_B_C");
}

TEST_F(Lifecycle, FailedFirstSaveIsReported) {
    // A data root that is a file: it is found, but no folder can be made in it.
    const std::string file_root = Profile() + "/root-file";
    ASSERT_TRUE(vantrel::ReplaceFile(file_root, "x"));
    cfg_value.Path = root_;
    master_ui.NewButton->click();
    Type(master_ui.InputName, "ABC");
    cfg_value.Path = file_root;
    ModalScript script;
    script.Answer(QMessageBox::Ok);
    master_ui.SaveButton->click();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0], ModalScript::Box("操作失敗", "檔案存取失敗", QMessageBox::Critical));
    ExpectProject("new", "建立");
    // A failed first save must not put the inputs into the record, or Close would see no
    // difference and drop them without asking.
    EXPECT_TRUE(user_person.Name.empty());

    cfg_value.Path = root_;
    // Same inputs, working root: the retry needs no retyping and no new project.
    master_ui.SaveButton->click();
    EXPECT_EQ(script.seen.size(), 1u);
    ExpectProject("20220802ABC", "20220802ABC");
}

TEST_F(Lifecycle, FailedFirstWriteLeavesNoFolder) {
    // A data root so deep that the project folder can be made but no file path inside it fits.
    std::string deep = root_;
    // Kept at 200 because a single name on common Linux file systems may have at most 255 bytes.
    const std::string part(200, 'd');
    while (deep.size() + 1 + part.size() < 4078) deep += "/" + part;
    // Fills up to exactly 4078, the extra 1 being the slash. Adding "/20220802ABC" gives 4090
    // bytes, within the 4095 that Linux allows besides the terminating null; "/Person.json" would
    // make it 4102, which is too long.
    deep += "/" + std::string(4078 - deep.size() - 1, 'e');
    ASSERT_EQ(deep.size(), 4078u);
    fs::create_directories(deep);
    ASSERT_TRUE(fs::is_directory(deep));
    cfg_value.Path = deep;
    ModalScript script;
    script.Answer(QMessageBox::Ok);
    SaveNew("ABC");
    EXPECT_EQ(script.Texts(), std::vector<std::string>({"檔案存取失敗"}));
    ExpectProject("new", "建立");
    // An orphaned project folder would make the next try fail as a duplicate.
    EXPECT_TRUE(fs::is_empty(deep)) << "the half-made folder is gone";

    cfg_value.Path = root_;
    master_ui.SaveButton->click();
    ExpectProject("20220802ABC", "20220802ABC");
}

TEST_F(Lifecycle, FailedLaterWriteKeepsTheQuestion) {
    SaveNew("ABC");
    // Person.json cannot be replaced while a folder stands in its place.
    const std::string json = Folder("20220802ABC") + "/Person.json";
    fs::remove(json);
    fs::create_directory(json);
    Type(master_ui.InputNote, "typed");
    ModalScript script;
    script.Answer(QMessageBox::Ok);
    master_ui.SaveButton->click();
    EXPECT_EQ(script.Texts(), std::vector<std::string>({"檔案存取失敗"}));
    ExpectProject("20220802ABC", "20220802ABC");
    // Unlike a save into a removed folder, a failed write leaves the record at its last saved
    // state. The inputs still differ from it, so the Close below must ask.
    EXPECT_EQ(user_person.Note, "");
    script.Answer(QMessageBox::Cancel);
    master_ui.CloseButton->click();
    EXPECT_EQ(script.Texts(), std::vector<std::string>({"檔案存取失敗", "您尚未儲存，確認關閉？"}));
    ExpectProject("20220802ABC", "20220802ABC");
}

TEST_F(Lifecycle, CloseBoxAsksAboutChanges) {
    master_ui.Dialog->show();
    ModalScript script;
    // No project: nothing to lose.
    EXPECT_TRUE(master_ui.Dialog->close());
    EXPECT_TRUE(script.seen.empty());

    master_ui.Dialog->show();
    master_ui.NewButton->click();
    Type(master_ui.InputName, "ABC");
    script.Answer(QMessageBox::Cancel);
    // close() returns false when the window refuses to close, here because the question was
    // cancelled.
    EXPECT_FALSE(master_ui.Dialog->close());
    EXPECT_TRUE(master_ui.Dialog->isVisible());
    EXPECT_EQ(script.Texts(), std::vector<std::string>({"您尚未儲存，確認關閉？"}));
    EXPECT_EQ(script.seen[0].title, "操作確認");
    EXPECT_EQ(master_ui.InputName->text(), "ABC");

    // Escape is no way out: it asks nothing and the window stays.
    QTest::keyClick(master_ui.Dialog, Qt::Key_Escape);
    EXPECT_TRUE(master_ui.Dialog->isVisible());
    EXPECT_EQ(script.seen.size(), 1u);

    script.Answer(QMessageBox::Ok);
    EXPECT_TRUE(master_ui.Dialog->close());
    EXPECT_FALSE(master_ui.Dialog->isVisible());
    EXPECT_EQ(script.seen.size(), 2u);

    // A saved project without changes closes at once.
    master_ui.Dialog->show();
    // Closing the window did not end the project: its name is still in the input, so Save works
    // here without another New.
    master_ui.SaveButton->click();
    ExpectProject("20220802ABC", "20220802ABC");
    EXPECT_TRUE(master_ui.Dialog->close());
    EXPECT_EQ(script.seen.size(), 2u);
}

// A project folder whose name is longer than Person.dat's 20-byte Path slot.
class Opening : public Lifecycle {
  protected:
    // Leaves a saved, closed project on disk for the tests to open. The operator's values come
    // before SaveNew because they form the folder name.
    void SetUp() override {
        Lifecycle::SetUp();
        usr_value.Member = "M123456789";
        usr_value.Area = "高雄";
        SaveNew("王小明ABCDEFG");
        // Ties the constant below to the name the program really makes; the tests look the folder
        // up by that constant.
        ASSERT_EQ(user_path, folder_);
        ASSERT_GT(folder_.size(), 20u);
        // The contents are no pictures: the tests need these files just to be there. L1 and the
        // right ATD image are left out so that their buttons can be checked for no icon.
        for (const char* name : {"L2F.jpg", "L2L.jpg", "L2R.jpg", "ATD-LImage.jpg"}) {
            ASSERT_TRUE(vantrel::ReplaceFile(Folder(folder_) + "/" + name, "x"));
        }
        closeProject();
        // Confirms that Person.dat cannot give the folder name back, so a correct Path after
        // opening it must come from somewhere else.
        ASSERT_NE(ReadDatFile(Folder(folder_) + "/Person.dat").Path, folder_);
    }
    // KHH for 高雄, the ten-character member, 0802 and the name: 3 + 10 + 4 + 16 = 33 bytes in
    // UTF-8, where each of the three Chinese characters takes three.
    const std::string folder_ = "KHHM1234567890802王小明ABCDEFG";
};

TEST_F(Opening, JsonAndDatThroughTheBrowser) {
    for (const char* file : {"Person.json", "Person.dat"}) {
        // A fresh script for each file, so the counts below start from zero.
        ModalScript script;
        ChooseInBrowser(script, folder_, file);
        master_ui.OpenButton->click();
        EXPECT_TRUE(script.Finished());
        ExpectProject(folder_, folder_);
        EXPECT_EQ(user_person.Path, folder_) << file;
        EXPECT_EQ(user_person.Name, "王小明ABCDEFG");
        EXPECT_EQ(master_ui.InputName->text(), "王小明ABCDEFG");
        EXPECT_EQ(master_ui.InputArea->text(), "高雄");
        EXPECT_FALSE(master_ui.L2Button->icon().isNull());
        EXPECT_TRUE(master_ui.L1Button->icon().isNull());
        EXPECT_FALSE(master_ui.ATDLButton->icon().isNull());
        EXPECT_TRUE(master_ui.ATDRButton->icon().isNull());
        // Saving right after opening writes both files again and needs no question to close.
        script.Answer(QMessageBox::Ok);
        master_ui.SaveButton->click();
        // The empty text is the browser dialog, which the script records along with the message
        // boxes.
        EXPECT_EQ(script.Texts(), std::vector<std::string>({"", "已儲存"}));
        master_ui.CloseButton->click();
        EXPECT_EQ(script.seen.size(), 2u) << file;
        ExpectNoProject();
    }
}

// A project typed in Simplified Chinese, opened through the Person.dat the browser preselects and
// saved unchanged: Person.json keeps every character, though Person.dat holds "?" for them.
TEST_F(Lifecycle, SimplifiedChineseSurvivesOpenThroughDatAndSave) {
    SaveNew("张伟");
    const std::string folder = "20220802张伟";
    ASSERT_EQ(user_path, folder);
    Type(master_ui.InputNote, "测试区");
    ModalScript script;
    script.Answer(QMessageBox::Ok);
    master_ui.SaveButton->click();
    const std::string json = Folder(folder) + "/Person.json";
    const Person saved = ReadJsonFile(json);
    ASSERT_EQ(saved.Note, "测试区");
    // Makes sure the name really is lost in Person.dat; otherwise the rest would prove nothing.
    ASSERT_NE(ReadDatFile(Folder(folder) + "/Person.dat").Name, saved.Name);
    closeProject();

    // Written out instead of using ChooseInBrowser because no file may be picked here: the test
    // depends on the browser's own preselection after the folder is chosen.
    script.Then([folder](QDialog*) {
        for (int row = 0; row < open_ui.FolderModel->rowCount(); ++row) {
            if (open_ui.FolderModel->Items()[static_cast<size_t>(row)].Name == folder) {
                open_ui.FolderView->setCurrentIndex(open_ui.FolderModel->index(row, 0));
            }
        }
        EXPECT_EQ(open_ui.FileModel->Items()[0].Name, "Person.dat");
        EXPECT_EQ(open_ui.NameInput->text().toStdString(), "张伟");
        open_ui.OpenButton->click();
    });
    master_ui.OpenButton->click();
    ExpectProject(folder, folder);
    EXPECT_EQ(master_ui.InputName->text().toStdString(), "张伟");
    script.Answer(QMessageBox::Ok);
    master_ui.SaveButton->click();
    EXPECT_TRUE(script.Finished());
    Person after = ReadJsonFile(json);
    after.Update = saved.Update;  // the time of the save itself
    // Compares whole records, so a "?" taken over from Person.dat into any compared field would
    // show.
    EXPECT_EQ(after, saved);
}

TEST_F(Opening, PortraitFromTheFolderOrThePlaceholder) {
    const QSize placeholder(512, 512);
    const QString photo = QString::fromStdString(Folder(folder_) + "/PhotoCapture.jpg");
    // Its size differs from the placeholder's, so the size alone tells which picture is shown.
    ASSERT_TRUE(QImage(20, 10, QImage::Format_RGB32).save(photo, "JPG"));
    ModalScript script;
    ChooseInBrowser(script, folder_, "Person.json");
    master_ui.OpenButton->click();
    ExpectProject(folder_, folder_);
    EXPECT_EQ(master_ui.MainPicture->image().size(), QSize(20, 10));
    master_ui.CloseButton->click();
    EXPECT_EQ(master_ui.MainPicture->image().size(), placeholder);

    // A portrait that cannot be read leaves the picture shown before.
    ASSERT_TRUE(vantrel::ReplaceFile(photo.toStdString(), "not a picture"));
    ChooseInBrowser(script, folder_, "Person.json");
    master_ui.OpenButton->click();
    ExpectProject(folder_, folder_);
    // The placeholder was on show since the Close above, so it is what must remain.
    EXPECT_EQ(master_ui.MainPicture->image().size(), placeholder);
    EXPECT_TRUE(script.Finished());
}

TEST_F(Opening, BrowserCancelledOrFileGone) {
    ModalScript script;
    script.Then([](QDialog*) { open_ui.CancelButton->click(); });
    master_ui.OpenButton->click();
    EXPECT_TRUE(script.Finished());
    ExpectNoProject();

    // The file vanishes between the choice and Open.
    const std::string json = Folder(folder_) + "/Person.json";
    ChooseInBrowser(script, folder_, "Person.json", [json] { fs::remove(json); });
    script.Answer(QMessageBox::Ok);
    master_ui.OpenButton->click();
    EXPECT_TRUE(script.Finished());
    // The cancelled browser, the second browser, then the message box.
    ASSERT_EQ(script.seen.size(), 3u);
    EXPECT_EQ(script.seen[2],
              ModalScript::Box("操作失敗", "用戶設定檔 " + json + " 不存在", QMessageBox::Warning));
    // A failed open must not leave a half-open project behind.
    ExpectNoProject();
}

TEST_F(Opening, UnknownSexKeepsTheSelection) {
    Person person = ReadJsonFile(Folder(folder_) + "/Person.json");
    person.Sex = "X";
    ASSERT_TRUE(SaveJsonFromPerson(person, Folder(folder_) + "/Person.json"));
    ModalScript script;
    ChooseInBrowser(script, folder_, "Person.json");
    master_ui.OpenButton->click();
    ExpectProject(folder_, folder_);
    // "X" is not among the choices, so the box keeps its earlier selection while the record holds
    // "X".
    EXPECT_EQ(master_ui.InputSex->currentText(), "男");
    script.Answer(QMessageBox::Cancel);
    master_ui.CloseButton->click();
    // Nobody edited anything, but the selection differs from the record, so Close asks.
    EXPECT_EQ(script.Texts(), std::vector<std::string>({"", "您尚未儲存，確認關閉？"}));
}

}  // namespace

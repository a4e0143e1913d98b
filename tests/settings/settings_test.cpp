// The settings dialog on a temporary profile: what config.ini selects, what Save stores, the
// camera-name listing and its hand-over to the UI thread, the folder picker, and a failed save.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "box.h"
#include "cameras.h"
#include "config.h"
#include "device.h"
#include "files.h"
#include "lang.h"
#include "master/focus_chain.h"
#include "support/next_modal.h"
#include "support/profile.h"

namespace {

// Puts each name in the field that CameraDevices fills as Name. The row's place in the vector is
// what matters: row k relabels option k of the camera list.
std::vector<DeviceInfo> Rows(const std::vector<std::string>& names) {
    std::vector<DeviceInfo> rows;
    for (const std::string& name : names) rows.push_back({"Camera", "", "OK", name, ""});
    return rows;
}

// Reads the labels by position, so a test can compare the whole list at once, order and length
// included.
std::vector<std::string> Shown(const QComboBox* list) {
    std::vector<std::string> names;
    for (int k = 0; k < list->count(); ++k) names.push_back(list->itemText(k).toStdString());
    return names;
}

// The labels an option keeps when the listing has no row for it. The number in brackets is the
// option's index, which is also the value stored under Camera in config.ini.
const std::vector<std::string> kDefaultNames{"預設(0)", "裝置(1)", "裝置(2)", "裝置(3)", "裝置(4)",
                                             "裝置(5)", "裝置(6)", "裝置(7)", "裝置(8)", "裝置(9)"};

// Dialogs are opened through Show_Config without a parent, and the fixture owns them through
// dialogs_. They are deleted in TearDown, while profile_ is still there, because members are
// destroyed only after TearDown has run.
class SettingsDialog : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(profile_.isValid());
        // The shared copy outlives a test, so it is emptied here. Whatever a test later finds in
        // it was put there by its own dialog.
        config_value = Config{};
        // An empty listing keeps the cameras of the machine that runs the tests out of the labels.
        // Tests that need names install their own source before they open a dialog.
        SetCameraSource([] { return Rows({}); });
        SetFolderPicker(nullptr);
    }

    void TearDown() override {
        SetCameraSource(nullptr);
        SetFolderPicker(nullptr);
        // A test that deletes a dialog itself must also take it out of dialogs_, or it would be
        // deleted twice.
        for (QDialog* dialog : dialogs_) delete dialog;
    }

    std::string IniPath() { return FilePathFromBox("config", "config.ini"); }

    // Both paths are fixed, so tests can expect D:\data and D:\tools whatever else they vary. The
    // values go in unchecked, which lets a test store a language, device or camera that the dialog
    // has no option for.
    void WriteIni(const std::string& language, const std::string& device,
                  const std::string& camera) {
        ASSERT_TRUE(vantrel::ReplaceFile(
            IniPath(), "[Main]\r\nPath = D:\\data\r\nLanguage = " + language + "\r\nDevice = " +
                           device + "\r\nPath2 = D:\\tools\r\nCamera = " + camera + "\r\n"));
    }

    std::string IniBytes() {
        std::string bytes;
        vantrel::ReadWholeFile(IniPath(), bytes);
        return bytes;
    }

    // Returns at once with the dialog neither shown nor run, so tests work the widgets directly.
    // The default caller has empty paths, so a path seen in the inputs must have come from
    // config.ini and not from the caller.
    ConfigUI Open(const Config& caller = Config{"", "", "ZH", "KT705U", "0"}) {
        ConfigUI ui = Show_Config(nullptr, caller);
        dialogs_.push_back(ui.Dialog);
        return ui;
    }

    // The camera list stays disabled until its listing has been delivered, so being enabled is the
    // sign to wait for. qWaitFor keeps the event loop running meanwhile, which the delivery needs,
    // and gives false after five seconds.
    static bool WaitListed(const ConfigUI& ui) {
        return QTest::qWaitFor([&] { return ui.InputCamera->isEnabled(); }, 5000);
    }

    TemporaryProfile profile_;
    std::vector<QDialog*> dialogs_;
};

// One config.ini with the selection it leads to and the values Save then writes. The saved values
// differ from the first three where the file holds something the dialog doesn't offer.
struct StoredCase {
    // Becomes the test's name suffix, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string language, device, camera;  // in config.ini when the dialog opens
    int languageIndex, cameraIndex;        // selected then (-1: none)
    std::string savedLanguage, savedDevice, savedCamera;
};

class StoredValues : public SettingsDialog, public testing::WithParamInterface<StoredCase> {};

// Matching is by exact value. With Camera = 12 no option fits, the index is -1, and Save writes
// "0"; with Language = zh the case differs, so nothing is selected and Save writes "ZH".
TEST_P(StoredValues, SelectsByValueAndSaveStoresTheOptionValueOrDefault) {
    const StoredCase& c = GetParam();
    WriteIni(c.language, c.device, c.camera);
    ConfigUI ui = Open();
    EXPECT_EQ(ui.InputPath->text().toStdString(), "D:\\data");
    EXPECT_EQ(ui.InputPath2->text().toStdString(), "D:\\tools");
    EXPECT_EQ(ui.InputLanguage->currentIndex(), c.languageIndex);
    // Holds for the stored device "other" too: unlike language and camera, the device list never
    // opens without a selection here.
    EXPECT_EQ(ui.InputDevice->currentIndex(), 0);
    EXPECT_EQ(ui.InputCamera->currentIndex(), c.cameraIndex);

    // Pressed without waiting for the listing, so Save has to work from the selected index while
    // the camera list is still disabled.
    ui.saveButton->click();
    EXPECT_EQ(ui.Dialog->result(), 1);
    // Read back from the file, so these checks cover what was written; the last two look at the
    // shared copy, which Save must update as well.
    const Config stored = Read_Config_Value();
    EXPECT_EQ(stored.Language, c.savedLanguage);
    EXPECT_EQ(stored.Device, c.savedDevice);
    EXPECT_EQ(stored.Camera, c.savedCamera);
    EXPECT_EQ(stored.Path, "D:\\data");
    EXPECT_EQ(stored.Path2, "D:\\tools");
    EXPECT_EQ(config_value.Language, c.savedLanguage);
    EXPECT_EQ(config_value.Camera, c.savedCamera);
}

// The first two rows are values the dialog offers and must come back unchanged. The others each
// hold one unknown value, to show that it falls back to its default without disturbing its
// neighbours: an unknown language still keeps camera 3.
INSTANTIATE_TEST_SUITE_P(
    ConfigIni, StoredValues,
    testing::Values(StoredCase{"CameraSeven", "ZH", "KT705U", "7", 0, 7, "ZH", "KT705U", "7"},
                    StoredCase{"Simplified", "CN", "KT705U", "0", 1, 0, "CN", "KT705U", "0"},
                    StoredCase{"CameraTwelve", "CN", "KT705U", "12", 1, -1, "CN", "KT705U", "0"},
                    StoredCase{"CameraLetter", "ZH", "KT705U", "x", 0, -1, "ZH", "KT705U", "0"},
                    StoredCase{"LanguageEN", "EN", "KT705U", "3", -1, 3, "ZH", "KT705U", "3"},
                    StoredCase{"LanguageLowerCase", "zh", "KT705U", "3", -1, 3, "ZH", "KT705U",
                               "3"},
                    StoredCase{"AnyDevice", "ZH", "other", "3", 0, 3, "ZH", "KT705U", "3"}),
    [](const testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

// Compared byte for byte, so a change in key order, spacing or line ends would fail as surely as a
// changed value.
TEST_F(SettingsDialog, SaveWithoutChangesLeavesSeededFileAsItWas) {
    const std::string seeded = IniBytes();
    ConfigUI ui = Open();
    ui.saveButton->click();
    EXPECT_EQ(ui.Dialog->result(), 1);
    EXPECT_EQ(IniBytes(), seeded);
}

TEST_F(SettingsDialog, TextsFollowTheCallersLanguageAndInputsTheFile) {
    // The file says ZH and the caller CN, so each check shows which of the two a text or input was
    // taken from.
    WriteIni("ZH", "KT705U", "0");
    ConfigUI ui = Open(Config{"", "", "CN", "KT705U", "0"});
    EXPECT_EQ(ui.Dialog->windowTitle().toStdString(), L_Dialog_Config.CN);
    EXPECT_EQ(ui.saveButton->text().toStdString(), L_Button_Save.CN);
    EXPECT_EQ(ui.cancelButton->text().toStdString(), L_Button_Close.CN);
    // The inputs show config.ini, which read_config also copies into config_value.
    EXPECT_EQ(ui.InputLanguage->currentIndex(), 0);
    EXPECT_EQ(config_value.Language, "ZH");
    // Equal minimum and maximum sizes mean the operator can't resize the dialog.
    EXPECT_EQ(ui.Dialog->minimumSize(), QSize(400, 200));
    EXPECT_EQ(ui.Dialog->maximumSize(), QSize(400, 200));
}

// Tab follows the grid row by row, each folder's "..." right after its input, and the dialog
// opens on the data root.
TEST_F(SettingsDialog, KeyboardFollowsTheForm) {
    ConfigUI ui = Open();
    ExpectFormKeyboard(ui.Dialog, {{ui.InputPath, "InputPath"},
                                   {ui.PathButton, "PathButton"},
                                   {ui.InputPath2, "InputPath2"},
                                   {ui.Path2Button, "Path2Button"},
                                   {ui.InputLanguage, "InputLanguage"},
                                   {ui.InputDevice, "InputDevice"},
                                   {ui.InputCamera, "InputCamera"},
                                   {ui.saveButton, "saveButton"},
                                   {ui.cancelButton, "cancelButton"}});
}

TEST_F(SettingsDialog, CancelAndCloseBoxStoreNothing) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "cancel");
        // Written again on each pass, so the second way of closing starts from the same file as
        // the first.
        WriteIni("ZH", "KT705U", "7");
        const std::string before = IniBytes();
        ConfigUI ui = Open();
        ui.InputPath->setText("E:\\elsewhere");
        ui.InputLanguage->setCurrentIndex(1);
        ui.InputCamera->setCurrentIndex(2);
        if (closeBox) {
            // QDialog turns a close into a rejection only while it is visible, so it has to be
            // shown first.
            ui.Dialog->show();
            ui.Dialog->close();
            EXPECT_NE(ui.Dialog->result(), 1);
        } else {
            ui.cancelButton->click();
            // The Close button ends the dialog with its own code, 2. The close box is only
            // required not to report 1, the code that stands for a save.
            EXPECT_EQ(ui.Dialog->result(), 2);
        }
        EXPECT_EQ(IniBytes(), before);
        // Opening the dialog loaded these from the file, so they show that the typed path and the
        // new language never reached the shared copy.
        EXPECT_EQ(config_value.Path, "D:\\data");
        EXPECT_EQ(config_value.Language, "ZH");
    }
}

// Nothing could be stored: the operator is told, the dialog stays open, and the shared copy
// keeps what the file held.
TEST_F(SettingsDialog, SaveThatStoresNothingIsReportedAndKeepsDialogOpen) {
    struct Broken {
        const char* what;
        std::function<void(const std::string& path)> make;
    };
    const std::vector<Broken> cases{
        {"malformed",
         [](const std::string& path) {
             // The last line has no equals sign. That one line makes the whole file count as
             // unreadable: the good Path line above it isn't shown either, as the empty input
             // below confirms.
             ASSERT_TRUE(vantrel::ReplaceFile(path, "[Main]\r\nPath = D:\\data\r\nno key\r\n"));
         }},
        {"unreadable",
         [](const std::string& path) {
             // A folder in the file's place can be neither read as a file nor replaced by one. The
             // file has to go first, since create_directory needs the name to be free.
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         }},
    };
    for (const Broken& broken : cases) {
        SCOPED_TRACE(broken.what);
        const std::string path = IniPath();
        broken.make(path);
        std::string before;
        // The result isn't checked because reading a folder fails; only equality with the second
        // reading counts.
        vantrel::ReadWholeFile(path, before);
        ConfigUI ui = Open(Config{"", "", "CN", "KT705U", "0"});
        // Nothing could be loaded: empty inputs, no language or camera selected.
        EXPECT_EQ(ui.InputPath->text().toStdString(), "");
        EXPECT_EQ(ui.InputPath2->text().toStdString(), "");
        EXPECT_EQ(ui.InputLanguage->currentIndex(), -1);
        EXPECT_EQ(ui.InputDevice->currentIndex(), 0);
        EXPECT_EQ(ui.InputCamera->currentIndex(), -1);
        // Must be visible now, or the later check that it stayed open would mean nothing.
        ui.Dialog->show();
        ui.InputPath->setText("E:\\new");
        ui.InputLanguage->setCurrentIndex(1);

        QMessageBox::Icon icon = QMessageBox::NoIcon;
        std::string title, text;
        // Has to be set up before the click: the message box runs modally inside it, so click()
        // returns only after this handler has accepted the box.
        NextModal<QMessageBox> box([&](QMessageBox* shown) {
            icon = shown->icon();
            title = shown->windowTitle().toStdString();
            text = shown->text().toStdString();
            shown->accept();
        });
        ui.saveButton->click();
        EXPECT_TRUE(box.ran());
        EXPECT_EQ(icon, QMessageBox::Critical);
        // The shared copy holds no language at this point, so the Simplified text can't have come
        // from there.
        EXPECT_EQ(title, L_Control_Fail.CN);
        EXPECT_EQ(text, L_Message_FileIOFail.CN);
        EXPECT_TRUE(ui.Dialog->isVisible());
        // Zero is also what a rejected dialog reports, so this check needs the visibility check
        // beside it to prove that the dialog hasn't ended.
        EXPECT_EQ(ui.Dialog->result(), 0);
        std::string after;
        vantrel::ReadWholeFile(path, after);
        EXPECT_EQ(after, before);
        EXPECT_EQ(config_value.Path, "");
        EXPECT_EQ(config_value.Language, "");
        ui.Dialog->hide();
        // Clears a file and a folder alike, so the next case finds the name free.
        std::filesystem::remove_all(path);
    }
}

struct ListingCase {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> shown;
};

// Rows are matched to options by position. Of twelve rows the last two are dropped; of three, the
// unnamed one blanks option 1 rather than leaving its default label, and options 3 to 9 keep
// theirs.
TEST_F(SettingsDialog, ListingRelabelsTheTenOptionsAndKeepsTheSelection) {
    std::vector<std::string> twelve;
    for (int k = 0; k < 12; ++k) twelve.push_back("cam " + std::to_string(k));
    std::vector<std::string> firstTen(twelve.begin(), twelve.begin() + 10);
    std::vector<std::string> three = kDefaultNames;
    three[0] = "Front";
    three[1] = "";
    three[2] = "Desk";
    const std::vector<ListingCase> cases{
        {"no camera", {}, kDefaultNames},
        {"three rows, one unnamed", {"Front", "", "Desk"}, three},
        {"twelve rows", twelve, firstTen},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteIni("ZH", "KT705U", "7");
        // The names are copied into the source because it runs on a worker thread and shouldn't
        // depend on the test's variables.
        SetCameraSource([names = c.names] { return Rows(names); });
        ConfigUI ui = Open();
        // The update can only arrive through the event loop, so the list is still disabled.
        EXPECT_FALSE(ui.InputCamera->isEnabled());
        EXPECT_EQ(ui.InputCamera->currentIndex(), 7);
        ASSERT_TRUE(WaitListed(ui));
        EXPECT_EQ(Shown(ui.InputCamera), c.shown);
        EXPECT_EQ(ui.InputCamera->currentIndex(), 7);
        ui.saveButton->click();
        // Camera 7 is stored as its index, even when the option is now labelled "cam 7".
        EXPECT_EQ(Read_Config_Value().Camera, "7");
    }
}

// A listing that is held until its dialog has ended must not touch that dialog; a dialog opened
// afterwards lists on its own.
TEST_F(SettingsDialog, ListingDroppedWhenItsDialogHasEnded) {
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "dialog destroyed" : "dialog ended");
        std::mutex mutex;
        std::condition_variable released;
        bool go = false;
        // The worker's copy of the source holds this token until the worker has handed its
        // update over; when it expires, one pass of the event loop delivers that update.
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> watch = token;
        SetCameraSource([&, token] {
            std::unique_lock<std::mutex> lock(mutex);
            // The condition is checked before waiting and after each wake-up, so it doesn't matter
            // whether go is set before or after the worker gets here.
            released.wait(lock, [&] { return go; });
            return Rows({"late"});
        });
        // Gives up the test's own hold on the token; otherwise watch could never expire.
        token.reset();
        ConfigUI first = Open();
        // Replaces the stored source too, which leaves the first dialog's worker with the last
        // copy of the token. The second dialog gets a source that doesn't block.
        SetCameraSource([] { return Rows({"second"}); });
        first.cancelButton->click();
        // Turns null when the dialog and its list are deleted, so it can be asked later whether
        // the list still exists.
        QPointer<QComboBox> firstList = first.InputCamera;
        if (destroyed) {
            delete first.Dialog;
            // The first dialog is the only entry so far in this pass, or the latest one, so the
            // last entry is the one just deleted.
            dialogs_.pop_back();
        }

        ConfigUI second = Open();
        // Passes while the first worker is still held, so one dialog's listing doesn't wait for
        // another's.
        ASSERT_TRUE(WaitListed(second));
        EXPECT_EQ(Shown(second.InputCamera)[0], "second");

        {
            // Set under the mutex so that the worker can't miss the change between checking go and
            // going to sleep.
            std::lock_guard<std::mutex> lock(mutex);
            go = true;
        }
        released.notify_all();
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.expired(); }, 5000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (!destroyed) {
            ASSERT_FALSE(firstList.isNull());
            // Still disabled and still showing default labels means the late update was dropped.
            // For the destroyed dialog there is no list left to look at; the second dialog's label
            // is checked in both cases.
            EXPECT_FALSE(firstList->isEnabled());
            EXPECT_EQ(Shown(firstList), kDefaultNames);
        }
        EXPECT_EQ(Shown(second.InputCamera)[0], "second");
    }
}

TEST_F(SettingsDialog, FolderButtonsReplaceTheTextOnlyWhenAFolderIsChosen) {
    struct Call {
        std::string title, start;
    };
    std::vector<Call> calls;
    // The picker reads this by reference, so each click below returns whatever was set just before
    // it. An empty answer stands for a picker closed without a choice.
    std::string answer;
    SetFolderPicker([&](QWidget*, const std::string& title, const std::string& start) {
        calls.push_back({title, start});
        return answer;
    });
    ConfigUI ui = Open(Config{"", "", "CN", "KT705U", "0"});
    // The picker's title follows config_value, which read_config set from the seeded file.
    const std::string title = L_Dialog_ChooseFolder.ZH;
    ui.InputPath->setText("/old/root");
    ui.InputPath2->setText("/old/tools");

    answer = "/new/root";
    ui.PathButton->click();
    answer = "";
    ui.Path2Button->click();
    answer = "/new/tools";
    ui.Path2Button->click();

    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].title, title);
    EXPECT_EQ(calls[0].start, "/old/root");
    EXPECT_EQ(calls[1].start, "/old/tools");
    // The same start as the call before: the empty answer left the input alone, and each picker
    // opens at the input's current text.
    EXPECT_EQ(calls[2].start, "/old/tools");
    EXPECT_EQ(ui.InputPath->text().toStdString(), "/new/root");
    EXPECT_EQ(ui.InputPath2->text().toStdString(), "/new/tools");
}

// A hand-edited path longer than a line edit's usual limit is shown and saved back whole.
TEST_F(SettingsDialog, LongPathsAreShownAndSavedWhole) {
    // QLineEdit cuts text at 32767 characters unless told otherwise, and this path has 40003. The
    // second path ends in an extra 2, so a lost tail or swapped paths would show.
    const std::string path = "D:\\" + std::string(40000, 'p');
    ASSERT_TRUE(vantrel::ReplaceFile(IniPath(),
                                     "[Main]\r\nPath = " + path + "\r\nPath2 = " + path + "2\r\n"));
    ConfigUI ui = Open();
    EXPECT_EQ(ui.InputPath->text().toStdString(), path);
    EXPECT_EQ(ui.InputPath2->text().toStdString(), path + "2");
    ui.saveButton->click();
    const Config stored = Read_Config_Value();
    EXPECT_EQ(stored.Path, path);
    EXPECT_EQ(stored.Path2, path + "2");
}

// Enter in a text input presses no button: no folder picker opens and the dialog stays open.
TEST_F(SettingsDialog, EnterInATextInputPressesNoButton) {
    int picked = 0;
    // Returns a folder, so a wrongly pressed button would change the input as well as the count.
    SetFolderPicker([&](QWidget*, const std::string&, const std::string&) {
        ++picked;
        return std::string("/picked");
    });
    ConfigUI ui = Open();
    const QString before = ui.InputPath->text();
    ui.Dialog->show();
    ui.Dialog->activateWindow();
    for (QLineEdit* input : {ui.InputPath, ui.InputPath2}) {
        input->setFocus();
        // Return and the keypad's Enter are separate key codes, and QDialog lets either press a
        // default button.
        QTest::keyClick(input, Qt::Key_Return);
        QTest::keyClick(input, Qt::Key_Enter);
    }
    EXPECT_EQ(picked, 0);
    EXPECT_TRUE(ui.Dialog->isVisible());
    EXPECT_EQ(ui.InputPath->text(), before);
    ui.Dialog->hide();
}

// A fixture folder stands for the V4L2 class folder: camera nodes in numeric index order, other
// entries ignored, a node without a name file keeps its place.
TEST_F(SettingsDialog, CameraNamesFromVideoDeviceFolder) {
    QTemporaryDir root;
    const std::string base = root.path().toStdString();
    // Listed out of order on purpose. Sorted as text, video10 would come before video2. The two
    // entries that aren't cameras have name files, so only their folder names can rule them out.
    const std::vector<std::pair<std::string, std::string>> nodes{
        {"video10", "Ten\n"},       {"video2", "Two\n"},          {"video0", "Zero Cam\n"},
        {"vbi0", "not a camera\n"}, {"videoX", "not a camera\n"}, {"video1", ""}};
    for (const auto& [entry, name] : nodes) {
        std::filesystem::create_directory(base + "/" + entry);
        if (!name.empty()) {
            ASSERT_TRUE(vantrel::ReplaceFile(base + "/" + entry + "/name", name));
        }
    }
    vantrel::SetVideoDeviceRoot(base);
    std::vector<std::string> names;
    for (const DeviceInfo& row : vantrel::CameraDevices()) names.push_back(row.Name);
    // The line end in each name file is gone, and video1, which has no name file, appears as an
    // empty name.
    EXPECT_EQ(names, (std::vector<std::string>{"Zero Cam", "", "Two", "Ten"}));

    SetCameraSource(nullptr);  // the dialog's own listing
    ConfigUI ui = Open();
    ASSERT_TRUE(WaitListed(ui));
    std::vector<std::string> shown = kDefaultNames;
    shown[0] = "Zero Cam";
    shown[1] = "";
    shown[2] = "Two";
    // Options follow the place in the listing, not the node's number: video10 is the fourth camera
    // and so relabels option 3.
    shown[3] = "Ten";
    EXPECT_EQ(Shown(ui.InputCamera), shown);

    vantrel::SetVideoDeviceRoot(base + "/missing");
    EXPECT_TRUE(vantrel::CameraDevices().empty());
    // The root is a process-wide setting, so it is put back for the tests that follow.
    vantrel::SetVideoDeviceRoot("/sys/class/video4linux");
}

}  // namespace

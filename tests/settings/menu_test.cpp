// The main window's Config button: Save re-reads config.ini and switches the window's language at
// once; Cancel and the close box leave the window and the file as they were.
#include <gtest/gtest.h>
#include <utime.h>

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "build_info.h"
#include "config.h"
#include "files.h"
#include "lang.h"
#include "log.h"
#include "master/station_fixture.h"
#include "support/next_modal.h"

namespace {

class ConfigButton : public StationTest {
  protected:
    void SetUp() override {
        StationTest::SetUp();
        SetCameraSource([] { return std::vector<DeviceInfo>{}; });
    }
    void TearDown() override {
        SetCameraSource(nullptr);
        StationTest::TearDown();
    }

    std::string IniBytes() {
        std::string bytes;
        vantrel::ReadWholeFile(FilePathFromBox("config", "config.ini"), bytes);
        return bytes;
    }

    // Presses Config; `act` works the dialog once it runs modally.
    bool PressConfig(const std::function<void(QDialog*)>& act) {
        NextModal<QDialog> dialog([&](QDialog* shown) {
            // As an operator would, wait for the camera list before acting.
            EXPECT_TRUE(QTest::qWaitFor([] { return config_ui.InputCamera->isEnabled(); }, 5000));
            act(shown);
        });
        master_ui.ConfigButton->click();
        return dialog.ran();
    }
};

TEST_F(ConfigButton, SaveSwitchesTheMainWindowLanguageAtOnce) {
    const std::string status = master_ui.StatusLabel->text().toStdString();
    ASSERT_EQ(master_ui.NewButton->text().toStdString(), L_Button_New.ZH);
    ASSERT_TRUE(PressConfig([](QDialog*) {
        config_ui.InputLanguage->setCurrentIndex(1);
        config_ui.InputPath->setText("/data/root");
        config_ui.saveButton->click();
    }));
    EXPECT_EQ(cfg_value.Language, "CN");
    EXPECT_EQ(cfg_value.Path, "/data/root");
    EXPECT_EQ(master_ui.Dialog->windowTitle().toStdString(),
              vantrel::Format("%s Ver.%s", L_Title.CN, VersionCode));
    EXPECT_EQ(master_ui.NewButton->text().toStdString(), L_Button_New.CN);
    EXPECT_EQ(master_ui.ConfigButton->text().toStdString(), L_Button_Config.CN);
    EXPECT_EQ(master_ui.ProfileBox->title().toStdString(), L_Label_Profile.CN);
    EXPECT_EQ(master_ui.ParentsLabel->text().toStdString(), L_Label_Parents.CN);
    // The status line keeps its text until the next project command sets it.
    EXPECT_EQ(master_ui.StatusLabel->text().toStdString(), status);
}

// The toolkit's own texts, as a message box and the file picker show them.
struct ToolkitTexts {
    std::string ok, cancel, look_in;
    friend bool operator==(const ToolkitTexts&, const ToolkitTexts&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ToolkitTexts& t) {
        return out << t.ok << " / " << t.cancel << " / " << t.look_in;
    }
};
ToolkitTexts ShownToolkitTexts() {
    QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Ok | QMessageBox::Cancel);
    QFileDialog picker;
    picker.setOption(QFileDialog::DontUseNativeDialog);
    auto* look_in = picker.findChild<QLabel*>("lookInLabel");
    return {box.button(QMessageBox::Ok)->text().toStdString(),
            box.button(QMessageBox::Cancel)->text().toStdString(),
            look_in ? look_in->text().toStdString() : "<no label>"};
}
const ToolkitTexts kTraditional{"確定", "取消", "尋找於："};
const ToolkitTexts kSimplified{"确定", "取消", "查找范围："};
const ToolkitTexts kEnglish{"OK", "Cancel", "Look in:"};

// From start-up in the configured language, and in the new one as soon as the settings are saved.
TEST_F(ConfigButton, ToolkitTextsFollowTheLanguage) {
    EXPECT_EQ(ShownToolkitTexts(), kTraditional);
    ASSERT_TRUE(PressConfig([](QDialog*) {
        config_ui.InputLanguage->setCurrentIndex(1);
        config_ui.saveButton->click();
    }));
    EXPECT_EQ(ShownToolkitTexts(), kSimplified);
    ASSERT_TRUE(PressConfig([](QDialog*) {
        config_ui.InputLanguage->setCurrentIndex(0);
        config_ui.saveButton->click();
    }));
    EXPECT_EQ(ShownToolkitTexts(), kTraditional);
}

// A language without a translation, or a translation file that is missing, leaves English.
TEST_F(ConfigButton, ToolkitTextsWithoutATranslationStayEnglish) {
    QTemporaryDir empty;
    struct Case {
        const char* language;
        std::string folder;
    };
    const Case cases[] = {{"", ""}, {"zh", ""}, {"EN", ""}, {"CN", empty.path().toStdString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        LoadToolkitTexts("ZH");
        ASSERT_EQ(ShownToolkitTexts(), kTraditional);
        LoadToolkitTexts(c.language, c.folder);
        EXPECT_EQ(ShownToolkitTexts(), kEnglish);
    }
}

// What a picker shows in its detail view for a folder and a picture: the type and the
// modification date, as the operator reads them; and the type of the file system's root, which the
// picker's computer view lists.
struct PickerRow {
    std::string folder_type, folder_date, picture_type, root_type;
    bool date_fits = true;  // the date column is as wide as its cells need
    friend bool operator==(const PickerRow&, const PickerRow&) = default;
    friend std::ostream& operator<<(std::ostream& out, const PickerRow& r) {
        return out << r.folder_type << " / " << r.folder_date << " / " << r.picture_type << " / "
                   << r.root_type << (r.date_fits ? "" : " / date clipped");
    }
};
PickerRow ShownPickerRow() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("sub");
    const QString picture = dir.filePath("a.jpg");
    EXPECT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(vantrel::ReplaceFile(picture.toStdString(), "\xff\xd8\xff"));
    // Two-digit month, day and hour: the widest date a locale writes.
    const QDateTime evening(QDate(2022, 12, 31), QTime(23, 49, 54));
    const utimbuf stamp{evening.toSecsSinceEpoch(), evening.toSecsSinceEpoch()};
    for (const QString& path : {folder, picture}) {
        EXPECT_EQ(::utime(path.toLocal8Bit().constData(), &stamp), 0) << path.toStdString();
    }
    QFileDialog picker(nullptr, QString(), dir.path());
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setViewMode(QFileDialog::Detail);
    picker.show();
    auto* view = picker.findChild<QTreeView*>("treeView");
    auto* files = picker.findChild<QFileSystemModel*>();
    if (view == nullptr || files == nullptr) return {"<no view>", "", "", ""};
    const auto row = [view](const QString& name) {
        const QAbstractItemModel* model = view->model();
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            if (model->index(r, 0, view->rootIndex()).data().toString() == name) return r;
        }
        return -1;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return row("sub") >= 0 && row("a.jpg") >= 0; }, 10000));
    const auto text = [view](int r, int column) {
        return view->model()->index(r, column, view->rootIndex()).data().toString().toStdString();
    };
    return {text(row("sub"), 2), text(row("sub"), 3), text(row("a.jpg"), 2),
            files->index(QDir::rootPath(), 2).data().toString().toStdString(),
            view->header()->sectionSize(3) >=
                static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(3)};
}

// Where Qt shows the picker's texts the station gives them the language too: the type of a folder
// and of a drive (which Qt's catalogue lacks) and the date in the language's own form, also after a
// switch, in a column that shows it whole.
TEST_F(ConfigButton, PickersShowTypesAndDatesInTheLanguage) {
    struct Case {
        const char* language;
        PickerRow shown;
    };
    const Case cases[] = {
        {"ZH", {"資料夾", "2022/12/31 下午11:49", "JPEG 影像", "硬碟"}},
        {"CN", {"文件夹", "2022/12/31 23:49", "JPEG 图像", "驱动器"}},
        {"ZH", {"資料夾", "2022/12/31 下午11:49", "JPEG 影像", "硬碟"}},
        {"EN", {"Folder", "31 Dec 2022 23:49:54", "JPEG image", "Drive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        LoadToolkitTexts(c.language);
        EXPECT_EQ(ShownPickerRow(), c.shown);
    }
}

// Neither the dialog's changes nor a hand edit made meanwhile reach the main window.
TEST_F(ConfigButton, CancelAndCloseBoxReloadNothing) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "cancel");
        const Config before = cfg_value;
        const std::string edited = "[Main]\r\nPath = /hand/edited\r\nLanguage = CN\r\n";
        ASSERT_TRUE(vantrel::ReplaceFile(FilePathFromBox("config", "config.ini"), edited));
        ASSERT_TRUE(PressConfig([closeBox](QDialog* shown) {
            config_ui.InputLanguage->setCurrentIndex(0);
            config_ui.InputPath->setText("/elsewhere");
            if (closeBox) {
                shown->close();
            } else {
                config_ui.cancelButton->click();
            }
        }));
        EXPECT_EQ(IniBytes(), edited);
        EXPECT_EQ(cfg_value.Language, before.Language);
        EXPECT_EQ(cfg_value.Path, before.Path);
        EXPECT_EQ(master_ui.NewButton->text().toStdString(), L_Button_New.ZH);
    }
}

}  // namespace

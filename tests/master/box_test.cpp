// Every message box the station raises is wide enough for its title bar to show the whole title,
// whichever module raises it, in both languages; a box with a long text keeps its own width.
#include <QDir>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <functional>

#include "dialog_guard.h"
#include "files.h"
#include "lang.h"
#include "master/station_fixture.h"
#include "message_box.h"
#include "open.h"
#include "person.h"
#include "support/next_modal.h"
#include "user.h"

namespace {

class MessageBoxes : public StationTest {
  protected:
    void SetUp() override {
        StationTest::SetUp();
        root_ = Profile() + "/data";
        tools_ = Profile() + "/tools";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root_)));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tools_)));
    }

    void UseLanguage(const char* language) {
        closeProject();
        cfg_value.Language = config_value.Language = language;
        cfg_value.Path = config_value.Path = root_;
        cfg_value.Path2 = config_value.Path2 = tools_;
    }

    void NewProjectNamed(const std::string& name) {
        master_ui.NewButton->click();
        master_ui.InputName->setText(QString::fromStdString(name));
    }

    std::string root_, tools_;
};

struct Shown {
    QString title;
    int width = 0;
    int text_width = 0;  // what the box would need for its text alone
};

// Runs `raise` and records the first box it shows, which is then dismissed.
Shown ShownBox(const std::function<void()>& raise) {
    Shown shown;
    NextModal<QMessageBox> box([&shown](QMessageBox* b) {
        shown.title = b->windowTitle();
        shown.width = b->width();
        QMessageBox plain(b->icon(), QString(), b->text(), b->standardButtons());
        plain.show();
        shown.text_width = plain.width();
        b->reject();
    });
    raise();
    EXPECT_TRUE(box.ran());
    return shown;
}

// What a title bar needs with Windows' three 46-wide buttons beside its text in the caption font.
int NeededForTitle(const QString& title) {
    QFont caption = QApplication::font("QMdiSubWindowTitleBar");
    caption.setBold(true);
    return QFontMetrics(caption).horizontalAdvance(title) + 3 * 46;
}

TEST_F(MessageBoxes, ShowTheirTitlesWhole) {
    struct Route {
        const char* where;
        const TextTable* title;
        std::function<void()> raise;
    };
    int project = 0;
    // Import of a User.dat that differs from user.ini, or that is gone when Import is pressed.
    const auto Import = [this](bool vanished) {
        const std::string dat = tools_ + "/User.dat";
        ASSERT_TRUE(vantrel::ReplaceFile(dat, dat_fill("Other", 300)));
        const UserUI ui = Show_User(master_ui.Dialog, cfg_value);
        if (vanished) {
            ASSERT_TRUE(QFile::remove(QString::fromStdString(dat)));
        }
        ui.importButton->click();
        delete ui.Dialog;
    };
    const Route routes[] = {
        {"project: Save of a saved project", &L_Control_Success,
         [&] {
             NewProjectNamed("P" + std::to_string(++project));
             master_ui.SaveButton->click();  // the first Save shows no box
             master_ui.SaveButton->click();
         }},
        {"project: Close of a changed project", &L_Control_Confirm,
         [&] {
             NewProjectNamed("changed");
             master_ui.CloseButton->click();
         }},
        {"project: data root missing, a long text", &L_Control_Fail,
         [&] {
             cfg_value.Path = root_ + "/gone/a/long/path/that/the/box/must/show/whole";
             master_ui.NewButton->click();
         }},
        {"launcher: capture before the first Save", &L_Control_Fail,
         [&] {
             NewProjectNamed("unsaved");
             master_ui.L3Button->click();
         }},
        {"capture dialog: closed while running", &L_Control_Alert,
         [] {
             ShowBox(master_ui.Dialog, QMessageBox::Critical, L_Control_Alert,
                     L_Message_Disconnect);
         }},
        {"browser: Open without a file", &L_Control_Fail,
         [&] {
             OpenFile file;
             const OpenUI ui = Show_Open(master_ui.Dialog, cfg_value, file);
             ui.OpenButton->click();
             delete ui.Dialog;
         }},
        {"operator: import", &L_Control_Success, [&] { Import(false); }},
        {"operator: import of a vanished file", &L_Control_Fail, [&] { Import(true); }},
    };
    for (const char* language : {"ZH", "CN"}) {
        for (const Route& route : routes) {
            SCOPED_TRACE(std::string(language) + ", " + route.where);
            UseLanguage(language);
            const Shown shown = ShownBox(route.raise);
            EXPECT_EQ(shown.title.toStdString(), Lang(*route.title, language));
            EXPECT_GE(shown.width, NeededForTitle(shown.title));
            // The title only ever widens a box: a long text keeps what it needs.
            EXPECT_GE(shown.width, shown.text_width);
        }
    }
}

// The helper's measure grows with the title, so a longer title gets a wider box.
TEST_F(MessageBoxes, WidthFollowsTheTitle) {
    const QString short_title = QString::fromStdString(L_Control_Fail.ZH);
    const QString long_title = short_title.repeated(6);
    EXPECT_GT(TitleBarWidth(long_title), TitleBarWidth(short_title));
    const Shown shown =
        ShownBox([&] { RunMessageBox(master_ui.Dialog, QMessageBox::Warning, long_title, "x"); });
    EXPECT_GE(shown.width, NeededForTitle(long_title));
}

}  // namespace

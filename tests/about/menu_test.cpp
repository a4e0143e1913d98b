// The About dialog from the main window: the About button on its click, the logo on the left
// button's press, and only while the logo's group takes input.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>

#include "about.h"
#include "lang.h"
#include "master/station_fixture.h"
#include "support/next_modal.h"

namespace {

// Checks which input on the main window brings up the About dialog, and that doing so opens no web
// address. RunsDialog arms a NextModal watcher, performs the action and returns the caught
// dialog's title, closing it so that its modal loop ends. SendToLogo supplies the mouse events for
// the table of logo cases, and opened_ collects what the recording opener receives.
class AboutFromMain : public StationTest {
  protected:
    void SetUp() override {
        StationTest::SetUp();
        SetWebOpener([this](const std::string& url, std::string&) {
            opened_.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        // Removed before the base tear-down, in the reverse order of SetUp, because the lambda
        // captures this fixture.
        SetWebOpener(nullptr);
        StationTest::TearDown();
    }

    // The title of the dialog that `call` ran modally ("" when none ran); it is closed at once.
    static std::string RunsDialog(const std::function<void()>& call) {
        std::string title;
        // Must be armed before call(), which does not return while a modal dialog is running.
        NextModal<QDialog> dialog([&](QDialog* shown) {
            title = shown->windowTitle().toStdString();
            shown->close();
        });
        call();
        return dialog.ran() ? title : "";
    }

    static void SendToLogo(QEvent::Type type, Qt::MouseButton button) {
        const QPoint at(10, 10);
        QMouseEvent event(type, at, master_ui.MLogo->mapToGlobal(at), button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
        // Delivered synchronously: a dialog opened by the handler has run and closed by the time
        // this returns.
        QApplication::sendEvent(master_ui.MLogo, &event);
    }

    std::vector<std::string> opened_;
};

TEST_F(AboutFromMain, AboutButtonOpensTheDialog) {
    EXPECT_EQ(RunsDialog([] { master_ui.AboutButton->click(); }), L_Dialog_About.ZH);
    EXPECT_TRUE(opened_.empty());
}

TEST_F(AboutFromMain, LogoOpensOnLeftPressOnlyWhileItsGroupTakesInput) {
    struct Case {
        const char* what;
        bool groupEnabled;
        QEvent::Type type;
        Qt::MouseButton button;
        bool opens;
    };
    const std::vector<Case> cases{
        {"no project", false, QEvent::MouseButtonPress, Qt::LeftButton, false},
        {"left press", true, QEvent::MouseButtonPress, Qt::LeftButton, true},
        {"left release", true, QEvent::MouseButtonRelease, Qt::LeftButton, false},
        {"right press", true, QEvent::MouseButtonPress, Qt::RightButton, false},
        {"middle press", true, QEvent::MouseButtonPress, Qt::MiddleButton, false},
    };
    master_ui.Dialog->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Disabling a widget disables its children too. The first two rows differ only in this
        // flag, so it alone decides whether the left press opens the dialog.
        master_ui.FingerPrintBox->setEnabled(c.groupEnabled);
        const std::string title = RunsDialog([&] { SendToLogo(c.type, c.button); });
        EXPECT_EQ(title, c.opens ? std::string(L_Dialog_About.ZH) : std::string());
    }
    EXPECT_TRUE(opened_.empty());
}

}  // namespace

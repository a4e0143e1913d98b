// The About dialog in offscreen Qt: texts in both languages, which mouse events open which
// address, and the start of the system's URL handler (a stand-in program, never a browser).
#include "about.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "build_info.h"
#include "device.h"
#include "files.h"
#include "img.h"
#include "lang.h"
#include "log.h"
#include "master/focus_chain.h"
#include "support/next_modal.h"
#include "support/profile.h"
#include "support/stand_in_opener.h"

namespace {

// Drives the About dialog with Qt events and signals and checks which addresses reach the web
// opener. The fixture installs a recording lambda as the opener, so an opened address lands in
// opened_ and nothing is launched; Open builds a dialog and keeps it in dialogs_, which TearDown
// deletes. The parameterized cases compare the texts for two languages, the others cover size,
// mouse, keyboard and links. SystemOpener works the other way round: it clears the opener, lets
// OpenBrowserWeb start a script found through PATH, then reads back what the script wrote.
class AboutDialog : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(profile_.isValid());
        SetWebOpener([this](const std::string& url, std::string&) {
            opened_.push_back(url);
            return true;
        });
    }

    void TearDown() override {
        // The lambda captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        SetWebOpener(nullptr);
        // Show_About was given no parent, so no parent widget deletes these dialogs.
        for (QDialog* dialog : dialogs_) delete dialog;
    }

    // Sets the global language first, because Show_About reads it while building the lines and
    // then overwrites it: with before "ZH" and language "CN", config_value ends as "CN" while the
    // lines stay in "ZH".
    AboutUI Open(const std::string& before, const std::string& language) {
        config_value.Language = before;
        AboutUI ui = Show_About(nullptr, "D:\\data", "D:\\tools", language, "KT705U", "0");
        dialogs_.push_back(ui.Dialog);
        return ui;
    }

    TemporaryProfile profile_;
    std::vector<std::string> opened_;
    std::vector<QDialog*> dialogs_;
};

// findChildren searches recursively, so labels inside nested layouts and groups are included.
// Callers look for a text anywhere in the result and do not rely on its order.
std::vector<std::string> LabelTexts(const QDialog* dialog) {
    std::vector<std::string> texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        texts.push_back(label->text().toStdString());
    }
    return texts;
}

// Takes the target from the label's rich text: whatever stands between the quotes of the first
// href. A label without one gives an empty string.
std::string Link(const QLabel* label) {
    const auto match = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(label->text());
    return match.captured(1).toStdString();
}

struct LanguageCase {
    const char* name;
    std::string before;    // config_value's language when the dialog is built
    std::string language;  // the language handed to Show_About
};

// Joins the fixture with the parameter interface, so each LanguageCase gets its own profile and
// dialog.
class AboutLanguages : public AboutDialog, public testing::WithParamInterface<LanguageCase> {};

// The title and buttons take the language handed in; the lines are formatted while the layout
// is built, from the language config_value held before.
TEST_P(AboutLanguages, TitleAndButtonsFromCallerLinesFromEarlierCopy) {
    const LanguageCase& c = GetParam();
    AboutUI ui = Open(c.before, c.language);
    EXPECT_EQ(ui.Dialog->windowTitle().toStdString(), Lang(L_Dialog_About, c.language));
    EXPECT_EQ(ui.CloseButton->text().toStdString(), Lang(L_Button_Close, c.language));
    EXPECT_EQ(ui.HelpButton->text().toStdString(), Lang(L_Button_Help, c.language));
    EXPECT_EQ(config_value.Language, c.language);

    const std::vector<std::string> texts = LabelTexts(ui.Dialog);
    // The expected lines use c.before while the title above uses c.language. Only the
    // "SwitchedByCaller" row, ZH then CN, can tell the two sources apart.
    const std::string version = vantrel::Format(Lang(L_Copy_Version, c.before), VersionCode);
    for (const std::string& expected : {std::string("Vantrel"), Lang(L_Title, c.before), version}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }
    EXPECT_EQ(ui.CopyFromLabel->text().toStdString(),
              vantrel::Format(Lang(L_Copy_Form, c.before).c_str(), CopyFromURL, Sevelopment));
    EXPECT_EQ(ui.CopyToLabel->text().toStdString(),
              vantrel::Format(Lang(L_Copy_To, c.before).c_str(), CopyToURL, Authorize));
}

INSTANTIATE_TEST_SUITE_P(Languages, AboutLanguages,
                         testing::Values(LanguageCase{"Traditional", "ZH", "ZH"},
                                         LanguageCase{"Simplified", "CN", "CN"},
                                         LanguageCase{"SwitchedByCaller", "ZH", "CN"}),
                         [](const testing::TestParamInfo<LanguageCase>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST_F(AboutDialog, VersionLineFixedSizeAndClose) {
    AboutUI ui = Open("ZH", "ZH");
    const std::vector<std::string> texts = LabelTexts(ui.Dialog);
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string("版本: ") + VersionCode),
              texts.end());
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(ui.Dialog->minimumSize(), QSize(600, 300));
    EXPECT_EQ(ui.Dialog->maximumSize(), QSize(600, 300));
    EXPECT_EQ(ui.CopyToLogo->size(), QSize(200, 200));
    EXPECT_FALSE(ui.CopyToLogo->image().isNull());
    ui.CloseButton->click();
    // click() ends the dialog although it was never shown. The result 2 is neither
    // QDialog::Rejected (0) nor QDialog::Accepted (1), so a caller can tell this button apart.
    EXPECT_EQ(ui.Dialog->result(), 2);
    EXPECT_TRUE(opened_.empty());
}

// Help and the logo act on the left button's release, wherever the pointer is then; a press,
// another button or the keyboard opens nothing.
TEST_F(AboutDialog, LeftReleaseOpensTheAddress) {
    AboutUI ui = Open("ZH", "ZH");
    ui.Dialog->show();
    struct Case {
        const char* what;
        QWidget* widget;
        QEvent::Type type;
        Qt::MouseButton button;
        QPoint where;
        std::vector<std::string> opened;
    };
    const QPoint inside(5, 5);
    // The negative x lies left of the widget, as when the pointer is dragged off before the
    // release.
    const QPoint outside(-50, 400);
    const std::vector<Case> cases{
        {"help press", ui.HelpButton, QEvent::MouseButtonPress, Qt::LeftButton, inside, {}},
        {"help release",
         ui.HelpButton,
         QEvent::MouseButtonRelease,
         Qt::LeftButton,
         inside,
         {HelpURL}},
        {"help release elsewhere",
         ui.HelpButton,
         QEvent::MouseButtonRelease,
         Qt::LeftButton,
         outside,
         {HelpURL}},
        {"help right", ui.HelpButton, QEvent::MouseButtonRelease, Qt::RightButton, inside, {}},
        {"help middle", ui.HelpButton, QEvent::MouseButtonRelease, Qt::MiddleButton, inside, {}},
        {"logo press", ui.CopyToLogo, QEvent::MouseButtonPress, Qt::LeftButton, inside, {}},
        {"logo release",
         ui.CopyToLogo,
         QEvent::MouseButtonRelease,
         Qt::LeftButton,
         inside,
         {CopyToURL}},
        {"logo right", ui.CopyToLogo, QEvent::MouseButtonRelease, Qt::RightButton, inside, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row is compared with its own openings only, so those of the row before must go.
        opened_.clear();
        // Qt's buttons() describes the state after the event: a press includes its own button, a
        // release no longer does.
        const Qt::MouseButtons held = c.type == QEvent::MouseButtonPress ? c.button : Qt::NoButton;
        QMouseEvent event(c.type, c.where, c.widget->mapToGlobal(c.where), c.button, held,
                          Qt::NoModifier);
        // sendEvent delivers straight to the widget without searching for what lies under the
        // pointer, so the outside point still reaches HelpButton.
        QApplication::sendEvent(c.widget, &event);
        EXPECT_EQ(opened_, c.opened);
    }

    opened_.clear();
    // Space on a focused push button emits clicked, so an empty list afterwards shows that Help
    // does not open its address from that signal.
    ui.HelpButton->setFocus();
    QTest::keyClick(ui.HelpButton, Qt::Key_Space);
    QTest::keyClick(ui.HelpButton, Qt::Key_Return);
    QTest::keyClick(ui.HelpButton, Qt::Key_Enter);
    EXPECT_TRUE(opened_.empty());
}

// Tab reaches the two links, then Help and Close, in the layout's order.
TEST_F(AboutDialog, KeyboardFollowsTheLayout) {
    AboutUI ui = Open("ZH", "ZH");
    ExpectTabOrder(ui.Dialog, {{ui.CopyFromLabel, "CopyFromLabel"},
                               {ui.CopyToLabel, "CopyToLabel"},
                               {ui.HelpButton, "HelpButton"},
                               {ui.CloseButton, "CloseButton"}});
}

TEST_F(AboutDialog, LinksOpenTheirTargets) {
    AboutUI ui = Open("ZH", "ZH");
    EXPECT_EQ(Link(ui.CopyFromLabel), CopyFromURL);
    EXPECT_EQ(Link(ui.CopyToLabel), CopyToURL);
    emit ui.CopyFromLabel->linkActivated(QString::fromStdString(Link(ui.CopyFromLabel)));
    emit ui.CopyToLabel->linkActivated(QString::fromStdString(Link(ui.CopyToLabel)));
    EXPECT_EQ(opened_, (std::vector<std::string>{CopyFromURL, CopyToURL}));
}

#ifndef _WIN32
// The system's own opener: a stand-in "xdg-open" on PATH records its arguments, so the address
// must arrive as one argument, untouched by any shell. Where it opens nothing, the operator is
// told in a box owned by the dialog that names the address.
class SystemOpener : public testing::Test {
  protected:
    void SetUp() override { SetWebOpener(nullptr); }

    struct Outcome {
        std::string out;  // what went to standard output
        bool boxed = false;
        QWidget* owner = nullptr;
        std::string title, text;
    };
    static Outcome Run(const std::string& url) {
        Outcome outcome;
        NextModal<QMessageBox> box([&outcome](QMessageBox* shown) {
            outcome.boxed = true;
            outcome.owner = shown->parentWidget();
            outcome.title = shown->windowTitle().toStdString();
            outcome.text = shown->text().toStdString();
            shown->accept();
        });
        testing::internal::CaptureStdout();
        OpenBrowserWeb(url);
        outcome.out = testing::internal::GetCapturedStdout();
        return outcome;
    }

    StandInOpener opener_;
};

TEST_F(SystemOpener, AddressIsOneArgumentAndFailuresAreLoggedAndShown) {
    const std::string url = "https://example.org/a b?x=1&y=\"q\";echo $HOME `id`";
    const AboutUI ui = Show_About(nullptr, "D:\\data", "D:\\tools", "CN", "KT705U", "0");
    opener_.Install(0);
    const Outcome opened = Run(url);
    EXPECT_EQ(opened.out, "");
    EXPECT_FALSE(opened.boxed);
    std::string args;
    ASSERT_TRUE(vantrel::ReadWholeFile(opener_.Record(), args));
    EXPECT_EQ(args, "1\n" + url + "\n");

    struct Case {
        const char* what;
        bool installed;
        const char* logged;  // what follows "run cmd fail, " ("" for any error text)
    };
    const Case cases[] = {
        {"no program for the address", true, "exit status 3"},
        {"no opener at all", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.installed) {
            opener_.Install(3);
        } else {
            opener_.Remove();
        }
        const Outcome failed = Run(url);
        const size_t at = failed.out.find(std::string("run cmd fail, ") + c.logged);
        ASSERT_NE(at, std::string::npos) << failed.out;
        // The error text follows: why it failed.
        EXPECT_NE(failed.out.find_first_not_of('\n', at + 14), std::string::npos) << failed.out;
        ASSERT_TRUE(failed.boxed);
        EXPECT_EQ(failed.owner, ui.Dialog);
        EXPECT_EQ(failed.title, L_Control_Fail.CN);
        EXPECT_EQ(failed.text, vantrel::Format(std::string(L_Message_OpenWebFail.CN), url));
    }
    delete ui.Dialog;
}
#endif

}  // namespace

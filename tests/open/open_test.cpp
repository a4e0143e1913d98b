// The open-project browser in offscreen Qt on a small data root: listing, current-row handlers,
// preview, the open-folder button and the three ways the dialog ends.
#include "open.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

#include "box.h"
#include "files.h"
#include "img.h"
#include "lang.h"
#include "launch.h"
#include "log.h"
#include "master/focus_chain.h"
#include "person.h"
#include "support/next_modal.h"
#include "support/stand_in_opener.h"

namespace {

std::string Join(const std::string& a, const std::string& b) { return vantrel::JoinPath(a, b); }

// ASSERT in a helper leaves only the helper: the failure is recorded, but the calling test runs
// on. mkpath also creates missing parents and accepts a folder that already exists.
void MakeFolder(const std::string& path) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
}

// Writes a person file with every field filled. Name and parents both depend on the argument, so a
// test can tell from the preview which file was read. Only the exact name "Person.dat" gets the
// dat form; any other name, "Person.json.bak" included, is written as JSON.
void PutPerson(const std::string& folder, const std::string& file, const std::string& name) {
    Person p;
    p.Name = name;
    p.Sex = "\xE5\xA5\xB3";
    p.Parents = "parent of " + name;
    p.Birthday = "2011/02/03";
    p.Phone = "02-1234";
    p.Area = "area";
    p.Address = "street";
    p.Note = "note";
    p.Sdate = "2024/05/06";
    const std::string path = Join(folder, file);
    ASSERT_TRUE(file == "Person.dat" ? SaveDatFromPerson(p, path) : SaveJsonFromPerson(p, path));
}

// Gives the names in the order of the model's items, so a comparison checks the sorting as well as
// the content.
std::vector<std::string> Names(const FileInfoModel* model) {
    std::vector<std::string> names;
    for (const FileInfo& info : model->Items()) names.push_back(info.Name);
    return names;
}

// What a message box showed; it is answered at once so the test goes on.
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Stays 0 when no box came up, which empty texts alone would not show.
    int count = 0;
};

// Has to be called before the click that opens the box, because that click returns only once the
// box is closed. The timer fires inside the box's own event loop. The argument is held by
// reference and must live until then.
void AnswerNextBox(SeenBox& seen) {
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No modal window, or one that is not a message box, is left alone, and the count stays as
        // it was.
        if (box == nullptr) return;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        ++seen.count;
        // Comes last, since it closes the box whose title, text and icon are read above.
        box->button(QMessageBox::Ok)->click();
    });
}

// Looks up the ZH column, matching the language that SetUp puts into config_value.
QString Text(const TextTable& table) { return QString::fromStdString(Lang(table, "ZH")); }

// The data root: sub-folders of every kind, files beside them, and person files of every case.
class Browser : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString();
        JPGFile2MatTempFile = Join(root_, "JPGFile2Mat.jpg.tmp");
        Mat2FileJPGTempFile = Join(root_, "Mat2FileJPG.jpg.tmp");
        MakeFolder(Join(root_, "Beta"));
        PutPerson(Join(root_, "Beta"), "Person.dat", "Bdat");
        PutPerson(Join(root_, "Beta"), "Person.json", "Bjson");
        PutPerson(Join(root_, "Beta"), "person.json", "lower");
        PutPerson(Join(root_, "Beta"), "Person.json.bak", "bak");
        QImage photo(20, 10, QImage::Format_RGB32);
        photo.fill(Qt::red);
        ASSERT_TRUE(
            photo.save(QString::fromStdString(Join(root_, "Beta/PhotoCapture.jpg")), "JPG"));
        MakeFolder(Join(root_, "alpha"));
        PutPerson(Join(root_, "alpha"), "Person.json", "");
        MakeFolder(Join(root_, "Gamma"));
        PutPerson(Join(root_, "Gamma"), "Person.json", "Gjson");
        MakeFolder(Join(root_, "Zed"));
        ASSERT_TRUE(vantrel::ReplaceFile(Join(root_, "Zed/notes.txt"), "x"));
        MakeFolder(Join(root_, "Person.dat"));  // a folder by that name is no person file
        MakeFolder(Join(root_, "Zed/Person.dat"));
        MakeFolder(Join(root_, ".hidden"));
        // A first Save builds its folder under such a name; one of another form is anyone's.
        MakeFolder(Join(root_, ".unfinished-AbCd1234"));
        MakeFolder(Join(root_, ".unfinished-AbCd123"));
        MakeFolder(Join(root_, "_under"));
        ASSERT_TRUE(vantrel::ReplaceFile(Join(root_, "Aroot.txt"), "x"));
        config_value.Path = root_;
        config_value.Language = "ZH";
    }
    void TearDown() override {
        vantrel::SetProgramStarter(nullptr);
        delete ui_.Dialog;
    }
    void Build() {
        Config config;
        ui_ = Show_Open(nullptr, config, file_);
    }
    void ChooseFolder(const std::string& name) {
        const auto names = Names(ui_.FolderModel);
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name;
        ui_.FolderView->setCurrentIndex(ui_.FolderModel->index(int(at - names.begin()), 0));
    }
    std::string FullPath() const { return ui_.FullPath->text().toStdString(); }
    // A new project folder holding `person` as Person.json, chosen in a new browser (shown on the
    // screen when `shown`, so its layout has its real sizes).
    void Preview(const std::string& name, const Person& person, bool shown = false) {
        MakeFolder(Join(root_, name));
        ASSERT_TRUE(SaveJsonFromPerson(person, Join(Join(root_, name), "Person.json")));
        Build();
        if (shown) {
            ui_.Dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(ui_.Dialog));
        }
        ChooseFolder(name);
    }

    QTemporaryDir dir_;
    std::string root_;
    OpenFile file_;
    OpenUI ui_;
};

}  // namespace

TEST_F(Browser, StartsWithFoldersInByteOrderAndNothingChosen) {
    Build();
    EXPECT_EQ(Names(ui_.FolderModel),
              (std::vector<std::string>{".hidden", ".unfinished-AbCd123", "Beta", "Gamma",
                                        "Person.dat", "Zed", "_under", "alpha"}));
    EXPECT_FALSE(ui_.FolderView->currentIndex().isValid());
    EXPECT_EQ(ui_.FileModel->rowCount(), 0);
    EXPECT_FALSE(ui_.OpenDirButton->isEnabled());
    EXPECT_TRUE(ui_.OpenButton->isEnabled());
    EXPECT_TRUE(ui_.PreviewBox->isHidden());
    EXPECT_EQ(FullPath(), "");
    EXPECT_EQ(ui_.Dialog->windowTitle(), Text(L_Dialog_Open));
    EXPECT_EQ(ui_.OpenButton->text(), Text(L_Button_Open));
    EXPECT_EQ(ui_.CancelButton->text(), Text(L_Button_Close));
    EXPECT_EQ(ui_.OpenDirButton->text(), Text(L_Button_OpenDir));
    EXPECT_EQ(ui_.NoteLabel->text(), Text(L_Label_Note));
    EXPECT_EQ(ui_.PreviewBox->title(), QStringLiteral("預覽"));
    EXPECT_EQ(ui_.FolderModel->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(ui_.Dialog->width(), 740);
    EXPECT_EQ(ui_.Dialog->minimumSize(), ui_.Dialog->maximumSize());
    EXPECT_EQ(ui_.OpenButton->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(ui_.FolderModel->Image(2), Join(root_, "Beta"));
    EXPECT_FALSE(ui_.FolderModel->data(ui_.FolderModel->index(2, 0), Qt::DecorationRole).isNull());

    // Being shown and taking the keyboard focus chooses no folder on its own.
    ui_.Dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ui_.Dialog));
    ui_.FolderView->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ui_.FolderView->currentIndex().isValid());
    EXPECT_FALSE(ui_.OpenDirButton->isEnabled());
}

TEST_F(Browser, ChoosingAFolderListsPersonFilesAndPreviewsTheFirst) {
    Build();
    ChooseFolder("Beta");
    // Four person-like files lie in Beta, and the two exact names remain.
    EXPECT_EQ(Names(ui_.FileModel), (std::vector<std::string>{"Person.dat", "Person.json"}));
    EXPECT_EQ(ui_.FileView->currentIndex().row(), 0);
    EXPECT_EQ(FullPath(), Join(Join(root_, "Beta"), "Person.dat"));
    EXPECT_TRUE(ui_.OpenDirButton->isEnabled());
    EXPECT_FALSE(ui_.PreviewBox->isHidden());
    // "Bdat" was written to Person.dat alone, so the preview was read from the first row's file.
    EXPECT_EQ(ui_.NameInput->text(), "Bdat");
    EXPECT_EQ(ui_.ParentsInput->text(), "parent of Bdat");
    EXPECT_EQ(ui_.SexInput->text(), QStringLiteral("女"));
    EXPECT_EQ(ui_.BirthdayInput->text(), "2011/02/03");
    EXPECT_EQ(ui_.PhoneInput->text(), "02-1234");
    EXPECT_EQ(ui_.AreaInput->text(), "area");
    EXPECT_EQ(ui_.AddressInput->text(), "street");
    EXPECT_EQ(ui_.NoteInput->text(), "note");
    EXPECT_EQ(ui_.SdateInput->text(), "2024/05/06");
    EXPECT_EQ(ui_.MainPicture->image().size(), QSize(20, 10));  // the portrait

    ui_.FileView->setCurrentIndex(ui_.FileModel->index(1, 0));
    EXPECT_EQ(FullPath(), Join(Join(root_, "Beta"), "Person.json"));
    EXPECT_EQ(ui_.NameInput->text(), "Bjson");

    // Without a portrait the placeholder shows.
    ChooseFolder("Gamma");
    EXPECT_EQ(ui_.NameInput->text(), "Gjson");
    const QImage placeholder(QString::fromStdString(FilePathFromBox("icons", "camera.png")));
    // Two null images compare equal, so a missing icon file would let the comparison below pass
    // without showing anything.
    ASSERT_FALSE(placeholder.isNull());
    // Brought to the format of the shown picture first, so that the pixels are compared and not
    // the way they are stored.
    EXPECT_EQ(ui_.MainPicture->image(),
              placeholder.convertToFormat(ui_.MainPicture->image().format()));
}

// What the operator typed is shown as typed, also where it looks like markup.
TEST_F(Browser, PreviewShowsMarkupAsTyped) {
    Person p;
    p.Name = "<b>x</b>&amp;";
    p.Note = "<i>note</i> &lt;";
    p.Address = "<a href=\"x\">street</a>";
    Preview("Markup", p);
    ASSERT_FALSE(ui_.PreviewBox->isHidden());
    const std::pair<QLabel*, std::string> shown[] = {
        {ui_.NameInput, p.Name}, {ui_.NoteInput, p.Note}, {ui_.AddressInput, p.Address}};
    for (const auto& [label, text] : shown) {
        EXPECT_EQ(label->text().toStdString(), text);
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << text;
    }
    for (QLabel* value : {ui_.SexInput, ui_.ParentsInput, ui_.BirthdayInput, ui_.PhoneInput,
                          ui_.AreaInput, ui_.SdateInput}) {
        EXPECT_EQ(value->textFormat(), Qt::PlainText);
    }
}

// The text a tool tip shows: markup is drawn as markup, as the toolkit's tool tips do.
std::string ShownToolTip(const QString& tip) {
    QTextDocument document;
    if (Qt::mightBeRichText(tip)) {
        document.setHtml(tip);
    } else {
        document.setPlainText(tip);
    }
    return document.toPlainText().toStdString();
}

// What a widget draws itself, without the background behind it.
QImage Drawn(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A value wider than its label is cut with "…" inside the label, which lies inside the preview;
// the tool tip shows the whole value as it stands. A value that fits is shown whole.
TEST_F(Browser, PreviewElidesLongValuesAndShowsThemWhole) {
    Person p;
    p.Name = "歐陽ABCDEFGHIJ测试简体字很长很长很长很长";
    p.Sex = "男";
    p.Phone = "02-1234";
    p.Address = "台北市中正區重慶南路一段一百二十二號三樓之五，中山二路五十巷九弄七號十一樓";
    p.Note = "<font color=red>這是一段很長很長很長的備註文字，應該被截斷並加上省略號</font>";
    Preview("Long", p, true);
    ASSERT_FALSE(ui_.PreviewBox->isHidden());
    QCoreApplication::processEvents();
    struct Case {
        QLabel* label;
        std::string value;
        bool cut;
    };
    const Case cases[] = {
        {ui_.NameInput, p.Name, true},    {ui_.AddressInput, p.Address, true},
        {ui_.NoteInput, p.Note, true},    {ui_.SexInput, p.Sex, false},
        {ui_.PhoneInput, p.Phone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        QLabel* label = c.label;
        // Inside the preview, not running on under its edge.
        EXPECT_LE(label->mapTo(ui_.PreviewBox, QPoint(label->width(), 0)).x(),
                  ui_.PreviewBox->contentsRect().right() + 1);
        const auto* value = dynamic_cast<const PreviewValue*>(label);
        ASSERT_NE(value, nullptr);
        const QString shown = value->shownText();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        if (c.cut) {
            EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
            EXPECT_GT(shown.size(), 1);
            EXPECT_TRUE(QString::fromStdString(c.value).startsWith(shown.chopped(1)))
                << shown.toStdString();
        } else {
            EXPECT_EQ(shown.toStdString(), c.value);
        }
        // What it draws is that text, as a label holding just it would draw it.
        QLabel plain(shown);
        plain.setTextFormat(Qt::PlainText);
        plain.setFont(label->font());
        plain.setPalette(label->palette());
        plain.setAlignment(label->alignment());
        plain.resize(label->size());
        EXPECT_EQ(Drawn(label), Drawn(&plain));
        EXPECT_EQ(label->text().toStdString(), c.value);
        EXPECT_EQ(ShownToolTip(label->toolTip()), c.value);
    }
}

// Tab follows the layout: the two tables, the path with its button, then Open and Cancel; the
// browser opens on the folder table.
TEST_F(Browser, KeyboardFollowsTheLayout) {
    Build();
    // OpenDirButton is still disabled here but is listed, because the chain holds disabled widgets
    // in their place.
    ExpectFormKeyboard(ui_.Dialog, {{ui_.FolderView, "FolderView"},
                                    {ui_.FileView, "FileView"},
                                    {ui_.FullPath, "FullPath"},
                                    {ui_.OpenDirButton, "OpenDirButton"},
                                    {ui_.OpenButton, "OpenButton"},
                                    {ui_.CancelButton, "CancelButton"}});
}

TEST_F(Browser, FolderWithoutNamedPersonShowsPathButNoPreview) {
    Build();
    // Beta comes first so that a preview is showing. The next choice then has to hide it, not just
    // leave it hidden.
    ChooseFolder("Beta");
    ChooseFolder("alpha");
    EXPECT_EQ(FullPath(), Join(Join(root_, "alpha"), "Person.json"));
    EXPECT_TRUE(ui_.PreviewBox->isHidden());

    // exec blocks until the dialog ends, so the click is queued beforehand and runs inside its
    // event loop. Open ends the dialog with 1 and hands over the path, even for a person without a
    // name.
    QTimer::singleShot(0, [this] { ui_.OpenButton->click(); });
    EXPECT_EQ(ui_.Dialog->exec(), 1);
    EXPECT_EQ(file_.Path, Join(Join(root_, "alpha"), "Person.json"));
}

TEST_F(Browser, FolderWithoutPersonFilesClearsPathAndPreviewAndOpenWarns) {
    Build();
    ChooseFolder("Beta");
    ASSERT_FALSE(ui_.PreviewBox->isHidden());
    ChooseFolder("Zed");
    EXPECT_EQ(ui_.FileModel->rowCount(), 0);
    EXPECT_EQ(FullPath(), "");
    EXPECT_TRUE(ui_.PreviewBox->isHidden());
    // The button depends on the chosen folder, not on its files, so it stays usable for a folder
    // without person files.
    EXPECT_TRUE(ui_.OpenDirButton->isEnabled());

    // The dialog must be on screen for the later isVisible check to mean that the warning left it
    // open.
    ui_.Dialog->show();
    SeenBox seen;
    AnswerNextBox(seen);
    ui_.OpenButton->click();
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.title, Text(L_Control_Fail));
    EXPECT_EQ(seen.text, Text(L_Message_InvaildSelect));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_TRUE(ui_.Dialog->isVisible());  // stays open
    EXPECT_EQ(file_.Path, "");
}

TEST_F(Browser, MissingOrEmptyDataRootListsNothingAndOpenWarns) {
    // In turn: a folder that does not exist, a file in place of a folder, an empty folder and an
    // empty path.
    for (const std::string& root : {Join(root_, "missing"), Join(root_, "Zed/notes.txt"),
                                    Join(root_, "_under"), std::string()}) {
        SCOPED_TRACE(root);
        config_value.Path = root;
        Build();
        EXPECT_EQ(ui_.FolderModel->rowCount(), 0);
        EXPECT_FALSE(ui_.OpenDirButton->isEnabled());
        SeenBox seen;
        AnswerNextBox(seen);
        ui_.OpenButton->click();
        EXPECT_EQ(seen.count, 1);
        delete ui_.Dialog;
        // Keeps TearDown from deleting the last dialog a second time.
        ui_.Dialog = nullptr;
    }
}

// The list starts ascending, so the first click has to turn it round for the operator to see any
// effect.
TEST_F(Browser, HeaderClickSortsDescendingFirstThenAlternates) {
    Build();
    ChooseFolder("Gamma");
    const std::vector<std::string> ascending = Names(ui_.FolderModel);
    std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    QHeaderView* header = ui_.FolderView->horizontalHeader();
    const std::vector<std::string>* expected[] = {&descending, &ascending, &descending};
    for (const auto* order : expected) {
        // Clicks five pixels inside the column's left edge at half height, clear of the right
        // border that would resize the column.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionPosition(0) + 5, header->height() / 2));
        EXPECT_EQ(Names(ui_.FolderModel), *order);
        // The current row still names the same folder, in the table and in the items.
        const int row = ui_.FolderView->currentIndex().row();
        // The current row has to move with its folder: among seven rows Gamma is row 2 ascending
        // and row 4 descending. The items and the table data are both checked, so neither may be
        // left in the old order.
        EXPECT_EQ(ui_.FolderModel->Items()[size_t(row)].Name, "Gamma");
        EXPECT_EQ(ui_.FolderModel->data(ui_.FolderModel->index(row, 0)).toString(), "Gamma");
    }
    // A file chosen after the sort is looked up in the folder still current.
    ui_.FileView->setCurrentIndex(ui_.FileModel->index(0, 0));
    // After three clicks the list is descending and row 2 is Zed. A handler that had kept Gamma's
    // old row number would build the path from the wrong folder.
    EXPECT_EQ(FullPath(), Join(Join(root_, "Gamma"), "Person.json"));
}

TEST_F(Browser, FullPathIsNormalisedWithTheNativeSeparator) {
    // The doubled slash, the "." and the pair "Zed/.." all have to drop out, leaving the root
    // itself.
    config_value.Path = root_ + "//./Zed/../";
    Build();
    ChooseFolder("Beta");
    EXPECT_EQ(FullPath(),
              root_ + vantrel::kSeparator + "Beta" + vantrel::kSeparator + "Person.dat");
    // "c" and the ".." that follows cancel each other, so a, b and d remain.
    EXPECT_EQ(OpenJoinPath("a//b/", "./c", "../d"),
              std::string("a") + vantrel::kSeparator + "b" + vantrel::kSeparator + "d");
}

TEST_F(Browser, OpenDirStartsTheFileManagerWithTheFolderAsOneArgument) {
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    bool fail = false;
    vantrel::SetProgramStarter(
        [&](const std::string& program, const std::vector<std::string>& args, std::string& error) {
            started.emplace_back(program, args);
            if (fail) error = "no such program";
            return !fail;
        });
    MakeFolder(Join(root_, "two words; rm -rf x"));
    Build();
    ui_.OpenDirButton->click();  // disabled: nothing starts
    EXPECT_TRUE(started.empty());

    ChooseFolder("two words; rm -rf x");
    ui_.OpenDirButton->click();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, vantrel::FileManagerProgram());
    EXPECT_EQ(started[0].second, (std::vector<std::string>{Join(root_, "two words; rm -rf x")}));

    // A folder the file manager cannot be started on: logged, and named in a box.
    fail = true;
    SeenBox seen;
    AnswerNextBox(seen);
    testing::internal::CaptureStderr();
    ui_.OpenDirButton->click();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(" run cmd fail, no such program\n"), std::string::npos) << log;
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.title, Text(L_Control_Fail));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.text.toStdString(), vantrel::Format(std::string(L_Message_OpenDirFail.ZH),
                                                       Join(root_, "two words; rm -rf x")));
}

#ifndef _WIN32
// The system's opener itself: missing, or started and finding no program for the folder, which it
// says only by its exit status after the click has returned. Either way a box owned by the
// browser names the folder.
TEST_F(Browser, OpenDirNamesTheFolderNoProgramOpened) {
    StandInOpener opener;
    Build();
    ChooseFolder("Beta");
    struct Case {
        const char* what;
        bool installed;
    };
    for (const Case c : {Case{"no opener", false}, Case{"no program for the folder", true}}) {
        SCOPED_TRACE(c.what);
        if (c.installed) {
            opener.Install(3);
        } else {
            opener.Remove();
        }
        std::string text;
        QWidget* owner = nullptr;
        NextModal<QMessageBox> box([&](QMessageBox* shown) {
            text = shown->text().toStdString();
            owner = shown->parentWidget();
            shown->accept();
        });
        testing::internal::CaptureStderr();
        ui_.OpenDirButton->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return box.ran(); }, 10000));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(" run cmd fail, "), std::string::npos) << log;
        EXPECT_EQ(text,
                  vantrel::Format(std::string(L_Message_OpenDirFail.ZH), Join(root_, "Beta")));
        EXPECT_EQ(owner, ui_.Dialog);
        if (c.installed) {
            std::string args;
            ASSERT_TRUE(vantrel::ReadWholeFile(opener.Record(), args));
            EXPECT_EQ(args, "1\n" + Join(root_, "Beta") + "\n");
        }
    }
}
#endif

// A program that cannot start fails at once; one that starts and then fails is told later, from
// the event loop, with the reason.
TEST(StartProgram, ReportsAProgramThatCannotStartOrFailsLater) {
    std::string error;
    bool told = false;
    const auto tell = [&told](const std::string&) { told = true; };
    EXPECT_FALSE(vantrel::StartProgram("/nonexistent/program", {"a"}, error, tell));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_TRUE(vantrel::StartProgram("true", {"; false"}, error)) << error;

    struct Case {
        const char* script;
        std::string reason;  // "" for any text
    };
    const Case cases[] = {{"exit 4", "exit status 4"}, {"kill -9 $$", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string reason;
        bool reported = false;
        ASSERT_TRUE(vantrel::StartProgram("/bin/sh", {"-c", c.script}, error,
                                          [&](const std::string& why) {
                                              reason = why;
                                              reported = true;
                                          }))
            << error;
        // Not from inside the click: the program has not ended yet.
        EXPECT_FALSE(reported);
        EXPECT_TRUE(QTest::qWaitFor([&] { return reported; }, 10000));
        EXPECT_FALSE(reason.empty());
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason);
        }
    }
    EXPECT_FALSE(told);
}

TEST_F(Browser, CancelCloseBoxAndKeysLeaveThePathAlone) {
    Build();
    ChooseFolder("Beta");
    // Cancel ends the dialog with 2, which keeps it apart from Open with 1 and the close box with
    // 0. Only Open fills in the path.
    QTimer::singleShot(0, [this] { ui_.CancelButton->click(); });
    EXPECT_EQ(ui_.Dialog->exec(), 2);
    EXPECT_EQ(file_.Path, "");

    QTimer::singleShot(0, [this] {
        // Enter and Esc do not end it; the close box does, with 0.
        QTest::keyClick(ui_.Dialog, Qt::Key_Escape);
        QTest::keyClick(ui_.Dialog, Qt::Key_Return);
        EXPECT_TRUE(ui_.Dialog->isVisible());
        ui_.Dialog->close();
    });
    EXPECT_EQ(ui_.Dialog->exec(), 0);
    EXPECT_EQ(file_.Path, "");
}

// The program has its own main because a QApplication must exist before the first widget, and the
// environment must be set before that. home lives until the tests have run, so the folder is there
// throughout.
int main(int argc, char** argv) {
    // The build lists the cases by running this program, outside ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application-data folder goes to a folder of the test's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    // These three are cleared so that HOME, set just above, decides where the application-data
    // folder lies.
    qunsetenv("HOMEDRIVE");
    qunsetenv("HOMEPATH");
    qunsetenv("USERPROFILE");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

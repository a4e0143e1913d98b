// The main window after start-up: its bounds, its inputs, its texts in both languages, its
// no-project state, and what start-up leaves in a fresh profile.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLayout>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "build_info.h"
#include "lang.h"
#include "master/focus_chain.h"
#include "master/station_fixture.h"
#include "mouse.h"
#include "user.h"

namespace {

using MasterWindow = StationTest;

// Names in one folder, not its sub-folders, hidden ones included so that a stray dot file would
// show. Sorting by QDir::Name is case-sensitive, which is why Temp stands before config in the
// expected lists. A folder that does not exist gives an empty list too, so its presence has to be
// read from its parent's listing.
QStringList Entries(const std::string& folder) {
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Opened without QIODevice::Text, so CR LF pairs reach the comparison as written. The marker keeps
// a file that cannot be opened apart from an empty one.
QByteArray FileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Equal minimum and maximum mean that the operator cannot resize the window. The width is held to
// a number, while the height is only held to be fixed, whatever its value.
TEST_F(MasterWindow, FixedWidthRowsAndBounds) {
    const MasterUI& ui = master_ui;
    EXPECT_EQ(ui.Dialog->minimumWidth(), 640);
    EXPECT_EQ(ui.Dialog->maximumWidth(), 640);
    EXPECT_EQ(ui.Dialog->width(), 640);
    EXPECT_EQ(ui.Dialog->minimumHeight(), ui.Dialog->maximumHeight());
    EXPECT_EQ(ui.Dialog->parent(), nullptr);

    // The row of commands is reached as the parent of one of its buttons. Seven buttons of at most
    // 40 take 280 of its 320, which leaves 40 for gaps and margins.
    QWidget* commands = ui.NewButton->parentWidget();
    EXPECT_EQ(commands->minimumSize(), QSize(320, 30));
    EXPECT_EQ(commands->maximumSize(), QSize(320, 30));
    QPushButton* order[] = {ui.NewButton,    ui.OpenButton, ui.SaveButton, ui.CloseButton,
                            ui.ConfigButton, ui.UserButton, ui.AboutButton};
    // indexOf counts the layout's items, so a spacer or another widget between two buttons would
    // shift the numbers and fail here; a button outside this layout gives -1.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(commands->layout()->indexOf(order[i]), i);
        EXPECT_EQ(order[i]->maximumWidth(), 40);
        EXPECT_EQ(order[i]->minimumHeight(), 30);
    }
    EXPECT_EQ(ui.StatusLabel->parentWidget()->maximumHeight(), 30);
    EXPECT_EQ(ui.StatusLabel->alignment(), Qt::AlignCenter);

    EXPECT_EQ(ui.ProfileBox->maximumHeight(), 190);
    EXPECT_EQ(ui.ProfileBox->minimumHeight(), 190);
    EXPECT_EQ(ui.FingerPrintBox->maximumHeight(), 370);
    EXPECT_EQ(ui.FingerPrintBox->minimumHeight(), 370);
    EXPECT_EQ(ui.MainPicture->size(), QSize(158, 158));
    EXPECT_EQ(ui.MainPicture->parentWidget()->size(), QSize(158, 158));
    EXPECT_EQ(ui.MainPicture->background(), QColor(Qt::white));
    EXPECT_FALSE(ui.MainPicture->image().isNull());
    EXPECT_EQ(ui.InputName->maximumWidth(), 170);
    EXPECT_EQ(ui.InputSex->maximumWidth(), 170);
    // The order matters as well as the count: the first entry is the one a new person starts with,
    // as StartsWithoutAProject expects.
    ASSERT_EQ(ui.InputSex->count(), 2);
    EXPECT_EQ(ui.InputSex->itemText(0), "男");
    EXPECT_EQ(ui.InputSex->itemText(1), "女");
    EXPECT_FALSE(ui.InputSex->isEditable());
    // Tested as a flag, since an alignment also carries its vertical part and need not equal
    // AlignRight alone.
    EXPECT_TRUE(ui.NameLabel->alignment() & Qt::AlignRight);

    // One widget with a fixed place. The bounds are relative to the widget's parent, and text is
    // null for a widget that is no push button.
    struct Place {
        QWidget* widget;
        QRect bounds;
        const char* text;
    };
    const Place places[] = {
        {ui.L1Button, {90, 165, 30, 30}, "L1"},       {ui.L2Button, {155, 30, 30, 30}, "L2"},
        {ui.L3Button, {200, 15, 30, 30}, "L3"},       {ui.L4Button, {240, 15, 30, 30}, "L4"},
        {ui.L5Button, {275, 45, 30, 30}, "L5"},       {ui.R1Button, {495, 160, 30, 30}, "R1"},
        {ui.R2Button, {445, 45, 30, 30}, "R2"},       {ui.R3Button, {415, 20, 30, 30}, "R3"},
        {ui.R4Button, {365, 30, 30, 30}, "R4"},       {ui.R5Button, {330, 60, 30, 30}, "R5"},
        {ui.ATDLButton, {220, 170, 50, 30}, "ATD-L"}, {ui.ATDRButton, {380, 170, 50, 30}, "ATD-R"},
        {ui.MLogo, {540, 260, 80, 80}, nullptr},
    };
    // Bounds must hold in the window as shown, after every layout pass.
    ui.Dialog->show();
    // show() leaves layout requests in the event queue; handling them here lets a layout that
    // moves a widget do so before the bounds are read.
    QCoreApplication::processEvents();
    for (const Place& place : places) {
        // geometry() counts from the parent's corner, so the numbers mean the intended place only
        // when the parent is the finger group box.
        EXPECT_EQ(place.widget->parentWidget(), ui.FingerPrintBox);
        EXPECT_EQ(place.widget->geometry(), place.bounds)
            << place.widget->objectName().toStdString();
        // The null text also guards the cast: MLogo has an image and is no QPushButton, so it must
        // not reach the next line.
        if (place.text) {
            EXPECT_EQ(static_cast<QPushButton*>(place.widget)->text(), place.text);
        }
    }
    EXPECT_FALSE(ui.MLogo->image().isNull());
    // Checked a second time because showing the window runs the layouts, which could have widened
    // it.
    EXPECT_EQ(ui.Dialog->width(), 640);
}

// Each input keeps its width and lies whole inside the person group box, whatever the labels'
// widths in either language.
TEST_F(MasterWindow, InputsHoldTheirWidthInsideTheGroupBox) {
    const MasterUI& ui = master_ui;
    // Before the window is shown the layouts have not given the inputs their real sizes.
    ui.Dialog->show();
    for (const char* language : {"ZH", "CN"}) {
        SCOPED_TRACE(language);
        config_value.Language = language;
        // Setting the language alone changes no text on the screen; this call puts the new texts
        // into the labels, and the events handled next let the layout adapt to their widths.
        LangMasterUI(ui);
        QCoreApplication::processEvents();
        // The area within the group box's frame and title, in the box's own coordinates.
        const QRect inside = ui.ProfileBox->contentsRect();
        // mapTo brings an input into the group box's coordinates however deeply it is nested,
        // whereas geometry() would count from its direct parent.
        const auto bounds = [&ui](QWidget* widget) {
            return QRect(widget->mapTo(ui.ProfileBox, QPoint(0, 0)), widget->size());
        };
        for (QWidget* input : std::initializer_list<QWidget*>{
                 ui.InputName, ui.InputSex, ui.InputParents, ui.InputBirthday, ui.InputPhone,
                 ui.InputArea, ui.InputAddress, ui.InputNote, ui.InputSDate}) {
            // contains() on two rectangles needs the whole input inside, so one that runs over the
            // edge by a single pixel fails.
            EXPECT_TRUE(inside.contains(bounds(input)))
                << input->metaObject()->className() << " at " << bounds(input).x() << ","
                << bounds(input).y() << " " << input->width() << " wide, box " << inside.right();
        }
        for (QWidget* input :
             std::initializer_list<QWidget*>{ui.InputName, ui.InputSex, ui.InputParents,
                                             ui.InputBirthday, ui.InputPhone, ui.InputArea}) {
            EXPECT_EQ(input->width(), 170) << input->metaObject()->className();
        }
        // The inputs over three columns end where the right column ends.
        for (QWidget* wide : {ui.InputAddress, ui.InputNote, ui.InputSDate}) {
            // InputName marks the left edge and InputSex the right one. QRect::right() is left +
            // width - 1, so an input at 100 with a width of 170 ends at 269; both sides count
            // alike, and the comparison is exact.
            EXPECT_EQ(bounds(wide).left(), bounds(ui.InputName).left());
            EXPECT_EQ(bounds(wide).right(), bounds(ui.InputSex).right());
        }
        // Labels are shown whole: none is narrower than its text needs.
        for (QLabel* label :
             {ui.NameLabel, ui.SexLabel, ui.ParentsLabel, ui.BirthdayLabel, ui.PhoneLabel,
              ui.AreaLabel, ui.AddressLabel, ui.NoteLabel, ui.SdateLabel}) {
            // sizeHint() follows the label's current text, so this checks the language just set.
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
        EXPECT_TRUE(QRect(QPoint(0, 0), ui.Dialog->size()).contains(ui.ProfileBox->geometry()));
    }
}

// Tab follows the rows: the commands, the person inputs row by row, then the finger and palm
// buttons.
TEST_F(MasterWindow, KeyboardFollowsTheRows) {
    const MasterUI& ui = master_ui;
    // The list holds 28 widgets: 7 commands, 9 inputs and 12 finger and palm buttons. It can be
    // checked without a project because the chain includes disabled widgets. A label or picture
    // that began to take Tab would appear under its class name and fail the comparison.
    ExpectTabOrder(ui.Dialog,
                   {{ui.NewButton, "NewButton"},         {ui.OpenButton, "OpenButton"},
                    {ui.SaveButton, "SaveButton"},       {ui.CloseButton, "CloseButton"},
                    {ui.ConfigButton, "ConfigButton"},   {ui.UserButton, "UserButton"},
                    {ui.AboutButton, "AboutButton"},     {ui.InputName, "InputName"},
                    {ui.InputSex, "InputSex"},           {ui.InputParents, "InputParents"},
                    {ui.InputBirthday, "InputBirthday"}, {ui.InputPhone, "InputPhone"},
                    {ui.InputArea, "InputArea"},         {ui.InputAddress, "InputAddress"},
                    {ui.InputNote, "InputNote"},         {ui.InputSDate, "InputSDate"},
                    {ui.L1Button, "L1Button"},           {ui.L2Button, "L2Button"},
                    {ui.L3Button, "L3Button"},           {ui.L4Button, "L4Button"},
                    {ui.L5Button, "L5Button"},           {ui.R1Button, "R1Button"},
                    {ui.R2Button, "R2Button"},           {ui.R3Button, "R3Button"},
                    {ui.R4Button, "R4Button"},           {ui.R5Button, "R5Button"},
                    {ui.ATDLButton, "ATDLButton"},       {ui.ATDRButton, "ATDRButton"}});
}

TEST_F(MasterWindow, HandCursorsAndNoFontOfItsOwn) {
    const MasterUI& ui = master_ui;
    std::vector<QWidget*> clickable = {ui.NewButton,   ui.OpenButton,   ui.SaveButton,
                                       ui.CloseButton, ui.ConfigButton, ui.UserButton,
                                       ui.AboutButton, ui.MainPicture,  ui.MLogo};
    for (const FingerButton& entry : FingerButtons(ui)) clickable.push_back(entry.button);
    // 7 commands, 2 pictures and the 12 buttons of FingerButtons. Without this count, a button
    // dropped from that list would simply go unchecked in the cursor loop.
    EXPECT_EQ(clickable.size(), 21u);
    for (QWidget* widget : clickable) EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);
    // findChildren goes down through all levels. Qt sets WA_SetFont on a widget that is given a
    // font of its own; without it the widget takes its font from its parent, so one change above
    // reaches it.
    for (QWidget* widget : ui.Dialog->findChildren<QWidget*>()) {
        EXPECT_FALSE(widget->testAttribute(Qt::WA_SetFont)) << widget->metaObject()->className();
    }
}

// The corner is half the screen's size less 330 on both axes: 1920 / 2 - 330 = 630 and 1080 / 2 -
// 330 = 210. It is a plain calculation on a size, so no station is started.
TEST(MasterPlacement, HalfTheScreenLess330) {
    struct Case {
        QSize screen;
        QPoint corner;
    };
    // Nothing is clamped at the screen's edge: 640 x 480 gives 320 - 330 = -10 and 240 - 330 =
    // -90. In the odd case 1025 / 2 is cut to 512, which gives 182, and 601 / 2 to 300, which
    // gives -30.
    const Case cases[] = {
        {{1920, 1080}, {630, 210}},
        {{1366, 768}, {353, 54}},
        {{1025, 601}, {182, -30}},  // halves are cut toward zero
        {{640, 480}, {-10, -90}},
    };
    for (const Case& c : cases) EXPECT_EQ(MasterPosition(c.screen), c.corner);
}

// The program reads no command line: options the toolkit would take for its own change nothing,
// so the station starts and writes its settings as always.
TEST(Program, IgnoresItsCommandLine) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these gone the station has to find its profile through HOME, which the next step points
    // at the temporary folder. If they stayed, it could write into the real profile of whoever
    // runs the test.
    for (const char* name : {"HOMEDRIVE", "HOMEPATH", "USERPROFILE"}) environment.remove(name);
    environment.insert("HOME", home.path());
    // Qt lets a -platform option override this variable. If the station passed its arguments on,
    // it would look for a platform called none-such and end, which is what the test would notice.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess station;
    station.setProcessEnvironment(environment);
    station.start(VANTREL_PROGRAM, {"-platform", "none-such", "-reverse"});
    ASSERT_TRUE(station.waitForStarted());
    const QString written = home.path() + "/AppData/Local/Vantrel/config/user.ini";
    // The wait also ends when the process does, so a station that fails to start is reported at
    // once and not after 20 seconds. For that reason a true result alone does not prove a start,
    // and the final check asks for all three conditions.
    const bool started = QTest::qWaitFor(
        [&] { return QFile::exists(written) || station.state() == QProcess::NotRunning; }, 20000);
    // Read before kill(), after which the state would no longer tell whether the station had
    // stayed up by itself.
    const bool running = station.state() == QProcess::Running;
    station.kill();
    // Waits for the process to be gone before its error output is read and its temporary home is
    // removed.
    station.waitForFinished();
    EXPECT_TRUE(started && running && QFile::exists(written))
        << station.readAllStandardError().toStdString();
}

TEST_F(MasterWindow, PlacedFromThePrimaryScreen) {
    // QScreen::size() is in device-independent units, which equal pixels at a scale factor of 1;
    // the scaled screen has a test of its own.
    QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(master_ui.Dialog->pos(), MasterPosition(screen));
}

TEST_F(MasterWindow, TypingStopsAtEachLimit) {
    const MasterUI& ui = master_ui;
    // Without a project the group box is disabled, and its inputs with it; a disabled widget
    // ignores key presses.
    ui.ProfileBox->setEnabled(true);
    struct Case {
        QLineEdit* input;
        int limit;
    };
    const Case cases[] = {{ui.InputName, 10},  {ui.InputParents, 10}, {ui.InputBirthday, 10},
                          {ui.InputPhone, 15}, {ui.InputArea, 10},    {ui.InputAddress, 50},
                          {ui.InputNote, 50},  {ui.InputSDate, 10}};
    // Longer than the largest limit, 50, so the typing runs into the limit of every input listed:
    // of 60 digits the address keeps 50 and the name 10.
    const QString typed(60, QChar('7'));
    for (const Case& c : cases) {
        // Some inputs start filled. The birthday already holds the ten characters 2022/08/02, so
        // without clearing it would have the expected length before a key was pressed.
        c.input->clear();
        QTest::keyClicks(c.input, typed);
        EXPECT_EQ(c.input->text().size(), c.limit);
    }
}

TEST_F(MasterWindow, TextFromTheProgramIsKeptWhole) {
    QLineEdit* name = master_ui.InputName;
    master_ui.ProfileBox->setEnabled(true);
    // Twelve characters, two over the ten that can be typed into this input.
    SetInputText(name, "ABCDEFGHIJKL");
    EXPECT_EQ(name->text(), "ABCDEFGHIJKL");
    // The operator cannot make it longer, only shorter, and then only back up to the limit.
    name->setFocus();
    // Puts the cursor behind the last character without selecting anything, so that the keys below
    // add to the end and Backspace takes from it.
    name->end(false);
    QTest::keyClicks(name, "M");
    EXPECT_EQ(name->text(), "ABCDEFGHIJKL");
    // Three steps lead from 12 characters to 9, one below the limit, so there is room for exactly
    // one more.
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(name->text(), "ABCDEFGHI");
    // X makes the tenth character; Y and Z are refused. Had the limit stayed at the loaded length
    // of 12, all three would have gone in.
    QTest::keyClicks(name, "XYZ");
    EXPECT_EQ(name->text(), "ABCDEFGHIX");
    // A short text from the program brings the plain limit back.
    SetInputText(name, "AB");
    // Two characters are there, so 8 of the 20 fit, wherever the cursor stands.
    QTest::keyClicks(name, QString(20, QChar('c')));
    EXPECT_EQ(name->text().size(), 10);
}

// A text the program fills in shows from its first character, as an edit control does when it is
// filled, in the main window after a load and in the operator dialog: its end would hide the
// family name or the city.
TEST_F(MasterWindow, LoadedTextsShowTheirStart) {
    const std::string long_text =
        "歐陽ABCDEFGHIJ测试简体字很长很长很长很长很长很长很长很长很长很长";
    Person person;
    person.Path = "20220802X";
    person.Name = person.Parents = person.Birthday = person.Area = person.Phone = long_text;
    // Doubled because these inputs are wider than the others, and the text has to overflow them
    // too.
    person.Address = person.Note = person.Sdate = long_text + long_text;
    // Stored before the operator dialog is built below, so that the dialog has long texts to show.
    ASSERT_TRUE(Save_User_Value(long_text, long_text, long_text + long_text, long_text, "台北"));

    master_ui.ProfileBox->setEnabled(true);
    master_ui.Dialog->show();
    // Takes only the person: it fills the inputs of the global master_ui.
    updatePersonUI(person);
    const UserUI user = Show_User(master_ui.Dialog, cfg_value);
    user.Dialog->show();
    // Lets both windows finish their layout, since the checks below depend on the real widths of
    // the inputs.
    QCoreApplication::processEvents();
    struct Case {
        const char* window;
        std::vector<QLineEdit*> inputs;
    };
    const MasterUI& m = master_ui;
    const Case cases[] = {
        {"main window",
         {m.InputName, m.InputParents, m.InputBirthday, m.InputPhone, m.InputArea, m.InputAddress,
          m.InputNote, m.InputSDate}},
        {"operator dialog", {user.InputName, user.InputPhone, user.InputEmail, user.InputMember}},
    };
    for (const Case& c : cases) {
        for (QLineEdit* input : c.inputs) {
            SCOPED_TRACE(std::string(c.window) + ": " + input->text().toStdString());
            // A precondition: a text that fits shows its start wherever the cursor is, and the
            // checks after it would prove nothing.
            ASSERT_GT(input->fontMetrics().horizontalAdvance(input->text()), input->width());
            EXPECT_EQ(input->cursorPosition(), 0);
            // Drawn from its start: the cursor stands at the left edge, not scrolled past it.
            const QRect cursor = input->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            // In an input 170 wide the cursor has to stand left of 42. After a fill that leaves
            // the cursor behind an overflowing text, it would stand near the right edge.
            EXPECT_LT(cursor.left(), input->width() / 4);
        }
    }
    delete user.Dialog;
}

TEST_F(MasterWindow, TextsFollowTheLanguage) {
    const MasterUI& ui = master_ui;
    // The part of the title that does not depend on the language.
    const std::string title_end = std::string(" Ver.") + VersionCode;
    EXPECT_EQ(ui.Dialog->windowTitle().toStdString(), "Quessa Vantrel" + title_end);
    EXPECT_EQ(ui.SaveButton->text(), "儲存");
    EXPECT_EQ(ui.ParentsLabel->text(), "家長:");
    EXPECT_EQ(ui.FingerPrintBox->title(), "皮紋資訊");
    // Kept to show further down that a change of language leaves the status line alone.
    const QString status = ui.StatusLabel->text();

    config_value.Language = "CN";
    LangMasterUI(ui);
    // The shown text is copied when the table is built, so the table has to come after
    // LangMasterUI or it would hold the former language.
    struct Case {
        QString shown;
        const char* cn;
    };
    const Case cases[] = {
        {ui.NewButton->text(), "创建"},           {ui.OpenButton->text(), "开启"},
        {ui.SaveButton->text(), "保存"},          {ui.CloseButton->text(), "关闭"},
        {ui.ConfigButton->text(), "设置"},        {ui.UserButton->text(), "用戶"},
        {ui.AboutButton->text(), "关于"},         {ui.ProfileBox->title(), "个人信息"},
        {ui.FingerPrintBox->title(), "指纹信息"}, {ui.NameLabel->text(), "姓名:"},
        {ui.SexLabel->text(), "性別:"},           {ui.BirthdayLabel->text(), "生日:"},
        {ui.ParentsLabel->text(), "家长:"},       {ui.PhoneLabel->text(), "电话:"},
        {ui.AreaLabel->text(), "区域:"},          {ui.AddressLabel->text(), "地址:"},
        {ui.NoteLabel->text(), "备註:"},          {ui.SdateLabel->text(), "评量时间:"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shown.toStdString(), c.cn);
    // The status line and the finger buttons are not the language function's.
    EXPECT_EQ(ui.StatusLabel->text(), status);
    EXPECT_EQ(ui.L4Button->text(), "L4");

    // Language codes are matched with their case, so "zh" is neither ZH nor CN. An unknown code
    // gives empty texts and no fallback language, which leaves only the version part of the title.
    config_value.Language = "zh";
    LangMasterUI(ui);
    EXPECT_EQ(ui.Dialog->windowTitle().toStdString(), title_end);
    EXPECT_EQ(ui.NewButton->text(), "");
    EXPECT_EQ(ui.ProfileBox->title(), "");
}

TEST_F(MasterWindow, StartsWithoutAProject) {
    const MasterUI& ui = master_ui;
    // An empty user_path is what stands for having no project open.
    EXPECT_EQ(user_path, "");
    EXPECT_EQ(ui.StatusLabel->text(), "尚未建立或開啟");
    // Disabling a group box disables what lies in it, so the inputs and finger buttons are not
    // checked one by one.
    EXPECT_FALSE(ui.ProfileBox->isEnabled());
    EXPECT_FALSE(ui.FingerPrintBox->isEnabled());
    EXPECT_TRUE(ui.NewButton->isEnabled());
    EXPECT_TRUE(ui.OpenButton->isEnabled());
    EXPECT_FALSE(ui.SaveButton->isEnabled());
    EXPECT_FALSE(ui.CloseButton->isEnabled());
    for (QPushButton* always : {ui.ConfigButton, ui.UserButton, ui.AboutButton}) {
        EXPECT_TRUE(always->isEnabled());
    }
    // The inputs show a new person: today's dates, the first sex, the operator's area.
    EXPECT_EQ(ui.InputBirthday->text(), "2022/08/02");
    EXPECT_EQ(ui.InputSDate->text(), "2022/08/02");
    EXPECT_EQ(ui.InputSex->currentText(), "男");
    EXPECT_EQ(ui.InputArea->text(), "台北");
    EXPECT_EQ(ui.InputName->text(), "");
    for (const FingerButton& entry : FingerButtons(ui)) EXPECT_TRUE(entry.button->icon().isNull());
}

TEST_F(MasterWindow, FreshProfileAfterStartUp) {
    // Whole listings are compared, so an additional file or folder fails the test just as a
    // missing one does.
    EXPECT_EQ(Entries(AppData()), QStringList({"Temp", "config", "icons"}));
    EXPECT_EQ(Entries(AppData() + "/config"), QStringList({"config.ini", "user.ini"}));
    EXPECT_EQ(Entries(AppData() + "/icons"),
              QStringList({"camera.png", "check.png", "hands.png", "logo.png"}));
    // Start-up may use this folder but has to leave it empty; that it exists is shown by the first
    // listing.
    EXPECT_EQ(Entries(AppData() + "/Temp"), QStringList());
    // Keys are padded to the longest of their section, so Path gets five spaces before the equals
    // sign to line up with Language. Lines end in CR LF on any platform, and a blank line closes
    // the section.
    EXPECT_EQ(FileBytes(AppData() + "/config/config.ini"),
              QByteArray("[Main]\r\n"
                         "Path     = C:\\Pelix_Vantrel_CHT\\Pelix_Temp\r\n"
                         "Language = ZH\r\n"
                         "Device   = KT705U\r\n"
                         "Path2    = C:\\Pelix_Vantrel_CHT\\Pelix_Tools\r\n"
                         "Camera   = 0\r\n"
                         "\r\n"));
    // Here Member is the longest key, so the padding is narrower than in the other file. An empty
    // value still leaves the space after the equals sign, and the text is UTF-8 with no byte order
    // mark in front.
    EXPECT_EQ(FileBytes(AppData() + "/config/user.ini"),
              QByteArray("[User]\r\nName   = \r\nPhone  = \r\nEmail  = \r\nMember = \r\n"
                         "Area   = 台北\r\n\r\n"));
    // Two separate objects hold the settings, and start-up has to fill both.
    EXPECT_EQ(cfg_value.Language, "ZH");
    EXPECT_EQ(config_value.Language, "ZH");
    EXPECT_EQ(usr_value.Area, "台北");
}

TEST_F(MasterWindow, PicturesActOnTheLeftButtonOnly) {
    // A picture of its own where the logo lies, so that no dialog of the logo's opens.
    auto* picture = new ImageView(master_ui.FingerPrintBox);
    // The same bounds that the first test expects for MLogo; raise() then puts this picture on top
    // of it.
    picture->setGeometry(540, 260, 80, 80);
    picture->raise();
    int presses = 0;
    // The handler holds a reference to the local counter while the picture lives on until
    // TearDown, so no press may be sent after this test body ends.
    OnLeftButton(picture, QEvent::MouseButtonPress, [&presses] { ++presses; });
    master_ui.Dialog->show();
    QTest::mousePress(picture, Qt::RightButton);
    QTest::mousePress(picture, Qt::MiddleButton);
    EXPECT_EQ(presses, 0);
    // The picture lies in the finger group box, disabled without a project.
    QTest::mousePress(picture, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    // Enabling the group box enables the picture in it, so the same press that was ignored before
    // is now counted, and once.
    master_ui.FingerPrintBox->setEnabled(true);
    QTest::mousePress(picture, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

}  // namespace

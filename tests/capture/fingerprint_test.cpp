// The fingerprint dialog and its scanner tasks on a stand-in capture library that logs every
// call: the dialog's views and angle selection, connect, the capture loop, Take, Stop, Close,
// the close box, and the failures of connect, of the library and of the files.
#include "fingerprint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <thread>

#include "box.h"
#include "lang.h"
#include "scanner.h"
#include "support.h"
#include "support/file_size_limit.h"

namespace fs = std::filesystem;
using namespace capture_test;

namespace {

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int IndexOf(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); ++i) {
        if (lines[i].rfind(prefix, 0) == 0) return i;
    }
    return -1;
}

int Count(const std::vector<std::string>& lines, const std::string& prefix) {
    int count = 0;
    for (const std::string& line : lines) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// Polls `done` without running the event loop, so the dialog handles nothing meanwhile; true
// when it holds before a generous deadline.
bool Until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A picture of one colour, as a stored angle file.
void WriteSolid(const fs::path& file, const cv::Scalar& colour) {
    cv::imwrite(file.string(), cv::Mat(324, 264, CV_8UC3, colour));
}

class FingerPrintTest : public testing::Test {
  protected:
    void SetUp() override {
        root_ = FreshFolder("root");
        fs::create_directories(root_ / "P001");
        log_ = FreshFolder("calls") / "calls.txt";
        setenv("FAKE_KT705_LOG", log_.c_str(), 1);
        unsetenv("FAKE_KT705_CONNECT");
        unsetenv("FAKE_KT705_CAPTURE_MS");
        unsetenv("FAKE_KT705_CREATE_MS");
        unsetenv("FAKE_KT705_SAVE_MS");
        unsetenv("FAKE_KT705_SAVE_RESULT");
        unsetenv("FAKE_KT705_CAPTURE_RESULT");
    }

    void TearDown() override {
        cap_flag = 0;
        if (ui_.Dialog && ui_.Dialog->isVisible()) ui_.Dialog->done(0);
        { std::lock_guard<std::mutex> idle(ScannerLock()); }
        std::vector<QPointer<QDialog>> earlier = std::move(opened_);
        Open("L1");
        ui_.Dialog->done(0);
        EXPECT_TRUE(AllGone(earlier));
        scanner::RebindForTest(kScannerLibraryFile);
    }

    FingerPrintUI& Open(const std::string& code) {
        ui_ = Show_FingerPrint(&owner_, root_.string(), "", "ZH", "KT705U", "0", "P001", code);
        ui_.Dialog->show();
        opened_.emplace_back(ui_.Dialog);
        return ui_;
    }

    std::string Status() const { return ui_.statusLabel->text().toStdString(); }

    // Enabled: Connect, Capture, Take, Stop, Close.
    std::string Buttons() const {
        std::string state;
        for (QPushButton* b : {ui_.connectButton, ui_.captureButton, ui_.takeButton, ui_.stopButton,
                               ui_.closeButton}) {
            state += b->isEnabled() ? '1' : '0';
        }
        return state;
    }

    void Connect() {
        ui_.connectButton->click();
        ASSERT_TRUE(WaitFor([&]() { return Status() == Lang(L_Message_Connected, "ZH"); }));
        ASSERT_TRUE(WaitFor([&]() { return Buttons() == "01001"; }));
    }

    // Starts the loop and waits until it runs and a live frame is on the main view. The click
    // itself shows the capturing set; the status comes from the loop's first pass.
    void Capture() {
        ui_.captureButton->click();
        ASSERT_TRUE(WaitFor([&]() {
            return Buttons() == "00111" && cap_loop == 1 &&
                   Status() == Lang(L_Message_Capturing, "ZH");
        }));
        ASSERT_TRUE(WaitFor([&]() {
            const Colour c = ColourAt(ui_.mainImage->SurfaceImage(), 20, 20);
            return c.r < 10 && c.g < 10 && c.b < 10;  // the dark bar of the test picture
        }));
    }

    bool LoopEnded() {
        return WaitFor([&]() { return cap_loop == 0 && Buttons()[1] == '1'; });
    }

    // Capture steps the library has logged since line `from`.
    int StepsSince(int from) {
        const std::vector<std::string> calls = Lines(log_);
        return Count({calls.begin() + std::min<size_t>(from, calls.size()), calls.end()},
                     "capture");
    }

    int LogLength() { return static_cast<int>(Lines(log_).size()); }

    // The loop started by Capture() keeps going until Stop ends it.
    void RunsUntilStop() {
        const int from = LogLength();
        ASSERT_TRUE(WaitFor([&]() { return StepsSince(from) >= 5; }));
        EXPECT_EQ(cap_loop, 1);
        EXPECT_EQ(Buttons(), "00111");
        ui_.stopButton->click();
        ASSERT_TRUE(LoopEnded());
    }

    std::string Angle(const std::string& file) const {
        std::ifstream in(root_ / "P001" / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // What the main view paints between frames.
    QImage MainView() {
        QCoreApplication::processEvents();
        ui_.mainImage->repaint();
        return ui_.mainImage->SurfaceImage();
    }

    Watcher watcher_;
    QWidget owner_;
    fs::path root_;
    fs::path log_;
    FingerPrintUI ui_;
    std::vector<QPointer<QDialog>> opened_;
};

TEST_F(FingerPrintTest, PreparedWithStoredAnglesAndPlaceholders) {
    WriteSolid(root_ / "P001" / "L1L.jpg", cv::Scalar(0, 200, 0));
    snp_flag = 1;  // a Take an earlier dialog left
    Open("L1");
    EXPECT_EQ(snp_flag, 0);
    const QImage placeholder = ImageFromBox("icons", "fingerprint_non.png");
    ASSERT_FALSE(placeholder.isNull());
    EXPECT_EQ(ui_.frontImage->image(), placeholder);
    EXPECT_EQ(ui_.rightImage->image(), placeholder);
    EXPECT_EQ(ui_.leftImage->image().size(), QSize(264, 324));
    EXPECT_NE(ui_.leftImage->image(), placeholder);
    EXPECT_NE(ColourAt(MainView(), 132, 162).g, 200);  // the placeholder, not a stored file
    const QImage check = ImageFromBox("icons", "check.png");
    EXPECT_EQ(ui_.frontcheckImage->image(), check);
    EXPECT_NE(ui_.leftcheckImage->image(), check);
    EXPECT_NE(ui_.rightcheckImage->image(), check);
    EXPECT_EQ(Buttons(), "10001");
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(ui_.mainLabel->text().toStdString(), LangFinger("L1", "ZH"));
    EXPECT_EQ(ui_.Dialog->windowTitle().toStdString(), Lang(L_Dialog_FingerPrint, "ZH"));
    EXPECT_EQ(ui_.takeButton->text().toStdString(), Lang(L_Button_Takepic, "ZH"));
    EXPECT_EQ(ui_.Dialog->width(), 375);
    EXPECT_EQ(PersonFingerPrintFileLeft, (root_ / "P001" / "L1L.jpg").string());
    EXPECT_EQ(SelectFingerPrintAngle, 'F');

    // A left click on the left box selects it and shows its file; a right click does nothing.
    QTest::mouseClick(ui_.rightImage, Qt::RightButton);
    EXPECT_EQ(SelectFingerPrintAngle, 'F');
    QTest::mouseClick(ui_.leftImage, Qt::LeftButton);
    EXPECT_EQ(SelectFingerPrintAngle, 'L');
    EXPECT_EQ(ui_.leftcheckImage->image(), check);
    EXPECT_NE(ui_.frontcheckImage->image(), check);
    const Colour shown = ColourAt(MainView(), 132, 162);
    EXPECT_GT(shown.g, 150);
    EXPECT_LT(shown.r, 60);

    // Close with no loop ends the dialog with 1 at once.
    ui_.closeButton->click();
    ASSERT_TRUE(WaitFor([&]() { return !ui_.Dialog->isVisible(); }));
    EXPECT_EQ(ui_.Dialog->result(), 1);
}

// Connect, Capture, the angle moved during the loop, Take: the right-angle file is the last
// frame, watermarked, and the calls went to the library with the documented arguments.
TEST_F(FingerPrintTest, TakeWritesTheSelectedAngle) {
    Open("R2");
    Connect();
    EXPECT_EQ(con, 665);
    Capture();
    EXPECT_EQ(Status(), Lang(L_Message_Capturing, "ZH"));
    QTest::mouseClick(ui_.rightImage, Qt::LeftButton);
    EXPECT_EQ(ui_.rightcheckImage->image(), ImageFromBox("icons", "check.png"));
    EXPECT_EQ(cap_loop, 1);
    ui_.takeButton->click();
    ASSERT_TRUE(LoopEnded());
    EXPECT_EQ(Buttons(), "01001");
    EXPECT_EQ(Status(), Lang(L_Message_Connected, "ZH"));

    const fs::path right = root_ / "P001" / "R2R.jpg";
    const cv::Mat written = cv::imread(right.string(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.cols, 264);
    EXPECT_EQ(written.rows, 324);
    EXPECT_EQ(written.channels(), 3);
    EXPECT_TRUE(HasWatermark(right.string()));
    EXPECT_FALSE(fs::exists(root_ / "P001" / "R2F.jpg"));
    EXPECT_FALSE(fs::exists(FingerPrintCaptureTempFile));
    ASSERT_TRUE(WaitFor([&]() { return ui_.rightImage->image().size() == QSize(264, 324); }));
    EXPECT_NE(ui_.rightImage->image(), ImageFromBox("icons", "fingerprint_non.png"));

    const std::vector<std::string> calls = Lines(log_);
    const int connect = IndexOf(calls, "connect 0");
    const int capture_handle = IndexOf(calls, "create_capture 665");
    const int image_handle = IndexOf(calls, "create_image 8 10");
    const int display = IndexOf(calls, "display 0 0 264 324");
    const int save = IndexOf(calls, "save 13 " + FingerPrintCaptureTempFile);
    const int destroy_capture = IndexOf(calls, "destroy_capture");
    const int destroy_image = IndexOf(calls, "destroy_image");
    EXPECT_EQ(connect, 0);
    EXPECT_LT(connect, capture_handle);
    EXPECT_LT(capture_handle, image_handle);
    EXPECT_LT(image_handle, IndexOf(calls, "capture"));
    EXPECT_NE(display, -1);
    EXPECT_LT(image_handle, save);
    EXPECT_LT(save, destroy_capture);
    EXPECT_LT(destroy_capture, destroy_image);
    EXPECT_EQ(IndexOf(calls, "disconnect"), -1);
    EXPECT_TRUE(watcher_.boxes.empty());

    // A second Capture and Take writes the front angle once it is selected again.
    QTest::mouseClick(ui_.frontImage, Qt::LeftButton);
    Capture();
    ui_.takeButton->click();
    ASSERT_TRUE(LoopEnded());
    EXPECT_TRUE(fs::exists(root_ / "P001" / "R2F.jpg"));
}

TEST_F(FingerPrintTest, StopAndCloseEndTheLoop) {
    Open("L3");
    Connect();
    Capture();
    {
        Posts posts;
        ui_.stopButton->click();
        EXPECT_FALSE(ui_.stopButton->isEnabled());
        ASSERT_TRUE(LoopEnded());
        EXPECT_EQ(Status(), Lang(L_Message_Connected, "ZH"));
        // The Stop waiter answers too: whichever comes last, nothing runs that Stop could stop.
        ASSERT_TRUE(posts.Drained([&]() { return posts.Threads() == 2; }));
        EXPECT_EQ(Buttons(), "01001");
    }
    const std::vector<std::string> calls = Lines(log_);
    EXPECT_NE(IndexOf(calls, "destroy_image"), -1);
    EXPECT_EQ(IndexOf(calls, "save"), -1);
    for (const char* file : {"L3F.jpg", "L3L.jpg", "L3R.jpg"}) {
        EXPECT_FALSE(fs::exists(root_ / "P001" / file));
    }

    // Close during a loop waits for its end, then ends the dialog with 1.
    Capture();
    ui_.closeButton->click();
    ASSERT_TRUE(WaitFor([&]() { return !ui_.Dialog->isVisible(); }));
    EXPECT_EQ(cap_loop, 0);
    EXPECT_EQ(ui_.Dialog->result(), 1);
    EXPECT_EQ(IndexOf(Lines(log_), "destroy_image", IndexOf(calls, "destroy_image") + 1),
              static_cast<int>(Lines(log_).size()) - 1);
    EXPECT_TRUE(watcher_.boxes.empty());
}

// The close box during a loop warns and closes; the loop ends by itself, and a Connect in the
// next dialog waits for that end instead of calling into the library meanwhile.
TEST_F(FingerPrintTest, CloseBoxDuringCapture) {
    setenv("FAKE_KT705_CAPTURE_MS", "150", 1);
    Open("R5");
    Connect();
    Capture();
    ui_.Dialog->close();
    EXPECT_FALSE(ui_.Dialog->isVisible());
    EXPECT_NE(ui_.Dialog->result(), 1);
    ASSERT_EQ(watcher_.boxes.size(), 1u);
    EXPECT_EQ(watcher_.boxes[0].title, Lang(L_Control_Alert, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_Disconnect, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Critical);

    Open("R5");
    Connect();
    const std::vector<std::string> calls = Lines(log_);
    const int second_connect = IndexOf(calls, "connect", 1);
    ASSERT_NE(second_connect, -1);
    EXPECT_LT(IndexOf(calls, "destroy_image"), second_connect);
    EXPECT_EQ(cap_loop, 0);
}

// Close, Stop or the close box while the capture task is still making its handles (the first
// frame is late): the loop ends all the same, and a Connect in a new dialog goes through.
TEST_F(FingerPrintTest, StopWhileTheTaskStarts) {
    struct Case {
        const char* name;
        std::function<void(FingerPrintUI&)> stop;
        bool stays;  // the dialog stays open
    };
    const std::vector<Case> cases{
        {"Close", [](FingerPrintUI& ui) { ui.closeButton->click(); }, false},
        {"Stop", [](FingerPrintUI& ui) { ui.stopButton->click(); }, true},
        {"close box", [](FingerPrintUI& ui) { ui.Dialog->close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsetenv("FAKE_KT705_CREATE_MS");
        Open("L1");
        Connect();
        setenv("FAKE_KT705_CREATE_MS", "300", 1);
        const int from = static_cast<int>(Lines(log_).size());
        ui_.captureButton->click();
        EXPECT_EQ(Buttons(), "00111");
        ASSERT_TRUE(WaitFor([&]() { return IndexOf(Lines(log_), "create_capture", from) != -1; }));
        c.stop(ui_);
        ASSERT_TRUE(WaitFor([&]() { return cap_loop == 0; }));
        if (c.stays) {
            EXPECT_TRUE(WaitFor([&]() { return Buttons().substr(0, 2) == "01"; }));
            ui_.Dialog->done(0);
        } else {
            ASSERT_TRUE(WaitFor([&]() { return !ui_.Dialog->isVisible(); }));
            EXPECT_EQ(ui_.Dialog->result() == 1, std::string(c.name) == "Close");
        }
        Open("L1");
        Connect();
        ui_.Dialog->done(0);
    }
}

// Clicks that come faster than the tasks answer start one task each time: one connect, one
// capture, and after Take the live view does not come back.
TEST_F(FingerPrintTest, OneClickOneTask) {
    Open("L2");
    ui_.connectButton->click();
    EXPECT_EQ(Buttons(), "00001");
    ui_.connectButton->click();
    Connect();
    ui_.captureButton->click();
    ui_.captureButton->click();
    ASSERT_TRUE(WaitFor([&]() { return cap_loop == 1 && Buttons() == "00111"; }));
    ui_.takeButton->click();
    ASSERT_TRUE(LoopEnded());
    ui_.closeButton->click();
    ASSERT_TRUE(WaitFor([&]() { return !ui_.Dialog->isVisible(); }));
    EXPECT_EQ(ui_.Dialog->result(), 1);

    // The dialog goes once every task that worked on it has ended.
    const std::vector<QPointer<QDialog>> done{ui_.Dialog};
    Open("L2");
    ASSERT_TRUE(AllGone(done));
    const std::vector<std::string> calls = Lines(log_);
    EXPECT_EQ(Count(calls, "connect"), 1);
    EXPECT_EQ(Count(calls, "create_capture"), 1);
    EXPECT_EQ(cap_loop, 0);
}

// The dialog has no cancel button: Escape neither ends it nor stops the loop.
TEST_F(FingerPrintTest, EscapeEndsNothing) {
    Open("R4");
    QTest::keyClick(ui_.Dialog, Qt::Key_Escape);
    EXPECT_TRUE(ui_.Dialog->isVisible());
    Connect();
    Capture();
    QTest::keyClick(ui_.Dialog, Qt::Key_Escape);
    EXPECT_TRUE(ui_.Dialog->isVisible());
    EXPECT_EQ(cap_flag, 1);
    EXPECT_EQ(Buttons(), "00111");
    EXPECT_TRUE(watcher_.boxes.empty());
    ui_.stopButton->click();
    ASSERT_TRUE(LoopEnded());
}

TEST_F(FingerPrintTest, ConnectFailsThenAgain) {
    setenv("FAKE_KT705_CONNECT", "0", 1);
    Open("L2");
    ui_.connectButton->click();
    ASSERT_TRUE(WaitFor([&]() { return !watcher_.boxes.empty(); }));
    EXPECT_EQ(watcher_.boxes[0].title, Lang(L_Control_Fail, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_ConnectingFail, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(Status(), Lang(L_Message_ConnectingFail, "ZH"));
    EXPECT_EQ(Buttons(), "10001");
    EXPECT_EQ(con, 0);
    unsetenv("FAKE_KT705_CONNECT");
    Connect();
}

// A library that cannot be loaded stops the connect task with a log line; the next call loads.
TEST_F(FingerPrintTest, MissingLibrary) {
    scanner::RebindForTest("libkt705api-not-there.so");
    Open("L4");
    const ErrorLog log;
    ui_.connectButton->click();
    ASSERT_TRUE(WaitFor([&]() { return log.Holds("connect_device error"); }));
    EXPECT_TRUE(log.Holds("libkt705api-not-there.so"));
    EXPECT_EQ(Status(), Lang(L_Message_Connecting, "ZH"));
    EXPECT_EQ(Buttons(), "00001");
    ui_.closeButton->click();
    ASSERT_TRUE(WaitFor([&]() { return !ui_.Dialog->isVisible(); }));
    EXPECT_EQ(ui_.Dialog->result(), 1);

    scanner::RebindForTest(kScannerLibraryFile);
    Open("L4");
    Connect();
}

// Take with a temporary file the library cannot write: nothing is decoded, the operator is told
// and the angle file keeps what it held.
TEST_F(FingerPrintTest, TakeWithoutTemporaryFile) {
    WriteSolid(root_ / "P001" / "L5F.jpg", cv::Scalar(0, 200, 0));
    const std::string before = Angle("L5F.jpg");
    fs::remove(FingerPrintCaptureTempFile);
    fs::create_directories(fs::path(FingerPrintCaptureTempFile) / "blocked");
    Open("L5");
    Connect();
    Capture();
    testing::internal::CaptureStdout();
    ui_.takeButton->click();
    ASSERT_TRUE(LoopEnded());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("original.Empty()"), std::string::npos);
    fs::remove_all(FingerPrintCaptureTempFile);
    EXPECT_EQ(Angle("L5F.jpg"), before);
    ASSERT_TRUE(WaitFor([&]() { return !watcher_.boxes.empty(); }));
    EXPECT_EQ(watcher_.boxes[0].title, Lang(L_Control_Fail, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_FileIOFail, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Critical);
}

// Take into a project folder that is gone: the failure box, and no file appears.
TEST_F(FingerPrintTest, TakeIntoUnwritableFolder) {
    Open("R1");
    fs::remove_all(root_ / "P001");
    std::ofstream(root_ / "P001") << "a file where the project folder belongs";
    Connect();
    Capture();
    ui_.takeButton->click();
    ASSERT_TRUE(LoopEnded());
    ASSERT_TRUE(WaitFor([&]() { return !watcher_.boxes.empty(); }));
    EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_FileIOFail, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(fs::is_regular_file(root_ / "P001"));
}

// A Take that comes when no loop can take it, or one left over, never ends a later loop with a
// picture: the next Capture, in this dialog or a new one, runs until Stop and saves nothing.
TEST_F(FingerPrintTest, NoPictureWithoutItsTake) {
    struct Case {
        const char* name;
        std::function<void()> stray;  // in a connected dialog
        bool new_dialog;              // Close, then the next Capture in a new dialog
    };
    const std::vector<Case> cases{
        {"Take pressed twice, the second while the first one's picture is saved",
         [&]() {
             setenv("FAKE_KT705_SAVE_MS", "200", 1);
             Capture();
             const int from = LogLength();
             ui_.takeButton->click();
             EXPECT_FALSE(ui_.takeButton->isEnabled());
             ASSERT_TRUE(WaitFor([&]() { return IndexOf(Lines(log_), "save", from) != -1; }));
             ui_.takeButton->click();
             ASSERT_TRUE(LoopEnded());
             unsetenv("FAKE_KT705_SAVE_MS");
             EXPECT_EQ(snp_flag, 0) << "the second press is still pending";
         },
         true},
        {"Take after Stop, before the dialog shows the loop's end",
         [&]() {
             Capture();
             ui_.stopButton->click();
             ASSERT_TRUE(Until([]() { return cap_loop == 0; }));
             ui_.takeButton->click();  // the capturing set is still shown
             EXPECT_EQ(snp_flag, 0) << "a Take that found no loop is pending";
             ASSERT_TRUE(LoopEnded());
         },
         true},
        {"a Take left over from elsewhere", []() { snp_flag = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open("L2");
        Connect();
        c.stray();
        if (c.new_dialog) {
            ui_.closeButton->click();
            ASSERT_TRUE(WaitFor([&]() { return !ui_.Dialog->isVisible(); }));
            Open("L3");
            Connect();
        }
        const int from = LogLength();
        Capture();
        RunsUntilStop();
        EXPECT_EQ(IndexOf(Lines(log_), "save", from), -1);
        ui_.Dialog->done(0);
    }
}

// What a capture step answers: a scanner that is gone (-1, -10) ends the loop without a picture
// and says so, and a new Connect once it is back works; a present scanner's status words, and
// the other results, leave the live view running for Take.
TEST_F(FingerPrintTest, ScannerGoneEndsTheLoop) {
    struct Case {
        const char* result;  // every step's, or from the step after ':' on (0 the first)
        bool gone;
    };
    const std::vector<Case> cases{
        {"-1:3", true},    {"-10:3", true}, {"-24448", false},  // the empty sensor
        {"-32480", false},  // a finger off the middle, low contrast
        {"-1011", false},  {"0", false},
    };
    WriteSolid(root_ / "P001" / "L4F.jpg", cv::Scalar(0, 200, 0));
    const std::string before = Angle("L4F.jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        watcher_.boxes.clear();
        Open("L4");
        Connect();
        setenv("FAKE_KT705_CAPTURE_RESULT", c.result, 1);
        const int from = LogLength();
        if (!c.gone) {
            Capture();
            ASSERT_TRUE(WaitFor([&]() { return StepsSince(from) >= 5; }));
            EXPECT_EQ(cap_loop, 1);
            ui_.takeButton->click();
            ASSERT_TRUE(LoopEnded());
            unsetenv("FAKE_KT705_CAPTURE_RESULT");
            EXPECT_NE(IndexOf(Lines(log_), "save", from), -1);
            EXPECT_TRUE(watcher_.boxes.empty());
            fs::remove(root_ / "P001" / "L4F.jpg");
            std::ofstream(root_ / "P001" / "L4F.jpg", std::ios::binary) << before;
            ui_.Dialog->done(0);
            continue;
        }
        // Take pressed as the scanner goes, before the dialog has shown anything of it.
        ui_.captureButton->click();
        ASSERT_TRUE(Until([]() { return cap_loop == 0; }));
        ui_.takeButton->click();
        ASSERT_TRUE(WaitFor([&]() { return !watcher_.boxes.empty(); }));
        unsetenv("FAKE_KT705_CAPTURE_RESULT");
        EXPECT_EQ(watcher_.boxes.size(), 1u);
        EXPECT_EQ(watcher_.boxes[0].title, Lang(L_Control_Fail, "ZH"));
        EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_Disconnect, "ZH"));
        EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(Status(), Lang(L_Message_CaptureFail1, "ZH"));
        EXPECT_EQ(Buttons(), "10001");
        EXPECT_EQ(StepsSince(from), 4);  // the fourth step found the scanner gone
        EXPECT_EQ(IndexOf(Lines(log_), "save"), -1);
        EXPECT_EQ(IndexOf(Lines(log_), "destroy_image", from), LogLength() - 1);
        EXPECT_EQ(snp_flag, 0);
        EXPECT_EQ(Angle("L4F.jpg"), before);

        // Back again: Connect, and the live view runs.
        Connect();
        Capture();
        RunsUntilStop();
        ui_.Dialog->done(0);
    }
}

// A Take whose picture the library does not save: the failure box, and the angle keeps its
// earlier picture, also when what the library left would decode.
TEST_F(FingerPrintTest, TakeWhoseSaveFails) {
    struct Case {
        const char* name;
        rlim_t limit;        // on the size of every file written meanwhile; 0 none
        const char* result;  // of a save that wrote its whole file
    };
    const Case cases[] = {
        {"a file-size limit cuts the BMP", 40 * 1024, nullptr},  // it takes 86,614 bytes
        {"the library answers a failure", 0, "-4"},
    };
    WriteSolid(root_ / "P001" / "R3F.jpg", cv::Scalar(0, 200, 0));
    const std::string before = Angle("R3F.jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        watcher_.boxes.clear();
        if (c.result != nullptr) setenv("FAKE_KT705_SAVE_RESULT", c.result, 1);
        Open("R3");
        Connect();
        Capture();
        {
            std::optional<FileSizeLimit> limit;
            if (c.limit != 0) {
                ASSERT_TRUE(limit.emplace(c.limit).Set());
            }
            ui_.takeButton->click();
            ASSERT_TRUE(LoopEnded());
            ASSERT_TRUE(WaitFor([&]() { return !watcher_.boxes.empty(); }));
        }
        unsetenv("FAKE_KT705_SAVE_RESULT");
        EXPECT_EQ(watcher_.boxes[0].title, Lang(L_Control_Fail, "ZH"));
        EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_FileIOFail, "ZH"));
        EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(Angle("R3F.jpg"), before);
        ui_.Dialog->done(0);
    }
}

// A Capture clicked the moment a task hands the connected set back starts a loop that the
// waiters, the angle views and the closing guard see running: the ending task's flag falls
// before its buttons come back.
TEST_F(FingerPrintTest, CaptureClickedAsATaskEnds) {
    struct Case {
        const char* name;
        std::function<void(Posts&)> end;  // ends a loop and holds its task after the buttons
        std::function<void()> then;       // before the next Capture
    };
    const std::vector<Case> cases{
        {"a task that failed",
         [&](Posts& posts) {
             scanner::RebindForTest("libkt705api-not-there.so");
             posts.HoldAfter(2);  // the status, then the buttons
             ui_.captureButton->click();
         },
         []() { scanner::RebindForTest(kScannerLibraryFile); }},
        {"a task that took its picture",
         [&](Posts& posts) {
             Capture();
             // The task clears cap_flag once the picture is saved; the buttons come next.
             posts.HoldAfterFirst([]() { return cap_flag == 0; });
             ui_.takeButton->click();
         },
         []() {}},
    };
    const ErrorLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open("R1");
        Connect();
        {
            Posts posts;
            c.end(posts);
            ASSERT_TRUE(WaitFor([&]() { return posts.Holding() && Buttons() == "01001"; }));
            c.then();
            const int from = LogLength();
            ui_.captureButton->click();
            posts.Release();
            ASSERT_TRUE(Until([&]() { return StepsSince(from) >= 5; }));
        }
        EXPECT_EQ(cap_loop, 1) << "the ended task overwrote the new loop's flag";
        ui_.stopButton->click();
        ASSERT_TRUE(LoopEnded());
        ui_.Dialog->done(0);
    }
}

}  // namespace

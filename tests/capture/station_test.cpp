// From the main window to the simulated scanner and a camera on a generated video: the finger,
// palm and portrait launchers, the guard of a project without folder, and what the main window
// refreshes afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>

#include "camera.h"
#include "fingerprint.h"
#include "hand.h"
#include "lang.h"
#include "launchers.h"
#include "master/station_fixture.h"
#include "scanner.h"
#include "sim_scanner.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace capture_test;

namespace {

constexpr char kFolder[] = "20220802ABC";

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `script` inside the modal loop that `start` opens, and waits for that loop to end. A
// script that stops early (a failed assertion) leaves the dialog open: it is closed then, so
// the test fails instead of hanging.
void WhileModal(const std::function<void()>& start, const std::function<void()>& script) {
    bool ran = false;
    QTimer::singleShot(0, [&]() {
        QPointer<QWidget> dialog = QApplication::activeModalWidget();
        script();
        ran = true;
        if (!WaitFor([&]() { return dialog.isNull() || !dialog->isVisible(); })) {
            ADD_FAILURE() << "the dialog is still open";
            if (auto* open = qobject_cast<QDialog*>(dialog.data())) open->done(0);
        }
    });
    start();
    EXPECT_TRUE(ran);
}

class StationCapture : public StationTest {
  protected:
    void SetUp() override {
        StationTest::SetUp();
        fingerprint_ui = FingerPrintUI{};  // an earlier test's dialog went with its main window
        sim::Scanner::Get().Select("finger");
        root_ = fs::path(Profile()) / "data";
        fs::create_directories(root_ / kFolder);
        cfg_value.Path = root_.string();
        cfg_value.Language = "ZH";
        // A saved project is open.
        user_path = kFolder;
        master_ui.ProfileBox->setEnabled(true);
        master_ui.FingerPrintBox->setEnabled(true);
        master_ui.Dialog->show();
    }

    void TearDown() override {
        cap_flag = 0;
        { std::lock_guard<std::mutex> idle(ScannerLock()); }
        // The main window takes its dialogs with it: the last fingerprint dialog must be
        // released by its tasks first.
        if (fingerprint_ui.Dialog != nullptr) {
            const std::vector<QPointer<QDialog>> last{fingerprint_ui.Dialog};
            Show_FingerPrint(master_ui.Dialog, cfg_value.Path, "", "ZH", "KT705U", "0", kFolder,
                             "L1");
            EXPECT_TRUE(AllGone(last));
        }
        StationTest::TearDown();
        OpenCamera = OpenSystemCamera;
    }

    fs::path File(const std::string& name) const { return root_ / kFolder / name; }
    std::string Status() const { return fingerprint_ui.statusLabel->text().toStdString(); }
    bool Marked(QPushButton* button) const { return !button->icon().isNull(); }

    void Connect() {
        fingerprint_ui.connectButton->click();
        ASSERT_TRUE(WaitFor([&]() { return fingerprint_ui.captureButton->isEnabled(); }));
        EXPECT_EQ(Status(), Lang(L_Message_Connected, "ZH"));
    }

    // The loop runs and the scanner's picture stands in the live view.
    void Capture() {
        fingerprint_ui.captureButton->click();
        ASSERT_TRUE(WaitFor([&]() {
            return cap_loop == 1 && fingerprint_ui.takeButton->isEnabled() &&
                   Status() == Lang(L_Message_Capturing, "ZH");
        }));
        ASSERT_TRUE(WaitFor([&]() {
            const QImage live = fingerprint_ui.mainImage->SurfaceImage();
            return live.size() == QSize(264, 324) && ColourAt(live, 132, 162).r < 200;
        }));
    }

    bool LoopEnded() {
        return WaitFor(
            [&]() { return cap_loop == 0 && fingerprint_ui.captureButton->isEnabled(); });
    }

    Watcher watcher_;
    fs::path root_;
};

// R2 in three angles, the angle changed while the loop runs; Close marks the button.
TEST_F(StationCapture, ThreeAnglesOfOneFinger) {
    EXPECT_FALSE(Marked(master_ui.R2Button));
    WhileModal([&]() { master_ui.R2Button->click(); },
               [&]() {
                   Connect();
                   for (ImageView* angle : {fingerprint_ui.frontImage, fingerprint_ui.leftImage,
                                            fingerprint_ui.rightImage}) {
                       Capture();
                       QTest::mouseClick(angle, Qt::LeftButton);
                       Settle();
                       fingerprint_ui.takeButton->click();
                       ASSERT_TRUE(LoopEnded());
                   }
                   fingerprint_ui.closeButton->click();
               });
    EXPECT_EQ(fingerprint_ui.Dialog->result(), 1);
    EXPECT_GT(sim::Scanner::Get().FramesSent(), 4);  // more than the calibration's frames
    EXPECT_TRUE(Marked(master_ui.R2Button));
    EXPECT_FALSE(Marked(master_ui.R1Button));
    for (const char* name : {"R2F.jpg", "R2L.jpg", "R2R.jpg"}) {
        SCOPED_TRACE(name);
        const cv::Mat picture = cv::imread(File(name).string(), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(picture.empty());
        EXPECT_EQ(picture.cols, 264);
        EXPECT_EQ(picture.rows, 324);
        EXPECT_EQ(picture.channels(), 3);
        EXPECT_TRUE(HasWatermark(File(name).string()));
        cv::Scalar mean, deviation;
        cv::meanStdDev(picture, mean, deviation);
        EXPECT_GT(deviation[0], 10) << "a finger's ridges, not a blank frame";
        const QImage read(QString::fromStdString(File(name).string()));
        EXPECT_EQ(read.size(), QSize(264, 324));
    }
    EXPECT_TRUE(watcher_.boxes.empty());
}

// No scanner: the failure box, and Connect works again once it is plugged in. Stop ends the
// loop without a file; the close box leaves the marks as they were.
TEST_F(StationCapture, NoScannerStopAndCloseBox) {
    sim::Scanner::Get().Select("no-device");
    for (const char* name : {"L1F.jpg", "L1L.jpg", "L1R.jpg"}) {
        cv::imwrite(File(name).string(), cv::Mat(324, 264, CV_8UC3, cv::Scalar(90, 90, 90)));
    }
    WhileModal([&]() { master_ui.L1Button->click(); },
               [&]() {
                   fingerprint_ui.connectButton->click();
                   ASSERT_TRUE(WaitFor([&]() { return !watcher_.boxes.empty(); }));
                   EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_ConnectingFail, "ZH"));
                   EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Critical);
                   EXPECT_EQ(Status(), Lang(L_Message_ConnectingFail, "ZH"));
                   EXPECT_TRUE(fingerprint_ui.connectButton->isEnabled());
                   EXPECT_FALSE(fingerprint_ui.captureButton->isEnabled());

                   sim::Scanner::Get().Select("finger");
                   Connect();
                   Capture();
                   fingerprint_ui.stopButton->click();
                   ASSERT_TRUE(LoopEnded());
                   EXPECT_EQ(Status(), Lang(L_Message_Connected, "ZH"));
                   Capture();
                   fingerprint_ui.Dialog->close();
               });
    EXPECT_NE(fingerprint_ui.Dialog->result(), 1);
    ASSERT_EQ(watcher_.boxes.size(), 2u);
    EXPECT_EQ(watcher_.boxes[1].text, Lang(L_Message_Disconnect, "ZH"));
    EXPECT_EQ(watcher_.boxes[1].title, Lang(L_Control_Alert, "ZH"));
    EXPECT_FALSE(Marked(master_ui.L1Button));  // nothing refreshed

    // The next dialog's Connect waits for the old loop, then connects again.
    WhileModal([&]() { master_ui.L1Button->click(); },
               [&]() {
                   Connect();
                   EXPECT_EQ(cap_loop, 0);
                   fingerprint_ui.closeButton->click();
               });
    EXPECT_EQ(fingerprint_ui.Dialog->result(), 1);
    EXPECT_TRUE(Marked(master_ui.L1Button));
}

// The scanner pulled out while the live view runs: the loop ends without a picture, the status
// and a box say so, and Connect works again once it is plugged back in.
TEST_F(StationCapture, ScannerPulledOutWhileCapturing) {
    cv::imwrite(File("L2F.jpg").string(), cv::Mat(324, 264, CV_8UC3, cv::Scalar(90, 90, 90)));
    const std::string before = Read(File("L2F.jpg"));
    WhileModal([&]() { master_ui.L2Button->click(); },
               [&]() {
                   Connect();
                   Capture();
                   sim::Scanner::Get().SetPresent(false);
                   ASSERT_TRUE(WaitFor([&]() { return !watcher_.boxes.empty(); }));
                   EXPECT_EQ(watcher_.boxes[0].title, Lang(L_Control_Fail, "ZH"));
                   EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_Disconnect, "ZH"));
                   EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Critical);
                   EXPECT_EQ(cap_loop, 0);
                   EXPECT_EQ(Status(), Lang(L_Message_CaptureFail1, "ZH"));
                   EXPECT_TRUE(fingerprint_ui.connectButton->isEnabled());
                   EXPECT_FALSE(fingerprint_ui.captureButton->isEnabled());
                   EXPECT_FALSE(fingerprint_ui.takeButton->isEnabled());
                   EXPECT_FALSE(fingerprint_ui.stopButton->isEnabled());
                   EXPECT_EQ(Read(File("L2F.jpg")), before);

                   sim::Scanner::Get().SetPresent(true);
                   Connect();
                   Capture();
                   fingerprint_ui.takeButton->click();
                   ASSERT_TRUE(LoopEnded());
                   fingerprint_ui.closeButton->click();
               });
    EXPECT_EQ(fingerprint_ui.Dialog->result(), 1);
    EXPECT_NE(Read(File("L2F.jpg")), before);
    EXPECT_EQ(watcher_.boxes.size(), 1u);
}

// A project not yet saved has no folder: each launcher only shows its box.
TEST_F(StationCapture, UnsavedProjectGuard) {
    struct Case {
        std::function<void()> click;
        const TextTable* text;
    };
    const Case cases[] = {
        {[]() { master_ui.L3Button->click(); }, &L_Message_NoFingerBeforeSave},
        {[]() { master_ui.ATDRButton->click(); }, &L_Message_NoHandBeforeSave},
        {[]() { QTest::mousePress(master_ui.MainPicture, Qt::LeftButton); },
         &L_Message_NoPhotoBeforeSave},
    };
    for (const char* folder : {"new", ""}) {
        user_path = folder;
        for (const Case& c : cases) {
            watcher_.boxes.clear();
            c.click();
            ASSERT_EQ(watcher_.boxes.size(), 1u) << folder;
            EXPECT_EQ(watcher_.boxes[0].text, Lang(*c.text, "ZH"));
            EXPECT_EQ(watcher_.boxes[0].title, Lang(L_Control_Fail, "ZH"));
            EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Warning);
            EXPECT_EQ(watcher_.boxes[0].owner, master_ui.Dialog->windowTitle().toStdString());
        }
    }
    // A right button on the portrait does nothing at all.
    watcher_.boxes.clear();
    QTest::mousePress(master_ui.MainPicture, Qt::RightButton);
    EXPECT_TRUE(watcher_.boxes.empty());

    // Without a project the person group box is disabled: the portrait takes no press.
    user_path.clear();
    master_ui.ProfileBox->setEnabled(false);
    QTest::mousePress(master_ui.MainPicture, Qt::LeftButton);
    EXPECT_TRUE(watcher_.boxes.empty());
}

// The palm and portrait dialogs from the main window: Cancel refreshes nothing, Save marks the
// palm and loads the portrait.
TEST_F(StationCapture, PalmAndPortrait) {
    const std::string picture = (FreshFolder("pictures") / "photo.png").string();
    WriteTwoTonePicture(picture);
    const QImage portrait_before = master_ui.MainPicture->image();

    for (bool save : {false, true}) {
        watcher_.ChooseNext(picture);
        WhileModal([&]() { master_ui.ATDRButton->click(); },
                   [&]() {
                       hand_ui.choosefileButton->click();
                       (save ? hand_ui.saveButton : hand_ui.cancelButton)->click();
                   });
        EXPECT_EQ(Marked(master_ui.ATDRButton), save);
        EXPECT_FALSE(Marked(master_ui.ATDLButton));

        watcher_.ChooseNext(picture);
        WhileModal([&]() { QTest::mousePress(master_ui.MainPicture, Qt::LeftButton); },
                   [&]() {
                       camera_ui.choosefileButton->click();
                       (save ? camera_ui.saveButton : camera_ui.cancelButton)->click();
                   });
        if (save) {
            EXPECT_EQ(master_ui.MainPicture->image().size(), QSize(110, 110));
        } else {
            EXPECT_EQ(master_ui.MainPicture->image(), portrait_before);
        }
    }
    EXPECT_TRUE(fs::exists(File("PhotoCapture.jpg")));
    EXPECT_TRUE(fs::exists(File("ATD-RImage.jpg")));
    EXPECT_TRUE(watcher_.boxes.empty());
}

}  // namespace

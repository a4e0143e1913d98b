// The portrait and palm dialogs on a camera that plays a generated video through OpenCV.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <opencv2/imgcodecs.hpp>

#include "box.h"
#include "camera.h"
#include "hand.h"
#include "lang.h"
#include "support.h"
#include "support/file_size_limit.h"

namespace fs = std::filesystem;
using namespace capture_test;

namespace {

std::string Read(const std::string& path) {
    std::string bytes;
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return bytes;
}

// What the open-file dialog's list of file types shows, read as the dialog comes up.
class ShownFileTypes : public QObject {
  public:
    ShownFileTypes() { qApp->installEventFilter(this); }
    ~ShownFileTypes() override { qApp->removeEventFilter(this); }
    std::vector<std::string> items;
    std::string current;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* chooser = qobject_cast<QFileDialog*>(object);
        if (!chooser) return false;
        auto* types = chooser->findChild<QComboBox*>("fileTypeCombo");
        if (!types) return false;
        items.clear();
        for (int i = 0; i < types->count(); ++i) items.push_back(types->itemText(i).toStdString());
        current = types->currentText().toStdString();
        return false;
    }
};

// One dialog of either kind, driven through its record.
struct Dialog {
    CameraUI ui;
    std::string target;
    std::string temp;
    std::atomic<int>* loop;
};

class PhotoTest : public testing::TestWithParam<bool> {  // true: the palm dialog
  protected:
    void SetUp() override {
        root_ = FreshFolder("root");
        fs::create_directories(root_ / "P001");
        static const std::string video = [] {
            const std::string path = (FreshFolder("video") / "camera.avi").string();
            WriteTwoToneVideo(path, 300);
            return path;
        }();
        video_ = video;
        OpenCamera = [this](int index) {
            opened_.push_back(index);
            return cv::VideoCapture(video_, cv::CAP_ANY);
        };
    }

    void TearDown() override {
        // Closing ends any preview; the dialog goes once its task has let go of it.
        if (dialog_ && dialog_->isVisible()) dialog_->done(2);
        std::vector<QPointer<QDialog>> earlier = std::move(dialogs_);
        Open("P001", "0");
        EXPECT_TRUE(AllGone(earlier));
        OpenCamera = OpenSystemCamera;
    }

    bool Palm() const { return GetParam(); }

    Dialog Open(const std::string& folder, const std::string& camera,
                const std::string& language = "ZH") {
        Dialog d;
        if (Palm()) {
            d.ui =
                Show_Hand(&owner_, root_.string(), "", language, "KT705U", camera, folder, "ATD-R");
            d.target = PersonHandFile;
            d.temp = HandCaptureTempFile;
            d.loop = &hand_loop;
        } else {
            d.ui = Show_Camera(&owner_, root_.string(), "", language, "KT705U", camera, folder);
            d.target = PersonCameraFile;
            d.temp = CameraCaptureTempFile;
            d.loop = &cam_loop;
        }
        dialog_ = d.ui.Dialog;
        dialogs_.emplace_back(d.ui.Dialog);
        return d;
    }

    Dialog Shown(const std::string& camera = "0", const std::string& language = "ZH") {
        Dialog d = Open("P001", camera, language);
        d.ui.Dialog->show();
        return d;
    }

    // Starts the preview and waits for the first frame on screen.
    void Preview(const Dialog& d) {
        d.ui.connectButton->click();
        ASSERT_TRUE(WaitFor([&]() { return d.ui.snacpButton->isEnabled(); }));
        ASSERT_TRUE(WaitFor([&]() {
            return IsRed(ColourAt(d.ui.mainImage->SurfaceImage(), 200, Palm() ? 300 : 100));
        }));
    }

    static bool Idle(const Dialog& d, bool save) {
        return d.ui.choosefileButton->isEnabled() && d.ui.connectButton->isEnabled() &&
               !d.ui.snacpButton->isEnabled() && d.ui.saveButton->isEnabled() == save;
    }

    Watcher watcher_;
    QWidget owner_;
    fs::path root_;
    std::string video_;
    std::vector<int> opened_;
    QPointer<QDialog> dialog_;
    std::vector<QPointer<QDialog>> dialogs_;
};

TEST_P(PhotoTest, PreparedIdleWithTexts) {
    Dialog d = Shown();
    EXPECT_TRUE(Idle(d, false));
    EXPECT_TRUE(d.ui.cancelButton->isEnabled());
    EXPECT_EQ(d.ui.Dialog->windowTitle().toStdString(),
              Lang(Palm() ? L_Dialog_CaptureHand : L_Dialog_CapturePhoto, "ZH"));
    EXPECT_EQ(d.ui.choosefileButton->text(), QString::fromUtf8("選擇檔案"));
    EXPECT_EQ(d.ui.snacpButton->text().toStdString(), Lang(L_Button_CapturePhoto, "ZH"));
    EXPECT_EQ(d.target,
              (root_ / "P001" / (Palm() ? "ATD-RImage.jpg" : "PhotoCapture.jpg")).string());
    if (Palm()) {
        EXPECT_EQ(d.ui.mainLabel->text().toStdString(), LangFinger("ATD-R", "ZH"));
    }
}

// All 400 rows of the picture area are in view, clear of the label and the buttons, in either
// language; the dialog is 400 wide and cannot be resized.
TEST_P(PhotoTest, WholePictureAreaInView) {
    for (const char* language : {"ZH", "CN"}) {
        SCOPED_TRACE(language);
        Dialog d = Shown("0", language);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.ui.Dialog));
        const QRect window = d.ui.Dialog->rect();
        auto in_window = [&](const QWidget* widget) {
            return QRect(widget->mapTo(d.ui.Dialog, QPoint(0, 0)), widget->size());
        };
        const QRect picture = in_window(d.ui.mainImage);
        EXPECT_EQ(picture.width(), 300);
        EXPECT_EQ(picture.height(), 400);
        EXPECT_TRUE(window.contains(picture));
        std::vector<const QWidget*> others{d.ui.choosefileButton, d.ui.connectButton,
                                           d.ui.snacpButton, d.ui.saveButton, d.ui.cancelButton};
        if (Palm()) others.push_back(d.ui.mainLabel);
        for (const QWidget* other : others) {
            SCOPED_TRACE(other->metaObject()->className());
            EXPECT_TRUE(window.contains(in_window(other)));
            EXPECT_FALSE(in_window(other).intersects(picture));
        }
        EXPECT_EQ(window.width(), 400);
        EXPECT_EQ(d.ui.Dialog->minimumSize(), d.ui.Dialog->maximumSize());
        d.ui.Dialog->done(2);
    }
}

// The default picture is drawn with its transparency over the dialog's background: clear parts
// show the background, opaque parts the picture.
TEST_P(PhotoTest, DefaultPictureOverTheBackground) {
    Dialog d = Shown();
    const QImage picture = ImageFromBox("icons", Palm() ? "hand.png" : "camera.png")
                               .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.ui.Dialog));
    d.ui.mainImage->repaint();
    const QImage shown = d.ui.mainImage->SurfaceImage();
    const QColor background = d.ui.mainImage->palette().color(QPalette::Window);
    // The picture is square and drawn 400 x 400; a point counts where its neighbourhood in the
    // picture is all clear or all one opaque colour, so that scaling blends nothing into it.
    auto alike = [&](int px, int py, bool clear) {
        const QRgb centre = picture.pixel(px, py);
        for (int y = py - 4; y <= py + 4; ++y) {
            for (int x = px - 4; x <= px + 4; ++x) {
                const QRgb p = picture.pixel(x, y);
                if (clear ? qAlpha(p) != 0 : p != centre || qAlpha(p) != 255) return false;
            }
        }
        return true;
    };
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
               std::abs(a.blue() - b.blue()) < 12;
    };
    int clear = 0;
    int opaque = 0;
    for (int y = 8; y < shown.height() - 8; y += 8) {
        for (int x = 8; x < shown.width() - 8; x += 8) {
            const int px = x * picture.width() / 400;
            const int py = y * picture.height() / 400;
            const QColor seen = shown.pixelColor(x, y);
            if (alike(px, py, true)) {
                ++clear;
                EXPECT_TRUE(near(seen, background))
                    << x << "," << y << " " << seen.name().toStdString();
            } else if (alike(px, py, false)) {
                ++opaque;
                EXPECT_TRUE(near(seen, picture.pixelColor(px, py)))
                    << x << "," << y << " " << seen.name().toStdString() << " "
                    << picture.pixelColor(px, py).name().toStdString();
            }
        }
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(opaque, 0);
}

// Preview frames are cropped to 400 x 400 (a palm upside down); the snapshot is the last
// frame shown (a portrait reduced to 110 x 110) and Save moves it into the project folder.
TEST_P(PhotoTest, SnapThenSave) {
    const ErrorLog log;
    Dialog d = Shown();
    Preview(d);
    EXPECT_FALSE(d.ui.choosefileButton->isEnabled());
    EXPECT_FALSE(d.ui.connectButton->isEnabled());
    d.ui.snacpButton->click();
    ASSERT_TRUE(WaitFor([&]() { return Idle(d, true); }));
    EXPECT_EQ(*d.loop, 0);
    const cv::Mat snapshot = cv::imread(d.temp);
    ASSERT_FALSE(snapshot.empty());
    const int edge = Palm() ? 400 : 110;
    EXPECT_EQ(snapshot.cols, edge);
    EXPECT_EQ(snapshot.rows, edge);
    EXPECT_EQ(IsRed(ColourAt(d.temp, edge / 2, edge / 4)), !Palm());
    EXPECT_EQ(IsBlue(ColourAt(d.temp, edge / 2, edge / 4)), Palm());

    const std::string waiting = Read(d.temp);
    d.ui.saveButton->click();
    EXPECT_EQ(d.ui.Dialog->result(), 1);
    EXPECT_FALSE(d.ui.Dialog->isVisible());
    EXPECT_EQ(Read(d.target), waiting);
    EXPECT_FALSE(fs::exists(d.temp));
    EXPECT_TRUE(watcher_.boxes.empty());
    ASSERT_TRUE(WaitFor([&]() { return log.Holds(Palm() ? "hand close" : "camera close"); }));
}

// A chosen file is cropped and stamped like a frame but never flipped.
TEST_P(PhotoTest, ChooseFile) {
    const std::string picture = (FreshFolder("pictures") / "palm.png").string();
    WriteTwoTonePicture(picture);
    Dialog d = Shown();
    const ShownFileTypes types;
    watcher_.ChooseNext(picture);
    d.ui.choosefileButton->click();
    EXPECT_EQ(watcher_.file_dialog_title.toStdString(), Lang(L_Message_ChooseImageFile, "ZH"));
    EXPECT_EQ(watcher_.file_dialog_filters,
              QStringList{"Image Files(*.jpg;*.png;*.jpeg;*.bmp) (*.jpg *.png *.jpeg *.bmp)"});
    // The one file type shows its name, which names its patterns once.
    EXPECT_EQ(types.items, std::vector<std::string>{"Image Files(*.jpg;*.png;*.jpeg;*.bmp)"});
    EXPECT_EQ(types.current, "Image Files(*.jpg;*.png;*.jpeg;*.bmp)");
    EXPECT_TRUE(Idle(d, true));
    const int edge = Palm() ? 400 : 110;
    const cv::Mat written = cv::imread(d.temp);
    ASSERT_EQ(written.cols, edge);
    EXPECT_EQ(written.rows, edge);
    EXPECT_TRUE(IsRed(ColourAt(d.temp, edge / 2, edge / 4)));
    EXPECT_TRUE(IsBlue(ColourAt(d.temp, edge / 2, edge * 3 / 4)));
    EXPECT_TRUE(IsRed(ColourAt(d.ui.mainImage->SurfaceImage(), 200, 100)));
    EXPECT_TRUE(watcher_.boxes.empty());

    // Cancelling the file dialog changes nothing; a file that does not decode is refused.
    watcher_.ChooseNext("");
    d.ui.choosefileButton->click();
    EXPECT_TRUE(watcher_.boxes.empty());
    const std::string broken = (FreshFolder("pictures") / "broken.jpg").string();
    std::ofstream(broken) << "not a picture";
    watcher_.ChooseNext(broken);
    d.ui.choosefileButton->click();
    ASSERT_EQ(watcher_.boxes.size(), 1u);
    EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_LoadImageFail2, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Critical);
}

// A chosen photo whose copy comes out cut (a full disk under the temporary folder) is refused,
// not stored mostly grey.
TEST_P(PhotoTest, ChosenPhotoCutInTransit) {
    const std::string photo = (FreshFolder("pictures") / "large.jpg").string();
    cv::Mat noise(480, 640, CV_8UC3);
    cv::randu(noise, 0, 256);
    ASSERT_TRUE(cv::imwrite(photo, noise));
    Dialog d = Shown();
    watcher_.ChooseNext(photo);
    {
        const FileSizeLimit limit(8 * 1024);
        ASSERT_TRUE(limit.Set());
        d.ui.choosefileButton->click();
    }
    ASSERT_EQ(watcher_.boxes.size(), 1u);
    EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_LoadImageFail2, "ZH"));
    EXPECT_TRUE(Idle(d, false));
    EXPECT_FALSE(fs::exists(d.temp));
}

TEST_P(PhotoTest, CameraIndexAndOpenFailure) {
    struct Case {
        std::string text;
        int index;
    };
    for (const Case& c : std::vector<Case>{{"7", 7}, {"x", 0}, {"3", 3}}) {
        SCOPED_TRACE(c.text);
        OpenCamera = [this](int index) {
            opened_.push_back(index);
            return cv::VideoCapture();
        };
        watcher_.boxes.clear();
        opened_.clear();
        Dialog d = Shown(c.text);
        d.ui.connectButton->click();
        ASSERT_TRUE(WaitFor([&]() { return !watcher_.boxes.empty(); }));
        EXPECT_EQ(opened_, std::vector<int>{c.index});
        const Box& box = watcher_.boxes[0];
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.title, Lang(L_Control_Fail, "ZH"));
        EXPECT_NE(box.text.find("[" + std::to_string(c.index) + "]"), std::string::npos);
        EXPECT_EQ(*d.loop, 0);
        EXPECT_TRUE(Idle(d, false));
        d.ui.Dialog->done(2);
    }
}

// A snap before the first frame has nothing to write: the failure box, and the preview ends.
TEST_P(PhotoTest, SnapBeforeTheFirstFrame) {
    Dialog d = Shown();
    fs::remove(d.temp);
    std::atomic<int>* snap = Palm() ? &hand_flag : &cam_flag;
    *snap = 1;
    d.ui.connectButton->click();
    ASSERT_TRUE(WaitFor([&]() { return !watcher_.boxes.empty(); }));
    EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_FileIOFail, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Critical);
    ASSERT_TRUE(WaitFor([&]() { return Idle(d, false); }));
    EXPECT_EQ(*d.loop, 0);
    EXPECT_EQ(*snap, 0);
    EXPECT_FALSE(fs::exists(d.temp));
}

// The video running out ends the preview quietly.
TEST_P(PhotoTest, PreviewEndsWithTheVideo) {
    Dialog d = Shown();
    Preview(d);
    ASSERT_TRUE(WaitFor([&]() { return Idle(d, false); }));
    EXPECT_EQ(*d.loop, 0);
    EXPECT_TRUE(watcher_.boxes.empty());
}

TEST_P(PhotoTest, CancelDuringPreview) {
    Dialog d = Shown();
    Preview(d);
    d.ui.cancelButton->click();
    EXPECT_EQ(d.ui.Dialog->result(), 2);
    EXPECT_FALSE(d.ui.Dialog->isVisible());
    EXPECT_EQ(*d.loop, 0);
    // Nothing the task does at its end raises a box.
    const std::vector<QPointer<QDialog>> done{d.ui.Dialog};
    Open("P001", "0");
    ASSERT_TRUE(AllGone(done));
    EXPECT_TRUE(watcher_.boxes.empty());
    EXPECT_FALSE(fs::exists(d.target));
}

TEST_P(PhotoTest, CloseBoxDuringPreview) {
    Dialog d = Shown();
    Preview(d);
    d.ui.Dialog->close();
    EXPECT_FALSE(d.ui.Dialog->isVisible());
    EXPECT_NE(d.ui.Dialog->result(), 1);
    EXPECT_NE(d.ui.Dialog->result(), 2);
    ASSERT_EQ(watcher_.boxes.size(), 1u);
    EXPECT_EQ(watcher_.boxes[0].title, Lang(L_Control_Alert, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_Disconnect, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(*d.loop, 0);

    // Without a preview the close box raises nothing.
    Dialog quiet = Shown();
    quiet.ui.Dialog->close();
    EXPECT_EQ(watcher_.boxes.size(), 1u);
}

// Two clicks on connect camera before the first frame open the camera once.
TEST_P(PhotoTest, OneClickOneCamera) {
    std::atomic<int> opens{0};
    OpenCamera = [&](int) {
        ++opens;
        return cv::VideoCapture(video_, cv::CAP_ANY);
    };
    Dialog d = Shown();
    d.ui.connectButton->click();
    EXPECT_FALSE(d.ui.connectButton->isEnabled());
    EXPECT_FALSE(d.ui.choosefileButton->isEnabled());
    d.ui.connectButton->click();
    Preview(d);
    d.ui.snacpButton->click();
    ASSERT_TRUE(WaitFor([&]() { return Idle(d, true); }));

    // The dialog goes once every task that drew into it has ended.
    const std::vector<QPointer<QDialog>> done{d.ui.Dialog};
    d.ui.Dialog->done(2);
    Open("P001", "0");
    ASSERT_TRUE(AllGone(done));
    EXPECT_EQ(opens, 1);
}

// A camera that cannot be opened gives the buttons back as they were before the click.
TEST_P(PhotoTest, FailedOpenRestoresTheButtons) {
    const std::string picture = (FreshFolder("pictures") / "photo.png").string();
    WriteTwoTonePicture(picture);
    OpenCamera = [](int) { return cv::VideoCapture(); };
    Dialog d = Shown();
    watcher_.ChooseNext(picture);
    d.ui.choosefileButton->click();
    ASSERT_TRUE(Idle(d, true));
    d.ui.connectButton->click();
    ASSERT_TRUE(WaitFor([&]() { return !watcher_.boxes.empty(); }));
    ASSERT_TRUE(WaitFor([&]() { return Idle(d, true); }));
    EXPECT_EQ(*d.loop, 0);
}

// The dialog has no cancel button: Escape neither ends it nor stops the preview.
TEST_P(PhotoTest, EscapeEndsNothing) {
    Dialog d = Shown();
    QTest::keyClick(d.ui.Dialog, Qt::Key_Escape);
    EXPECT_TRUE(d.ui.Dialog->isVisible());
    Preview(d);
    QTest::keyClick(d.ui.Dialog, Qt::Key_Escape);
    EXPECT_TRUE(d.ui.Dialog->isVisible());
    EXPECT_EQ(*d.loop, 1);
    EXPECT_TRUE(d.ui.snacpButton->isEnabled());
    EXPECT_TRUE(watcher_.boxes.empty());
}

// Closing while the camera is still opening stops the preview before its first frame.
TEST_P(PhotoTest, CancelWhileTheCameraOpens) {
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    std::atomic<bool> opening{false};
    OpenCamera = [&](int) {
        opening = true;
        std::lock_guard<std::mutex> wait(gate);
        return cv::VideoCapture(video_, cv::CAP_ANY);
    };
    Dialog d = Shown();
    d.ui.connectButton->click();
    ASSERT_TRUE(WaitFor([&]() { return opening.load(); }));
    d.ui.cancelButton->click();
    EXPECT_EQ(d.ui.Dialog->result(), 2);
    held.unlock();
    const std::vector<QPointer<QDialog>> done{d.ui.Dialog};
    Open("P001", "0");
    EXPECT_TRUE(AllGone(done));
    EXPECT_EQ(*d.loop, 0);
}

// The loop flag is raised by the click itself, before the task runs: the flag is up when the
// click returns, and a close box right then warns and stops the preview for good. Each round is
// a race the task would have to win every time if the flag were its to raise.
TEST_P(PhotoTest, ConnectRaisesTheLoopAtTheClick) {
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    std::atomic<int> opens{0};
    OpenCamera = [&](int) {
        ++opens;
        std::lock_guard<std::mutex> wait(gate);
        return cv::VideoCapture(video_, cv::CAP_ANY);
    };
    std::vector<QPointer<QDialog>> closed;
    std::atomic<int>* loop = nullptr;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        watcher_.boxes.clear();
        Dialog d = Shown();
        loop = d.loop;
        d.ui.connectButton->click();
        EXPECT_EQ(*d.loop, 1);
        d.ui.Dialog->close();
        EXPECT_EQ(*d.loop, 0);
        // No assertion may leave this loop early: the tasks wait on the gate.
        EXPECT_EQ(watcher_.boxes.size(), 1u);
        if (!watcher_.boxes.empty()) {
            EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_Disconnect, "ZH"));
        }
        closed.emplace_back(d.ui.Dialog);
    }
    held.unlock();
    ASSERT_TRUE(WaitFor([&]() { return opens == 10; }));
    Open("P001", "0");
    ASSERT_TRUE(AllGone(closed));
    EXPECT_EQ(*loop, 0) << "a preview raised the flag after its dialog had ended";
}

// A connect clicked the moment an ended preview hands the idle buttons back starts a preview
// that runs: the ended task's flags fall before its buttons come back.
TEST_P(PhotoTest, ConnectClickedAsAPreviewEnds) {
    static const std::string short_video = [] {
        const std::string path = (FreshFolder("video") / "short.avi").string();
        WriteTwoToneVideo(path, 3);
        return path;
    }();
    std::atomic<int> opens{0};
    OpenCamera = [&](int) {
        return cv::VideoCapture(++opens == 1 ? short_video : video_, cv::CAP_ANY);
    };
    const ErrorLog log;
    const std::string close_line = Palm() ? "hand close" : "camera close";
    Dialog d = Shown();
    {
        Posts posts;
        posts.HoldAfter(2);  // previewing, then idle once the short video has run out
        d.ui.connectButton->click();
        ASSERT_TRUE(WaitFor([&]() { return posts.Holding() && Idle(d, false); }));
        d.ui.connectButton->click();
        posts.Release();
        ASSERT_TRUE(WaitFor([&]() { return log.Holds(close_line); }));
    }
    EXPECT_EQ(*d.loop, 1) << "the ended preview overwrote the new one's flag";
    ASSERT_TRUE(WaitFor([&]() { return d.ui.snacpButton->isEnabled(); }));
    d.ui.snacpButton->click();
    ASSERT_TRUE(WaitFor([&]() { return Idle(d, true); }));
    EXPECT_TRUE(watcher_.boxes.empty());
}

// A camera that opens only after its dialog was cancelled and the next dialog's preview began:
// that late preview ends at once and leaves the running one alone, also when its own short
// video runs out (long before the running one's).
TEST_P(PhotoTest, LatePreviewOfAnEndedDialog) {
    static const std::string short_video = [] {
        const std::string path = (FreshFolder("video") / "short.avi").string();
        WriteTwoToneVideo(path, 3);
        return path;
    }();
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    std::atomic<int> opens{0};
    OpenCamera = [&](int) {
        if (++opens == 1) {
            std::lock_guard<std::mutex> wait(gate);
            return cv::VideoCapture(short_video, cv::CAP_ANY);
        }
        return cv::VideoCapture(video_, cv::CAP_ANY);
    };
    Dialog first = Shown();
    first.ui.connectButton->click();
    ASSERT_TRUE(WaitFor([&]() { return opens == 1; }));
    first.ui.cancelButton->click();
    const std::vector<QPointer<QDialog>> ended{first.ui.Dialog};
    Dialog second = Shown();
    Preview(second);
    held.unlock();
    ASSERT_TRUE(AllGone(ended));
    EXPECT_EQ(*second.loop, 1);
    second.ui.snacpButton->click();
    ASSERT_TRUE(WaitFor([&]() { return Idle(second, true); }));
    EXPECT_TRUE(watcher_.boxes.empty());
}

// A target that cannot be written keeps the dialog open and the picture waiting.
TEST_P(PhotoTest, SaveFailureKeepsThePicture) {
    const std::string picture = (FreshFolder("pictures") / "photo.png").string();
    WriteTwoTonePicture(picture);
    fs::remove_all(root_ / "P001");
    std::ofstream(root_ / "P001") << "a file where the project folder belongs";
    Dialog d = Shown();
    watcher_.ChooseNext(picture);
    d.ui.choosefileButton->click();
    ASSERT_TRUE(d.ui.saveButton->isEnabled());
    const std::string waiting = Read(d.temp);
    d.ui.saveButton->click();
    ASSERT_EQ(watcher_.boxes.size(), 1u);
    EXPECT_EQ(watcher_.boxes[0].title, Lang(L_Control_Fail, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].text, Lang(L_Message_FileIOFail, "ZH"));
    EXPECT_EQ(watcher_.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(d.ui.Dialog->isVisible());
    EXPECT_EQ(Read(d.temp), waiting);

    // Once the folder is there, the same picture is saved.
    fs::remove(root_ / "P001");
    fs::create_directories(root_ / "P001");
    d.ui.saveButton->click();
    EXPECT_EQ(d.ui.Dialog->result(), 1);
    EXPECT_EQ(Read(d.target), waiting);
    EXPECT_FALSE(fs::exists(d.temp));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PhotoTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Palm" : "Portrait";
                         });

TEST(PhotoFilter, TwoPartFilterBecomesNameAndPatterns) {
    EXPECT_EQ(photo::FileDialogFilter("Pictures|*.a;*.b"), "Pictures (*.a *.b)");
    EXPECT_EQ(photo::FileDialogFilter("no bar"), "no bar");
}

TEST(CameraIndex, LeadingDecimalNumberElseZero) {
    struct Case {
        const char* text;
        int index;
    };
    for (const Case& c : {Case{"0", 0}, Case{"9", 9}, Case{"x", 0}, Case{"", 0}, Case{"12", 12},
                          Case{"99999999999", 0}}) {
        EXPECT_EQ(CameraIndex(c.text), c.index) << c.text;
    }
}

}  // namespace

// The frame helpers on real OpenCV frames and files, and the two picture widgets in offscreen Qt.
#include "img.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "box.h"
#include "files.h"
#include "support/file_size_limit.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::string bytes;
    vantrel::ReadWholeFile(path, bytes);
    return bytes;
}

bool Exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

// Each test gets its own temporary files in a fresh folder.
class TempFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        JPGFile2MatTempFile = Path("JPGFile2Mat.jpg");
        Mat2FileJPGTempFile = Path("Mat2FileJPG.jpg");
    }
    std::string Path(const std::string& name) const {
        return vantrel::JoinPath(dir_.path().toStdString(), name);
    }
    QTemporaryDir dir_;
};

cv::Mat Noise(int columns, int rows, int type = CV_8UC3) {
    cv::Mat frame(rows, columns, type);
    cv::randu(frame, 0, 256);
    return frame;
}

bool SameMat(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

}  // namespace

// The ratio is rounded to two decimals before the resize, so the intermediate sizes differ from
// an exact aspect-ratio resize; the crop offsets follow from them.
TEST(MatModifySize, ResizesByRoundedRatioThenCropsCentre) {
    struct Case {
        int columns, rows, target, resized_w, resized_h, x, y;
    };
    const Case cases[] = {
        {640, 480, 400, 533, 400, 66, 0},
        {480, 640, 400, 400, 533, 0, 66},
        {264, 324, 400, 400, 493, 0, 46},
        {264, 324, 110, 110, 135, 0, 12},
        {640, 480, 110, 146, 110, 18, 0},
        {1280, 720, 400, 714, 400, 157, 0},
        {800, 100, 400, 3333, 400, 1466, 0},
        {400, 400, 400, 400, 400, 0, 0},
        {100, 800, 400, 400, 3333, 0, 1466},
        // 4 / 1000 prints as 0.00: taken as 0.01, the smallest ratio the rounding gives.
        {1000, 4, 400, 40000, 400, 19800, 0},
        {3, 999, 110, 110, 11000, 0, 5445},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " -> " << c.target);
        const cv::Mat original = Noise(c.columns, c.rows);
        cv::Mat expected;
        cv::resize(original, expected, cv::Size(c.resized_w, c.resized_h), 0, 0, cv::INTER_LINEAR);
        expected = expected(cv::Rect(c.x, c.y, c.target, c.target)).clone();

        cv::Mat frame = original.clone();
        MatModifySize(frame, c.target, c.target);
        EXPECT_EQ(frame.cols, c.target);
        EXPECT_EQ(frame.rows, c.target);
        EXPECT_TRUE(SameMat(frame, expected));
    }
}

TEST(MatModifySize, EmptyFrameStaysEmpty) {
    cv::Mat frame;
    MatModifySize(frame, 400, 400);
    EXPECT_TRUE(frame.empty());
}

TEST(AddWaterMark, StampsPaleYellowTextNearTopLeftOnly) {
    cv::Mat frame(400, 400, CV_8UC3, cv::Scalar(0, 0, 0));
    AddWaterMark(frame);
    const cv::Vec3b stamp(200, 255, 255);
    int stamped = 0;
    for (int y = 0; y < frame.rows; ++y) {
        for (int x = 0; x < frame.cols; ++x) {
            const cv::Vec3b pixel = frame.at<cv::Vec3b>(y, x);
            if (pixel == cv::Vec3b(0, 0, 0)) continue;
            // Plain 8-connected lines: every drawn pixel has the exact colour.
            EXPECT_EQ(pixel, stamp) << x << "," << y;
            EXPECT_LT(x, 80);
            EXPECT_LT(y, 30);
            ++stamped;
        }
    }
    EXPECT_GT(stamped, 50);

    cv::Mat empty;
    AddWaterMark(empty);
    EXPECT_TRUE(empty.empty());
}

TEST_F(TempFiles, JPGFile2MatDecodesByContentThroughItsCopy) {
    // A grey BMP under a non-ASCII name: read by the station's own file calls, decoded as colour.
    const cv::Mat grey = Noise(264, 324, CV_8UC1);
    const std::string bmp = Path("scan.bmp");
    ASSERT_TRUE(cv::imwrite(bmp, grey));
    const std::string source = Path("指紋.bmp");
    ASSERT_TRUE(vantrel::ReplaceFile(source, ReadAll(bmp)));

    const cv::Mat frame = JPGFile2Mat(source);
    ASSERT_EQ(frame.type(), CV_8UC3);
    cv::Mat back;
    cv::cvtColor(frame, back, cv::COLOR_BGR2GRAY);
    EXPECT_TRUE(SameMat(back, grey));
    EXPECT_EQ(ReadAll(JPGFile2MatTempFile), ReadAll(source));  // the copy stays until next call
}

TEST_F(TempFiles, JPGFile2MatOnMissingFileLeavesEmptyCopy) {
    ASSERT_TRUE(vantrel::ReplaceFile(JPGFile2MatTempFile, "old copy"));
    EXPECT_TRUE(JPGFile2Mat(Path("missing.jpg")).empty());
    ASSERT_TRUE(Exists(JPGFile2MatTempFile));
    EXPECT_EQ(ReadAll(JPGFile2MatTempFile), "");
}

// A copy cut short (here by a file-size limit, as a full disk cuts it) is never decoded: a JPEG
// decodes without its last rows, grey, as if nothing were wrong. A small file is cut only when
// the copy is closed, a large one while it is written.
TEST_F(TempFiles, JPGFile2MatRefusesACutCopy) {
    for (const int edge : {100, 640}) {
        SCOPED_TRACE(edge);
        const std::string source = Path("photo.jpg");
        ASSERT_TRUE(cv::imwrite(source, Noise(edge, edge)));
        const rlim_t size = static_cast<rlim_t>(ReadAll(source).size());
        for (const rlim_t limit : {rlim_t{4 * 1024}, size / 2, size - 1}) {
            SCOPED_TRACE(limit);
            const FileSizeLimit cut(limit);
            ASSERT_TRUE(cut.Set());
            EXPECT_TRUE(JPGFile2Mat(source).empty());
        }
        EXPECT_FALSE(JPGFile2Mat(source).empty());
    }
}

TEST_F(TempFiles, Mat2FileJPGReplacesTargetAndRemovesTemporary) {
    const std::string target = Path("L1F.jpg");
    ASSERT_TRUE(vantrel::ReplaceFile(target, "previous"));
    const cv::Mat frame = Noise(264, 324);
    ASSERT_TRUE(Mat2FileJPG(frame, target));
    EXPECT_FALSE(Exists(Mat2FileJPGTempFile));
    const std::string bytes = ReadAll(target);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");  // a JPEG whatever the name asked
    const cv::Mat back = cv::imread(target, cv::IMREAD_COLOR);
    EXPECT_EQ(back.size(), frame.size());
}

TEST_F(TempFiles, Mat2FileJPGFailuresKeepTargetAndLeaveNoTemporary) {
    const std::string target = Path("L1F.jpg");
    ASSERT_TRUE(vantrel::ReplaceFile(target, "previous"));
    EXPECT_FALSE(Mat2FileJPG(cv::Mat(), target));
    EXPECT_EQ(ReadAll(target), "previous");
    EXPECT_FALSE(Exists(Mat2FileJPGTempFile));

    // A regular file where the target's folder should be: the copy cannot be made.
    EXPECT_FALSE(Mat2FileJPG(Noise(20, 20), vantrel::JoinPath(target, "inner.jpg")));
    EXPECT_EQ(ReadAll(target), "previous");
    EXPECT_FALSE(Exists(Mat2FileJPGTempFile));

    // An encoding that cannot be written (its folder is missing) leaves the target too.
    Mat2FileJPGTempFile = Path("no-such-folder/Mat2FileJPG.jpg");
    EXPECT_FALSE(Mat2FileJPG(Noise(20, 20), target));
    EXPECT_EQ(ReadAll(target), "previous");
}

TEST_F(TempFiles, UpdateImageViewFileKeepsPictureOnFailure) {
    ImageView view;
    QImage red(4, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    const std::string png = Path("portrait.png");
    ASSERT_TRUE(red.save(QString::fromStdString(png)));

    Update_ImageView_File(png, &view);
    ASSERT_FALSE(view.image().isNull());
    EXPECT_EQ(view.image().size(), QSize(4, 2));

    testing::internal::CaptureStderr();
    Update_ImageView_File(Path("missing.png"), &view);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("load image fail, "), std::string::npos) << log;
    EXPECT_EQ(view.image().size(), QSize(4, 2));
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::red));
}

TEST(ImageView, FitsPictureKeepingAspectRatioCentred) {
    ImageView view;
    view.resize(200, 100);
    view.setBackground(Qt::white);
    QImage square(10, 10, QImage::Format_RGB32);
    square.fill(Qt::blue);
    view.setImage(square);
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(100, 50), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(55, 5), QColor(Qt::blue));  // scaled up to 100 x 100
    EXPECT_EQ(shown.pixelColor(145, 95), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(45, 50), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(155, 50), QColor(Qt::white));
}

namespace {

// Counts the paints and the handler runs, so the two ways to the screen can be told apart.
class CountingWidget : public CustomWidget {
  public:
    int paints = 0;
    int handled = 0;
    CountingWidget() {
        SetPaintHandler([this](CustomWidget*) { ++handled; });
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        CustomWidget::paintEvent(event);
    }
};

QImage Filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

}  // namespace

TEST(CustomWidget, DirectDrawFromAnotherThreadOnlyShowsSurface) {
    CountingWidget widget;
    widget.resize(50, 40);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QTRY_VERIFY(widget.handled > 0);
    const int paints = widget.paints;
    const int handled = widget.handled;

    std::thread drawer([&widget] {
        for (int i = 0; i < 20; ++i) {
            DrawImageOnSurface(widget.GetDC(), Filled(30, 20, Qt::red), 10, 5);
        }
    });
    drawer.join();
    QTRY_VERIFY(widget.paints > paints);
    EXPECT_EQ(widget.handled, handled);
    EXPECT_LE(widget.paints - paints, 2);  // many draws, one queued repaint

    const QImage surface = widget.SurfaceImage();
    EXPECT_EQ(surface.pixelColor(10, 5), QColor(Qt::red));
    EXPECT_EQ(surface.pixelColor(39, 24), QColor(Qt::red));
    EXPECT_NE(surface.pixelColor(9, 5), QColor(Qt::red));
    EXPECT_NE(surface.pixelColor(40, 25), QColor(Qt::red));
}

TEST(CustomWidget, RealPaintReplacesDirectDrawWithHandlersPicture) {
    CustomWidget widget;
    widget.resize(60, 60);
    widget.SetPaintHandler([](CustomWidget* self) {
        DrawImageOnSurface(self->GetDC(), Filled(10, 10, Qt::green), 0, 0);
    });
    DrawImageOnSurface(widget.GetDC(), Filled(60, 60, Qt::red), 0, 0);
    const QImage shown = widget.grab().toImage();  // a paint of the toolkit's own
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_NE(shown.pixelColor(30, 30), QColor(Qt::red));
    EXPECT_EQ(widget.SurfaceImage().pixelColor(5, 5), QColor(Qt::green));

    widget.resize(80, 70);  // the picture follows the window's size
    widget.grab();
    EXPECT_EQ(widget.SurfaceImage().size(), QSize(80, 70));
}

TEST(CustomWidget, DrawClipsToWindowAndSurvivesWidgetGone) {
    QPointer<CustomWidget> gone;
    {
        CustomWidget widget;
        widget.resize(20, 20);
        gone = &widget;
        EXPECT_TRUE(DrawImageOnSurface(widget.GetDC(), Filled(50, 50, Qt::blue), -10, -10));
        EXPECT_EQ(widget.SurfaceImage().pixelColor(19, 19), QColor(Qt::blue));
        EXPECT_FALSE(DrawImageOnSurface(nullptr, Filled(5, 5, Qt::blue), 0, 0));
    }
    // The repaint queued for the widget is dropped, not delivered to freed memory.
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(TempFiles, UpdateCustomWidgetDrawsConvertedFrameAtTopLeft) {
    CustomWidget widget;
    widget.resize(120, 120);
    struct Case {
        int type;
        cv::Scalar value;
        QColor expected;
    };
    const Case cases[] = {
        {CV_8UC3, cv::Scalar(255, 0, 0), QColor(0, 0, 255)},       // BGR blue
        {CV_8UC4, cv::Scalar(0, 0, 255, 255), QColor(255, 0, 0)},  // BGRA red
        {CV_8UC1, cv::Scalar(77), QColor(77, 77, 77)},             // grey
    };
    for (const Case& c : cases) {
        cv::Mat frame(480, 640, c.type, c.value);
        Update_CustomWidget_Mat(frame, &widget, 110, 110);
        EXPECT_EQ(frame.size(), cv::Size(110, 110));
        const QImage surface = widget.SurfaceImage();
        EXPECT_EQ(surface.pixelColor(0, 0), c.expected);
        EXPECT_EQ(surface.pixelColor(109, 109), c.expected);
        EXPECT_NE(surface.pixelColor(115, 115), c.expected);
    }

    // A frame of another pixel type, an empty frame and an unreadable file draw nothing.
    DrawImageOnSurface(widget.GetDC(), Filled(120, 120, Qt::white), 0, 0);
    cv::Mat floats(100, 100, CV_32FC3, cv::Scalar(0.5, 0.5, 0.5));
    Update_CustomWidget_Mat(floats, &widget, 110, 110);
    cv::Mat empty;
    Update_CustomWidget_Mat(empty, &widget, 110, 110);
    Update_CustomWidget_File(Path("missing.jpg"), &widget, 110, 110);
    EXPECT_EQ(widget.SurfaceImage().pixelColor(50, 50), QColor(Qt::white));

    // From a file: decoded, cover-resized and drawn.
    const std::string png = Path("palm.png");
    ASSERT_TRUE(cv::imwrite(png, cv::Mat(200, 100, CV_8UC3, cv::Scalar(0, 255, 0))));
    Update_CustomWidget_File(png, &widget, 110, 110);
    EXPECT_EQ(widget.SurfaceImage().pixelColor(100, 100), QColor(0, 255, 0));
    EXPECT_EQ(widget.SurfaceImage().pixelColor(115, 100), QColor(Qt::white));
}

int main(int argc, char** argv) {
    // The build lists the cases by running this program, outside ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

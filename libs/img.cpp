// The picture widgets and the frame helpers every capture dialog and the main window share.
#include "img.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "box.h"
#include "files.h"
#include "log.h"

// ---------------------------------------------------------------------------------------------
// ImageView

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

// QImage shares its pixels until one side writes, so keeping a copy here is cheap. A null image is
// allowed and leaves just the background.
void ImageView::setImage(const QImage& image) {
    image_ = image;
    update();
}

void ImageView::setBackground(const QColor& colour) {
    background_ = colour;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (background_.isValid()) painter.fillRect(rect(), background_);
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    // KeepAspectRatio takes the largest size that fits: a 400 x 300 picture in a 158 x 158 view
    // becomes 158 x 118 and is drawn 20 pixels down.
    QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    // A very thin picture can round to a side of 0, for example 1000 x 1 in a view 158 wide; there
    // is nothing to draw then.
    if (fitted.isEmpty()) return;
    QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}

// ---------------------------------------------------------------------------------------------
// CustomWidget

CustomWidget::CustomWidget(QWidget* parent)
    : QWidget(parent), surface_(std::make_unique<vantrel::DrawingSurface>()) {
    // The widget paints every pixel itself from the surface.
    setAttribute(Qt::WA_OpaquePaintEvent);
    surface_->Resize(width(), height(), palette().color(QPalette::Window).rgba());
    // Runs on the drawing thread: only the check on the UI thread may touch the widget, and the
    // QPointer drops a repaint for a widget that has gone.
    QPointer<CustomWidget> self(this);
    // A raw pointer into the widget, read on the drawing thread. It holds only because drawing
    // threads must end before the widget goes.
    std::atomic<bool>* pending = &show_pending_;
    surface_->changed = [self, pending]() {
        // The first draw finds false and queues a repaint. Later draws find true and return, since
        // the queued repaint will show their pixels too.
        if (pending->exchange(true)) return;
        // The call is queued on the application object, not the widget, so it has a valid receiver
        // even if the widget is deleted before it runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self]() {
                if (self) self->ShowSurface();
            },
            Qt::QueuedConnection);
    };
}

CustomWidget::~CustomWidget() = default;

// The copy is made under the mutex so that a draw on another thread cannot change rows halfway.
// The result owns its pixels and stays valid after the lock is released; a surface without area
// gives a null image.
QImage CustomWidget::SurfaceImage() const {
    std::lock_guard<std::mutex> guard(surface_->mutex);
    if (surface_->width <= 0 || surface_->height <= 0) return {};
    QImage copy(surface_->width, surface_->height, QImage::Format_ARGB32);
    for (int y = 0; y < surface_->height; ++y) {
        std::memcpy(copy.scanLine(y),
                    surface_->pixels.data() + static_cast<size_t>(y) * surface_->width,
                    static_cast<size_t>(surface_->width) * sizeof(uint32_t));
    }
    return copy;
}

void CustomWidget::ShowSurface() {
    // Cleared before painting: a draw that arrives during the repaint then queues another one.
    // Cleared afterwards, a draw that came just after the copy would stay unseen.
    show_pending_ = false;
    surface_only_ = true;
    // repaint() paints before it returns, so paintEvent sees surface_only_ set. update() would
    // paint later, with the flag down again, and wipe the direct draw.
    repaint();
    surface_only_ = false;
}

void CustomWidget::resizeEvent(QResizeEvent* event) {
    surface_->Resize(event->size().width(), event->size().height(),
                     palette().color(QPalette::Window).rgba());
    QWidget::resizeEvent(event);
}

void CustomWidget::paintEvent(QPaintEvent* event) {
    if (!surface_only_) {
        // A hidden widget gets its resize event only when shown; the paint must not wait for it.
        if (surface_->width != width() || surface_->height != height()) {
            surface_->Resize(width(), height(), palette().color(QPalette::Window).rgba());
        }
        {
            // The lock ends with this block because the paint handler draws through
            // DrawImageOnSurface, which locks the same non-recursive mutex; holding it here would
            // deadlock.
            std::lock_guard<std::mutex> guard(surface_->mutex);
            std::fill(surface_->pixels.begin(), surface_->pixels.end(),
                      palette().color(QPalette::Window).rgba());
        }
        // The handler's draws queue one more repaint through `changed`. That one only shows the
        // surface and skips the handler, so painting does not loop.
        if (paint_handler_) paint_handler_(this);
    }
    QPainter painter(this);
    painter.drawImage(event->rect(), SurfaceImage(), event->rect());
}

bool DrawImageOnSurface(vantrel::HDC dc, const QImage& image, int x, int y) {
    if (dc == nullptr || image.isNull()) return false;
    // The rows are copied as raw 32-bit pixels, so the picture must be ARGB32 first. Converting
    // before the lock keeps the lock short.
    const QImage argb = image.format() == QImage::Format_ARGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    {
        std::lock_guard<std::mutex> guard(dc->mutex);
        // Clips to the part both share: a picture 100 wide at x = -20 on a surface 60 wide gives
        // x0 = 0 and x1 = 60, copied from source column 20 onwards.
        const int x0 = std::max(x, 0);
        const int x1 = std::min(x + argb.width(), dc->width);
        const int y0 = std::max(y, 0);
        const int y1 = std::min(y + argb.height(), dc->height);
        // With no shared columns x1 - x0 could be negative and turn into a huge size in the
        // memcpy. An empty row range simply ends the loop.
        if (x0 < x1) {
            for (int row = y0; row < y1; ++row) {
                const auto* from = reinterpret_cast<const uint32_t*>(argb.constScanLine(row - y));
                std::memcpy(dc->pixels.data() + static_cast<size_t>(row) * dc->width + x0,
                            from + (x0 - x), static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
            }
        }
    }
    // Called after the mutex is released, on the caller's thread, and also when clipping left
    // nothing to copy.
    if (dc->changed) dc->changed();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Frame helpers

namespace {

// The stored pictures were always scaled by a ratio printed with two decimals and read back.
double RoundedRatio(int shorter, int longer) {
    char text[32];
    // 1080 / 1920 is 0.5625 and becomes 0.56; the full value would give slightly different picture
    // sizes.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(shorter) / longer);
    return std::strtod(text, nullptr);
}

// True only when the target holds every byte of the source. The target is created (empty)
// even when the source cannot be opened.
bool CopyFileBytes(const std::string& from, const std::string& to) {
    QFile source(QString::fromStdString(from));
    QFile target(QString::fromStdString(to));
    const bool opened = source.open(QIODevice::ReadOnly);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    if (!opened) return false;
    target.write(source.readAll());
    target.close();
    // What reached the disk counts: a full disk or a file-size limit cuts the copy, and for a
    // small file the toolkit's buffer keeps that from the write.
    return QFileInfo(target.fileName()).size() == source.size();
}

}  // namespace

void MatModifySize(cv::Mat& frame, int width, int height) {
    if (frame.empty() || width <= 0 || height <= 0) return;
    const int columns = frame.cols;
    const int rows = frame.rows;
    double ratio = rows < columns ? RoundedRatio(rows, columns) : RoundedRatio(columns, rows);
    // A frame more than 200 times as long as it is wide rounds to 0.00, which names no size: the
    // smallest ratio the rounding gives still covers the target without dividing by zero.
    if (ratio < 0.01) ratio = 0.01;
    // The shorter side gets the target's length and the longer one follows from the ratio: 1920 x
    // 1080 for a 300 x 300 target becomes 535 x 300, and the crop then starts at x = 117.
    cv::Size resized = rows < columns ? cv::Size(static_cast<int>(height / ratio), height)
                                      : cv::Size(width, static_cast<int>(width / ratio));
    cv::resize(frame, frame, resized, 0, 0, cv::INTER_LINEAR);
    const int x = (frame.cols - width) / 2;
    const int y = (frame.rows - height) / 2;
    // Only a target that is not square can stick out of the resized frame; clip rather than throw.
    const cv::Rect crop = cv::Rect(x, y, width, height) & cv::Rect(0, 0, frame.cols, frame.rows);
    // clone() gives the frame its own memory; a bare crop would keep the whole resized picture
    // alive behind it.
    frame = frame(crop).clone();
}

void AddWaterMark(cv::Mat& frame) {
    if (frame.empty()) return;
    // The point is the left end of the text's baseline, not its top, and the colour is in blue,
    // green, red order. The text is drawn into the caller's frame.
    cv::putText(frame, "ZOLM", cv::Point(10, 20), cv::FONT_HERSHEY_PLAIN, 1.2,
                cv::Scalar(200, 255, 255), 2, 8);
}

cv::Mat JPGFile2Mat(const std::string& path) {
    QFile::remove(QString::fromStdString(JPGFile2MatTempFile));
    // A cut copy must not be decoded: OpenCV turns the missing rows of a JPEG into grey without
    // complaint, and the result would be stored as a person's picture.
    if (!CopyFileBytes(path, JPGFile2MatTempFile)) return {};
    try {
        return cv::imread(JPGFile2MatTempFile, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        return {};
    }
}

bool Mat2FileJPG(const cv::Mat& frame, const std::string& path) {
    const QString temp = QString::fromStdString(Mat2FileJPGTempFile);
    bool encoded = false;
    try {
        // imwrite picks the format from the extension of the temporary file, so the extension of
        // `path` has no influence.
        encoded = !frame.empty() && cv::imwrite(Mat2FileJPGTempFile, frame);
    } catch (const cv::Exception&) {
        encoded = false;
    }
    std::string bytes;
    // The order matters: the target is replaced only after encoding and reading back have both
    // succeeded.
    const bool copied = encoded && vantrel::ReadWholeFile(Mat2FileJPGTempFile, bytes) &&
                        vantrel::ReplaceFile(path, bytes);
    QFile::remove(temp);
    return copied;
}

void Update_CustomWidget_Mat(cv::Mat& frame, CustomWidget* widget, int width, int height) {
    if (widget == nullptr) return;
    vantrel::HDC dc = widget->GetDC();
    if (dc == nullptr) return;
    // This resizes the caller's own frame, which stays that way after the call.
    MatModifySize(frame, width, height);
    // The picture below takes 8 bits per channel, and cvtColor keeps the depth it is given.
    if (frame.empty() || frame.depth() != CV_8U) return;
    cv::Mat rgba;
    switch (frame.channels()) {
        case 3:
            cv::cvtColor(frame, rgba, cv::COLOR_BGR2RGBA);
            break;
        case 4:
            cv::cvtColor(frame, rgba, cv::COLOR_BGRA2RGBA);
            break;
        case 1:
            cv::cvtColor(frame, rgba, cv::COLOR_GRAY2RGBA);
            break;
        default:
            return;
    }
    // QImage only wraps the memory of `rgba`, row stride included, so `rgba` must outlive it. The
    // draw call copies the pixels before it returns.
    const QImage picture(rgba.data, rgba.cols, rgba.rows, static_cast<qsizetype>(rgba.step),
                         QImage::Format_RGBA8888);
    DrawImageOnSurface(dc, picture, 0, 0);
}

void Update_CustomWidget_File(const std::string& path, CustomWidget* widget, int width,
                              int height) {
    cv::Mat frame = JPGFile2Mat(path);
    // A file that cannot be decoded leaves the widget showing what it had.
    if (frame.empty()) return;
    Update_CustomWidget_Mat(frame, widget, width, height);
}

void Update_ImageView_File(const std::string& path, ImageView* view) {
    if (view == nullptr) return;
    std::string error;
    const QImage picture = LoadImageFile(path, &error);
    if (picture.isNull()) {
        vantrel::LogLine("load image fail, " + error);
        return;
    }
    view->setImage(picture);
}

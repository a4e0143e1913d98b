// The picture widgets the dialogs share (an image view, a custom-painted widget with its own
// device context) and the frame helpers: cover-resize with centre crop, the watermark, JPEG
// conversion through the temporary files, drawing frames and files into the widgets.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "surface.h"

// Shows one picture scaled (down or up) to fit inside the view, keeping its aspect ratio,
// centred; the rest of the view shows the background colour when one is set.
class ImageView : public QWidget {
    Q_OBJECT
  public:
    explicit ImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    QImage image() const { return image_; }
    // An invalid colour (the default) paints no background of its own.
    void setBackground(const QColor& colour);
    QColor background() const { return background_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
    QColor background_;
};

// A widget whose window has a picture of its own, the DrawingSurface that GetDC() hands out as
// its device context. Two ways reach the screen:
// - a direct draw (any thread) writes into the surface under its mutex; the surface's `changed`
//   then queues a repaint on the UI thread that only shows the surface;
// - a real paint event (shown, exposed, resized) clears the surface to the background, runs the
//   paint handler (which draws into the surface the same way), then shows the surface. So what a
//   direct draw left behind lasts until the next real paint, as on a device context.
class CustomWidget : public QWidget {
    Q_OBJECT
  public:
    using PaintHandler = std::function<void(CustomWidget* widget)>;

    explicit CustomWidget(QWidget* parent = nullptr);
    ~CustomWidget() override;

    // The device context of the widget's window; it lives as long as the widget, so every
    // thread that may draw on it must have ended before the widget goes.
    vantrel::HDC GetDC() const { return surface_.get(); }
    void SetPaintHandler(PaintHandler handler) { paint_handler_ = std::move(handler); }
    // The surface's pixels as a picture (a copy, taken under the surface's mutex).
    QImage SurfaceImage() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ShowSurface();  // UI thread: the repaint a direct draw asked for

    std::unique_ptr<vantrel::DrawingSurface> surface_;
    PaintHandler paint_handler_;
    bool surface_only_ = false;              // the paint under way only shows the surface
    std::atomic<bool> show_pending_{false};  // one queued repaint stands for many draws
};

// Copies a picture into the surface with its top-left corner at (x, y), clipped to the surface,
// then tells the surface's view. False when there is no surface or no picture.
bool DrawImageOnSurface(vantrel::HDC dc, const QImage& image, int x, int y);

// The frame becomes exactly width x height: scaled to cover, then centre-cropped. The scale
// ratio is rounded to two decimals first, as the stored pictures have always been made.
void MatModifySize(cv::Mat& frame, int width, int height);
// Stamps "ZOLM" near the top-left corner; an empty frame stays as it is.
void AddWaterMark(cv::Mat& frame);
// Decodes an image file through a copy in JPGFile2MatTempFile; empty when it cannot.
cv::Mat JPGFile2Mat(const std::string& path);
// Encodes the frame as JPEG through Mat2FileJPGTempFile; true only when the target now holds
// the whole new file (else it keeps what it held).
bool Mat2FileJPG(const cv::Mat& frame, const std::string& path);
// MatModifySize, then draws the frame at the widget's top-left corner through its GetDC().
void Update_CustomWidget_Mat(cv::Mat& frame, CustomWidget* widget, int width, int height);
void Update_CustomWidget_File(const std::string& path, CustomWidget* widget, int width, int height);
// Loads the file as a picture for 96 DPI into the view; on failure logs and keeps the old one.
void Update_ImageView_File(const std::string& path, ImageView* view);

// The portrait dialog, and the photo-dialog machinery that the palm dialog shares with it: the
// layout, the buttons, the camera preview task, snapshot, choose file and Save.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <atomic>
#include <functional>
#include <memory>
#include <opencv2/videoio.hpp>
#include <string>

#include "img.h"
#include "lang.h"

// The widgets of a photo dialog; the palm dialog's record is the same, with its label.
struct CameraUI {
    QDialog* Dialog = nullptr;
    QLabel* mainLabel = nullptr;  // palm only
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* snacpButton = nullptr;
    QPushButton* connectButton = nullptr;
    QPushButton* choosefileButton = nullptr;
    CustomWidget* mainImage = nullptr;
};

extern CameraUI camera_ui;
extern std::string PersonCameraFile;
extern std::atomic<int> cam_loop;
extern std::atomic<int> cam_flag;

// Every photo dialog opens its camera here; tests put a camera of their own in its place.
using CameraFactory = std::function<cv::VideoCapture(int index)>;
extern CameraFactory OpenCamera;
// The camera by index through any back end the system has.
cv::VideoCapture OpenSystemCamera(int index);

CameraUI Show_Camera(QWidget* owner, const std::string& Path, const std::string& Path2,
                     const std::string& Language, const std::string& Device,
                     const std::string& Camera, const std::string& folder);
CameraUI SetupCameraUI(QWidget* owner);
void LangCameraUI();
void DrawDefaultCamera(CustomWidget* widget);

// The portrait of a project: PhotoCapture.jpg in the project folder `folder` of the data root.
std::string PortraitFile(const std::string& Path, const std::string& folder);

// The camera index of a configuration text: its leading decimal number, 0 when it has none.
int CameraIndex(const std::string& text);

namespace photo {

// What sets the portrait and the palm dialog apart.
struct Kind {
    const TextTable* title;
    const char* picture;  // icon and default picture in the resource folder "icons"
    const std::string* target;
    const std::string* temp;  // the picture waiting for Save
    std::atomic<int>* loop;
    std::atomic<int>* snap;
    bool flip;                            // palm frames are shown upside down
    int snapshot_size;                    // edge of the written picture
    const char* close_line;               // logged when the preview ends
    void (*paint)(CustomWidget* widget);  // the picture area's paint handler
};

// The layout of either dialog; a palm dialog has its label above the picture.
CameraUI Setup(QWidget* owner, bool with_label);
// Titles and button texts in the shared configuration's language.
void ApplyTexts(const CameraUI& ui, const Kind& kind);
// The default picture, or the stored target when it exists, at 400 x 400.
void DrawDefault(const Kind& kind, CustomWidget* widget);
// Hand cursors, handlers, the idle button set; `keeper` owns the dialog for the tasks.
void Prepare(const CameraUI& ui, const Kind& kind, std::shared_ptr<QDialog> keeper);
// The preview task on camera `index`: frames until snap, the end of the loop or a failed read.
// `ended` turns true when its dialog ends; from then on the flags belong to a later dialog.
void Preview(CameraUI ui, const Kind& kind, std::shared_ptr<QDialog> keeper,
             std::shared_ptr<const std::atomic<bool>> ended, int index);

// The two-part filter of the open-file dialog ("name|patterns") in the toolkit's own form.
QString FileDialogFilter(const std::string& filter);

}  // namespace photo

// The portrait dialog and the photo-dialog machinery shared with the palm dialog.
#include "camera.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <thread>

#include "box.h"
#include "device.h"
#include "dialog_guard.h"
#include "files.h"
#include "log.h"

CameraUI camera_ui;
std::string PersonCameraFile;
std::atomic<int> cam_loop{0};
std::atomic<int> cam_flag{0};

cv::VideoCapture OpenSystemCamera(int index) { return cv::VideoCapture(index, cv::CAP_ANY); }
CameraFactory OpenCamera = OpenSystemCamera;

std::string PortraitFile(const std::string& Path, const std::string& folder) {
    return vantrel::JoinPath(vantrel::JoinPath(Path, folder), "PhotoCapture.jpg");
}

int CameraIndex(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) return 0;
    return static_cast<int>(value);
}

namespace photo {
namespace {

constexpr int kPicture = 400;  // every picture is drawn and cropped at 400 x 400
const char kFilter[] = "Image Files(*.jpg;*.png;*.jpeg;*.bmp)|*.jpg;*.png;*.jpeg;*.bmp";
const char kChooseFile[] = "選擇檔案";

enum class Buttons { kIdle, kPreviewing, kPictureReady };

void SetButtons(const CameraUI& ui, Buttons state) {
    ui.choosefileButton->setEnabled(state != Buttons::kPreviewing);
    ui.connectButton->setEnabled(state != Buttons::kPreviewing);
    ui.snacpButton->setEnabled(state == Buttons::kPreviewing);
    ui.saveButton->setEnabled(state == Buttons::kPictureReady);
}

void PostButtons(const CameraUI& ui, Buttons state) {
    PostToDialog(ui.Dialog, [ui, state]() { SetButtons(ui, state); });
}

// While the camera opens, choose file and connect are held off; snap and save keep their state,
// which a failed open leaves as it was.
void HoldWhileOpening(const CameraUI& ui, bool held) {
    ui.choosefileButton->setEnabled(!held);
    ui.connectButton->setEnabled(!held);
}

void ChooseFile(const CameraUI& ui, const Kind& kind) {
    QFileDialog chooser(
        ui.Dialog, QString::fromStdString(Lang(L_Message_ChooseImageFile, config_value.Language)),
        QString(), FileDialogFilter(kFilter));
    chooser.setFileMode(QFileDialog::ExistingFile);
    // The filter's name already lists its patterns; the toolkit would show them a second time.
    chooser.setOption(QFileDialog::HideNameFilterDetails);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    if (chooser.exec() != QDialog::Accepted) return;
    const QStringList chosen = chooser.selectedFiles();
    if (chosen.size() != 1) {
        ShowBox(ui.Dialog, QMessageBox::Critical, L_Control_Fail, L_Message_LoadImageFail1);
        return;
    }
    cv::Mat frame = JPGFile2Mat(chosen.front().toStdString());
    if (frame.empty()) {
        ShowBox(ui.Dialog, QMessageBox::Critical, L_Control_Fail, L_Message_LoadImageFail2);
        return;
    }
    MatModifySize(frame, kPicture, kPicture);
    AddWaterMark(frame);
    if (kind.snapshot_size != kPicture)
        MatModifySize(frame, kind.snapshot_size, kind.snapshot_size);
    if (!Mat2FileJPG(frame, *kind.temp)) {
        ShowBox(ui.Dialog, QMessageBox::Critical, L_Control_Fail, L_Message_FileIOFail);
        return;
    }
    Update_CustomWidget_File(*kind.temp, ui.mainImage, kPicture, kPicture);
    ui.saveButton->setEnabled(true);
}

// The target is replaced only by a whole copy; when that fails the operator is told and the
// picture waits in the temporary file, so nothing captured is lost.
void Save(const CameraUI& ui, const Kind& kind) {
    std::string bytes;
    if (!vantrel::ReadWholeFile(*kind.temp, bytes) || !vantrel::ReplaceFile(*kind.target, bytes)) {
        ShowBox(ui.Dialog, QMessageBox::Critical, L_Control_Fail, L_Message_FileIOFail);
        return;
    }
    *kind.loop = 0;
    *kind.snap = 0;
    QFile::remove(QString::fromStdString(*kind.temp));
    ui.Dialog->done(1);
}

void Cancel(const CameraUI& ui, const Kind& kind) {
    *kind.loop = 0;
    *kind.snap = 0;
    ui.Dialog->done(2);
}

QPushButton* AddButton(QHBoxLayout* row, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setAutoDefault(false);  // the dialog has no default button
    row->addWidget(button);
    return button;
}

}  // namespace

QString FileDialogFilter(const std::string& filter) {
    const size_t bar = filter.find('|');
    if (bar == std::string::npos) return QString::fromStdString(filter);
    QString patterns = QString::fromStdString(filter.substr(bar + 1));
    patterns.replace(';', ' ');
    return QString::fromStdString(filter.substr(0, bar)) + " (" + patterns + ")";
}

CameraUI Setup(QWidget* owner, bool with_label) {
    CameraUI ui;
    auto* dialog = new GuardedDialog(owner);
    ui.Dialog = dialog;
    // The dialog is as high as its contents need and cannot be resized: 400 would leave the
    // picture area, its margins, the palm's label and the buttons overlapping.
    auto* outer = new QVBoxLayout(dialog);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* picture_box = new QWidget(dialog);
    auto* picture_layout = new QVBoxLayout(picture_box);
    picture_layout->setContentsMargins(10, 10, 10, 10);
    if (with_label) {
        ui.mainLabel = new QLabel(picture_box);
        ui.mainLabel->setAlignment(Qt::AlignCenter);
        ui.mainLabel->setFont(QFont("Segoe UI", 20));
        picture_layout->addWidget(ui.mainLabel);
    }
    picture_box->setMinimumWidth(kPicture);
    auto* area = new QWidget(picture_box);
    area->setFixedSize(300, kPicture);
    auto* area_layout = new QHBoxLayout(area);
    area_layout->setContentsMargins(0, 0, 0, 0);
    ui.mainImage = new CustomWidget(area);
    area_layout->addWidget(ui.mainImage);
    picture_layout->addWidget(area);
    outer->addWidget(picture_box);

    auto* button_box = new QWidget(dialog);
    // The buttons share the dialog's 400 width rather than widen it.
    button_box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(button_box);
    row->setContentsMargins(10, 0, 10, 10);
    ui.choosefileButton = AddButton(row, button_box);
    ui.connectButton = AddButton(row, button_box);
    ui.snacpButton = AddButton(row, button_box);
    ui.saveButton = AddButton(row, button_box);
    ui.cancelButton = AddButton(row, button_box);
    outer->addWidget(button_box);
    return ui;
}

void ApplyTexts(const CameraUI& ui, const Kind& kind) {
    ui.Dialog->setWindowTitle(LangText(*kind.title));
    ui.connectButton->setText(LangText(L_Button_ConnectCamera));
    ui.snacpButton->setText(LangText(L_Button_CapturePhoto));
    ui.saveButton->setText(LangText(L_Button_Save));
    ui.cancelButton->setText(LangText(L_Button_Cancel));
    ui.choosefileButton->setText(QString::fromUtf8(kChooseFile));
}

void DrawDefault(const Kind& kind, CustomWidget* widget) {
    if (QFile::exists(QString::fromStdString(*kind.target))) {
        Update_CustomWidget_File(*kind.target, widget, kPicture, kPicture);
        return;
    }
    // The default picture has clear parts, which a decoded frame would turn black: it is laid
    // over the widget's background first, then drawn as any frame.
    const QImage picture = LoadImageFile(FilePathFromBox("icons", kind.picture));
    if (picture.isNull()) return;
    QImage laid(picture.size(), QImage::Format_RGB32);
    laid.fill(widget->palette().color(QPalette::Window));
    QPainter(&laid).drawImage(0, 0, picture);
    laid = laid.convertToFormat(QImage::Format_BGR888);
    cv::Mat frame = cv::Mat(laid.height(), laid.width(), CV_8UC3, laid.bits(),
                            static_cast<size_t>(laid.bytesPerLine()))
                        .clone();
    Update_CustomWidget_Mat(frame, widget, kPicture, kPicture);
}

void Prepare(const CameraUI& ui, const Kind& kind, std::shared_ptr<QDialog> keeper) {
    ui.Dialog->setWindowIcon(QIcon(QPixmap::fromImage(ImageFromBox("icons", kind.picture))));
    for (QPushButton* button :
         {ui.choosefileButton, ui.connectButton, ui.snacpButton, ui.saveButton, ui.cancelButton}) {
        button->setCursor(Qt::PointingHandCursor);
    }
    const Kind* k = &kind;
    ui.mainImage->SetPaintHandler(k->paint);
    QObject::connect(ui.choosefileButton, &QPushButton::clicked, ui.Dialog,
                     [ui, k]() { ChooseFile(ui, *k); });
    // A camera can take seconds to open: a preview started in this dialog may outlive it while
    // the next dialog already runs its own.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(ui.Dialog, &QDialog::finished, ui.Dialog, [ended]() { *ended = true; });
    // The dialog must not own itself through its own handler: the handler keeps a weak hold.
    std::weak_ptr<QDialog> weak = keeper;
    QObject::connect(ui.connectButton, &QPushButton::clicked, ui.Dialog, [ui, k, weak, ended]() {
        if (std::shared_ptr<QDialog> owner = weak.lock()) {
            // The loop flag is raised and the buttons held here, before the task runs: a Cancel
            // or close box while the camera opens must stand, and a second click must find
            // connect off, or it would open the camera twice.
            *k->loop = 1;
            HoldWhileOpening(ui, true);
            // The configuration is the UI thread's: the task gets the index it names.
            std::thread(Preview, ui, std::cref(*k), owner, ended, CameraIndex(config_value.Camera))
                .detach();
        }
    });
    QObject::connect(ui.snacpButton, &QPushButton::clicked, ui.Dialog, [k]() {
        if (*k->loop == 1) *k->snap = 1;
    });
    QObject::connect(ui.saveButton, &QPushButton::clicked, ui.Dialog, [ui, k]() { Save(ui, *k); });
    QObject::connect(ui.cancelButton, &QPushButton::clicked, ui.Dialog,
                     [ui, k]() { Cancel(ui, *k); });
    static_cast<GuardedDialog*>(ui.Dialog)->SetClosingGuard([ui, k]() {
        if (*k->loop == 0) return;
        *k->loop = 0;
        *k->snap = 0;
        ShowBox(ui.Dialog, QMessageBox::Critical, L_Control_Alert, L_Message_Disconnect);
    });
    SetButtons(ui, Buttons::kIdle);
}

void Preview(CameraUI ui, const Kind& kind, std::shared_ptr<QDialog> keeper,
             std::shared_ptr<const std::atomic<bool>> ended, int index) {
    // The dialog's ending cleared the flags; whatever they hold after it is a later dialog's.
    auto own = [&ended]() { return !*ended; };
    cv::VideoCapture camera = OpenCamera(index);
    if (!camera.isOpened()) {
        if (own()) {
            *kind.loop = 0;
            *kind.snap = 0;
        }
        QDialog* owner = ui.Dialog;
        PostToDialog(owner, [ui]() { HoldWhileOpening(ui, false); });
        PostToDialog(owner, [owner, index]() {
            const std::string& language = config_value.Language;
            ShowBox(owner, QMessageBox::Warning, Lang(L_Control_Fail, language),
                    vantrel::Format(Lang(L_Message_ConnectCameraFail, language), index));
        });
        camera.release();
        return;
    }
    PostButtons(ui, Buttons::kPreviewing);
    cv::Mat frame;
    for (;;) {
        if (!own()) break;
        if (*kind.loop == 0) {
            PostButtons(ui, Buttons::kIdle);
            break;
        }
        if (*kind.snap == 1) {
            *kind.snap = 0;
            *kind.loop = 0;
            if (kind.snapshot_size != kPicture) {
                MatModifySize(frame, kind.snapshot_size, kind.snapshot_size);
            }
            if (Mat2FileJPG(frame, *kind.temp)) {
                PostButtons(ui, Buttons::kPictureReady);
            } else {
                QDialog* owner = ui.Dialog;
                PostToDialog(owner, [owner]() {
                    ShowBox(owner, QMessageBox::Critical, L_Control_Fail, L_Message_FileIOFail);
                });
                PostButtons(ui, Buttons::kIdle);
            }
            break;
        }
        bool read = false;
        try {
            read = camera.read(frame);
        } catch (const cv::Exception&) {
            read = false;
        }
        if (!read) {
            // The flags fall before the buttons come back: a connect clicked as soon as they
            // show raises the loop flag for its own preview, and that raise must stand.
            if (own()) {
                *kind.loop = 0;
                *kind.snap = 0;
            }
            PostButtons(ui, Buttons::kIdle);
            break;
        }
        if (frame.empty()) continue;
        MatModifySize(frame, kPicture, kPicture);
        if (kind.flip) cv::flip(frame, frame, 0);
        AddWaterMark(frame);
        Update_CustomWidget_Mat(frame, ui.mainImage, kPicture, kPicture);
    }
    camera.release();
    frame.release();
    vantrel::LogLine(kind.close_line);
    keeper.reset();
}

}  // namespace photo

namespace {

const photo::Kind kPortrait{&L_Dialog_CapturePhoto,
                            "camera.png",
                            &PersonCameraFile,
                            &CameraCaptureTempFile,
                            &cam_loop,
                            &cam_flag,
                            false,
                            110,
                            "camera close",
                            DrawDefaultCamera};

std::shared_ptr<QDialog> camera_keeper;  // the current dialog, for its preview tasks

}  // namespace

CameraUI SetupCameraUI(QWidget* owner) { return photo::Setup(owner, false); }

void LangCameraUI() { photo::ApplyTexts(camera_ui, kPortrait); }

void DrawDefaultCamera(CustomWidget* widget) { photo::DrawDefault(kPortrait, widget); }

CameraUI Show_Camera(QWidget* owner, const std::string& Path, const std::string& Path2,
                     const std::string& Language, const std::string& Device,
                     const std::string& Camera, const std::string& folder) {
    camera_ui = SetupCameraUI(owner);
    camera_keeper = KeepDialog(camera_ui.Dialog);
    config_value = Config{Path, Path2, Language, Device, Camera};
    PersonCameraFile = PortraitFile(Path, folder);
    photo::Prepare(camera_ui, kPortrait, camera_keeper);
    LangCameraUI();
    return camera_ui;
}

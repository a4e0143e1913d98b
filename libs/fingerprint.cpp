// The fingerprint dialog and its scanner tasks.
#include "fingerprint.h"

#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <thread>

#include "box.h"
#include "device.h"
#include "dialog_guard.h"
#include "files.h"
#include "lang.h"
#include "log.h"
#include "scanner.h"

// Captures one finger from three angles: button clicks on the UI thread set atomic flags and start
// detached threads, which call the scanner under ScannerLock and post their widget changes back.
// Show_FingerPrint must come first, since it fills fingerprint_ui, which LangFingerPrintUI and the
// Update functions use. Connect leaves its connection in con, which the capture task reads.
// Capture raises cap_loop and cap_flag, and its task fetches frames until cap_flag drops or
// snp_flag asks for a picture. When that task ends it clears cap_loop, which wakes the threads
// waiting for Stop or Close.
FingerPrintUI fingerprint_ui;
std::atomic<char> SelectFingerPrintAngle{'F'};
std::string PersonFingerPrintFileFront;
std::string PersonFingerPrintFileLeft;
std::string PersonFingerPrintFileRight;

// The connection that connect_device got from the driver; zero stands for a failed connect.
std::atomic<int64_t> con{0};
// 1 from the Capture click until the capture task has ended. Change it through SetCapLoop, or
// sleeping waiters are not woken.
std::atomic<int> cap_loop{0};
// The wish to go on capturing: zero lets the loop finish its current frame and then end. It does
// not tell whether the loop has ended; cap_loop does.
std::atomic<int> cap_flag{0};
// 1 asks the loop to end and save its last frame; the capture task sets it back to 0.
std::atomic<int> snp_flag{0};

namespace {

constexpr int kFrameWidth = 264;
constexpr int kFrameHeight = 324;
constexpr uint8_t kBitsPerPixel = 8;
constexpr uint16_t kFullFrame = 10;
constexpr uint16_t kBmp = 13;
const char kPlaceholder[] = "fingerprint_non.png";
const char kPictureProperty[] = "picture";  // what the live view paints between frames

// What a task needs of its dialog, taken when it starts: a task that outlives its dialog keeps
// to that dialog's widgets and files, which stay alive while it holds the keeper.
struct Task {
    FingerPrintUI ui;
    std::string front;
    std::string left;
    std::string right;
    // Null in the base copy that the handlers hold; filled for each started task, so that the
    // widgets behind ui outlive the thread.
    std::shared_ptr<QDialog> keeper;
};

// Owns the current dialog between calls. The next Show_FingerPrint replaces it, and the earlier
// dialog is then deleted once its last task has let go too.
std::shared_ptr<QDialog> fingerprint_keeper;

// The waiters sleep until the capture task clears cap_loop.
std::mutex loop_mutex;
std::condition_variable loop_ended;

void SetCapLoop(int value) {
    {
        std::lock_guard<std::mutex> guard(loop_mutex);
        // Stored under the mutex although it is atomic: otherwise the change could fall between a
        // waiter's test and its sleep, and the wake-up would be lost.
        cap_loop = value;
    }
    // A Stop waiter and a Close waiter can sleep at the same time, so all are woken.
    loop_ended.notify_all();
}

void WaitForLoopEnd() {
    std::unique_lock<std::mutex> guard(loop_mutex);
    // The condition is tested before sleeping, so with no capture running, as when Close is
    // clicked right after opening, this returns at once.
    loop_ended.wait(guard, [] { return cap_loop != 1; });
}

// The system's last error code, as the log line has always shown it.
int LastError() { return static_cast<int>(static_cast<uint32_t>(errno)); }

// The phases of the dialog as its buttons show them. Close belongs to no phase and stays enabled
// throughout.
enum class Buttons { kNotConnected, kConnecting, kConnected, kCapturing };

// Sets all four buttons on each call, so no state depends on the one before. kConnecting matches
// none of the tests and therefore turns all four off.
void SetButtons(const FingerPrintUI& ui, Buttons state) {
    ui.connectButton->setEnabled(state == Buttons::kNotConnected);
    ui.captureButton->setEnabled(state == Buttons::kConnected);
    ui.takeButton->setEnabled(state == Buttons::kCapturing);
    ui.stopButton->setEnabled(state == Buttons::kCapturing);
}

void PaintMainView(CustomWidget* widget) {
    // Before UpdateFile has stored a picture the property is unset and converts to a null image,
    // which leaves the surface alone.
    const QImage picture = widget->property(kPictureProperty).value<QImage>();
    if (picture.isNull()) return;
    DrawImageOnSurface(
        widget->GetDC(),
        picture.scaled(widget->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 0, 0);
}

// Anything but 'L' or 'R' means the front file, the same fallback that Take uses for the view. The
// reference points into the task, so it must not outlive it.
const std::string& TargetOf(const Task& task, char angle) {
    if (angle == 'L') return task.left;
    if (angle == 'R') return task.right;
    return task.front;
}

// Widget changes of a task reach the UI thread later, and only while its dialog is shown.
void PostStatus(const Task& task, const TextTable& text) {
    QLabel* status = task.ui.statusLabel;
    // Only the table's address travels to the UI thread, so the table must outlive the queued
    // call; a temporary would leave a dangling pointer. The language is looked up when the text is
    // shown.
    const TextTable* table = &text;
    PostToDialog(task.ui.Dialog, [status, table]() { status->setText(LangText(*table)); });
}

void PostButtons(const Task& task, Buttons state) {
    const FingerPrintUI ui = task.ui;
    PostToDialog(ui.Dialog, [ui, state]() { SetButtons(ui, state); });
}

void PostFailBox(const Task& task, const TextTable& text) {
    // The box waits for its OK on the UI thread, so the posting task goes on and releases the
    // scanner lock without waiting for the user.
    QDialog* owner = task.ui.Dialog;
    const TextTable* table = &text;
    PostToDialog(
        owner, [owner, table]() { ShowBox(owner, QMessageBox::Critical, L_Control_Fail, *table); });
}

// The click has shown the connecting set already (see Show_FingerPrint).
void connect_device(Task task) {
    try {
        // A capture task holds this lock for its whole run, so a connect started meanwhile waits
        // here until that capture is over.
        std::lock_guard<std::mutex> calls(ScannerLock());
        con = scanner::ConnectCaptureDriver(0);
        if (con != 0) {
            PostStatus(task, L_Message_Connected);
            PostButtons(task, Buttons::kConnected);
        } else {
            PostStatus(task, L_Message_ConnectingFail);
            PostButtons(task, Buttons::kNotConnected);
            PostFailBox(task, L_Message_ConnectingFail);
        }
    } catch (const std::exception& failure) {
        // An exception that leaves a thread's function ends the whole process, so it is logged
        // here instead.
        vantrel::LogLine(std::string("connect_device error: ") + failure.what());
    }
}

// Saves the image that GetImage last fetched into the selected angle's file.
void Take(const Task& task, int64_t connection, intptr_t image) {
    QFile::remove(QString::fromStdString(FingerPrintCaptureTempFile));
    // A save the library reports as failed may still have left part of a BMP, which must not
    // become the finger's picture; a full disk is no quiet matter either.
    const bool saved =
        scanner::SaveImage(connection, image, kBmp, FingerPrintCaptureTempFile.c_str()) == 0;
    cv::Mat original = saved ? JPGFile2Mat(FingerPrintCaptureTempFile) : cv::Mat();
    if (original.empty()) {
        vantrel::LogLineStdout("original.Empty()");
        PostFailBox(task, L_Message_FileIOFail);
        return;
    }
    const char angle = SelectFingerPrintAngle;
    const std::string view(1, angle == 'L' || angle == 'R' ? angle : 'F');
    const std::string target = TargetOf(task, angle);
    AddWaterMark(original);
    if (!Mat2FileJPG(original, target)) {
        PostFailBox(task, L_Message_FileIOFail);
        return;
    }
    QDialog* dialog = task.ui.Dialog;
    PostToDialog(dialog, [dialog, target, view]() {
        // The views are reached through the dialog now shown, which is the task's own while it
        // is visible.
        if (fingerprint_ui.Dialog != dialog) return;
        Update_FP_File(target, view);
        Update_FP_File(target, "M");
    });
    QFile::remove(QString::fromStdString(FingerPrintCaptureTempFile));
}

// What a capture step answers when the scanner is gone: the frame the library still holds is
// the last one before, and will never change.
bool ScannerGone(int32_t result) { return result == -1 || result == -10; }

// The click has raised cap_loop and cap_flag, cleared snp_flag and shown the capturing set (see
// Show_FingerPrint). The task never raises cap_flag itself: making the handles grabs a frame,
// which can take half a second, and a stop made meanwhile must stand.
void capture_device(Task task) {
    std::lock_guard<std::mutex> calls(ScannerLock());
    bool looping = false;
    try {
        const int64_t connection = con;
        const intptr_t capture = scanner::CreateCaptureHandle(connection);
        if (capture == 0) PostStatus(task, L_Message_CaptureFail1);
        const intptr_t image = scanner::CreateImageHandle(connection, kBitsPerPixel, kFullFrame);
        if (image == 0) PostStatus(task, L_Message_CaptureFail2);
        looping = true;
        bool gone = false;
        do {
            PostStatus(task, L_Message_Capturing);
            if (ScannerGone(scanner::Capture(connection, capture))) {
                gone = true;
                break;
            }
            scanner::GetImage(connection, image);
            vantrel::HDC dc = task.ui.mainImage->GetDC();
            if (dc == nullptr) {
                vantrel::LogLine(vantrel::Format(
                    std::string("Could not Get primary display err:%d.\n"), LastError()));
            }
            scanner::DisplayImage(connection, dc, image, 0, 0, kFrameWidth, kFrameHeight);
        } while (snp_flag != 1 && cap_flag != 0);
        if (gone) {
            // A Take pressed meanwhile would save the frozen frame as this finger's.
            cap_flag = 0;
            snp_flag = 0;
        } else {
            PostStatus(task, L_Message_Connected);
            if (snp_flag == 1) {
                snp_flag = 0;
                Take(task, connection, image);
                cap_flag = 0;
            }
        }
        scanner::DestroyCaptureHandle(connection, capture);
        scanner::DestroyImageHandle(connection, image);
        // The flag falls before the buttons come back: a Capture clicked as soon as they show
        // raises it for its own loop, and that raise must stand.
        SetCapLoop(0);
        if (gone) {
            // Connect again once the scanner is back; until then nothing can be captured.
            PostStatus(task, L_Message_CaptureFail1);
            PostButtons(task, Buttons::kNotConnected);
            PostFailBox(task, L_Message_Disconnect);
        } else {
            PostButtons(task, Buttons::kConnected);
        }
    } catch (const std::exception& failure) {
        SetCapLoop(0);
        vantrel::LogLine(std::string("capture_device error: ") + failure.what());
        PostStatus(task, L_Message_CaptureFail1);
        // A failure inside the loop keeps the capturing set; one before it gives back the set
        // the dialog had before the click.
        if (!looping) PostButtons(task, Buttons::kConnected);
    }
}

// The capture task's last set turns Stop off; this waiter's answer may come before or after
// it, and so only keeps Stop on for a loop that runs again by then.
void wait_stop_device(Task task) {
    WaitForLoopEnd();
    QPushButton* stop = task.ui.stopButton;
    PostToDialog(task.ui.Dialog, [stop]() { stop->setEnabled(cap_loop == 1); });
}

void wait_close_device(Task task) {
    // Waits on a thread of its own, because waiting in the click handler would freeze the window
    // and hold up the posted changes.
    WaitForLoopEnd();
    QDialog* dialog = task.ui.Dialog;
    // Result 1 tells the Close button from the close box, which ends with 0.
    PostToDialog(dialog, [dialog]() { dialog->done(1); });
}

// Left button on an angle view selects that angle.
class AngleClicks : public QObject {
  public:
    AngleClicks(QObject* parent, std::function<void(char)> select)
        : QObject(parent), select_(std::move(select)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Views are told apart by the property that Show_FingerPrint sets on them; a watched
            // object without it is ignored.
            const QVariant angle = watched->property("angle");
            if (angle.isValid()) select_(angle.toChar().toLatin1());
        }
        // The press is only observed: false passes it on to the view.
        return false;
    }

  private:
    std::function<void(char)> select_;
};

// A handler of the dialog shown, which is fingerprint_ui's.
void SelectAngle(const Task& task, char angle) {
    SelectFingerPrintAngle = angle;
    const std::string code(1, angle);
    Update_FP_Check(code);
    if (cap_loop != 0) return;
    Update_FP_File(TargetOf(task, angle), code);
    Update_FP_File(TargetOf(task, angle), "M");
}

QWidget* Column(QWidget* parent, QBoxLayout* layout) {
    auto* box = new QWidget(parent);
    // The box takes ownership of the layout, and the zero margins keep nested boxes from adding to
    // the widths planned below.
    box->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    return box;
}

ImageView* WhiteView(QWidget* parent) {
    auto* view = new ImageView(parent);
    view->setBackground(Qt::white);
    return view;
}

// One angle: its check mark and label in a row, its picture below.
QWidget* AngleBox(QWidget* parent, ImageView** check, QLabel** label, ImageView** picture) {
    // The double pointers are fields of the caller's FingerPrintUI, filled in here; the widgets
    // themselves are owned by their parents.
    auto* box = Column(parent, new QVBoxLayout);
    auto* row = Column(box, new QHBoxLayout);
    *check = new ImageView(row);
    (*check)->setFixedSize(16, 16);
    *label = new QLabel(row);
    (*label)->setAlignment(Qt::AlignCenter);
    row->layout()->addWidget(*check);
    row->layout()->addWidget(*label);
    *picture = WhiteView(box);
    // Stretched into the box at the frame's proportions.
    (*picture)->setMinimumHeight(86 * kFrameHeight / kFrameWidth);
    box->layout()->addWidget(row);
    box->layout()->addWidget(*picture);
    return box;
}

}  // namespace

// Creates and arranges the widgets only; texts, handlers and pictures come from Show_FingerPrint.
// The returned struct holds plain pointers that are valid as long as the dialog lives.
FingerPrintUI SetupFingerPrintUI(QWidget* owner) {
    FingerPrintUI ui;
    auto* dialog = new GuardedDialog(owner);
    ui.Dialog = dialog;
    auto* grid = new QGridLayout(dialog);
    // Both columns and the gaps fit the dialog's fixed width of 375.
    grid->setContentsMargins(9, 9, 9, 9);
    grid->setHorizontalSpacing(6);

    auto* left = Column(dialog, new QVBoxLayout);
    left->setFixedWidth(kFrameWidth);
    auto* view = Column(left, new QVBoxLayout);
    ui.mainLabel = new QLabel(view);
    ui.mainLabel->setAlignment(Qt::AlignCenter);
    ui.mainLabel->setFont(QFont("Segoe UI", 20));
    ui.mainImage = new CustomWidget(view);
    ui.mainImage->setFixedSize(kFrameWidth, kFrameHeight);
    QPalette white = ui.mainImage->palette();
    white.setColor(QPalette::Window, Qt::white);
    ui.mainImage->setPalette(white);
    ui.statusLabel = new QLabel(view);
    ui.statusLabel->setAlignment(Qt::AlignCenter);
    view->layout()->addWidget(ui.mainLabel);
    view->layout()->addWidget(ui.mainImage);
    view->layout()->addWidget(ui.statusLabel);
    auto* buttons = Column(left, new QHBoxLayout);
    // The list gives the order from left to right. Five buttons of at most 45 take 225 of the
    // column's 264, which leaves 39 for the gaps.
    for (QPushButton** button :
         {&ui.connectButton, &ui.captureButton, &ui.takeButton, &ui.stopButton, &ui.closeButton}) {
        *button = new QPushButton(buttons);
        (*button)->setAutoDefault(false);  // the dialog has no default button
        (*button)->setMaximumWidth(45);
        buttons->layout()->addWidget(*button);
    }
    left->layout()->addWidget(view);
    left->layout()->addWidget(buttons);

    auto* right = Column(dialog, new QVBoxLayout);
    // AngleBox uses the same 86 for its minimum picture height, 86 * 324 / 264 = 105 in whole
    // numbers, so the two must change together.
    right->setFixedWidth(86);
    ui.frontBox = AngleBox(right, &ui.frontcheckImage, &ui.frontLabel, &ui.frontImage);
    ui.leftBox = AngleBox(right, &ui.leftcheckImage, &ui.leftLabel, &ui.leftImage);
    ui.rightBox = AngleBox(right, &ui.rightcheckImage, &ui.rightLabel, &ui.rightImage);
    for (QWidget* box : {ui.frontBox, ui.leftBox, ui.rightBox}) right->layout()->addWidget(box);

    grid->addWidget(left, 0, 0);
    grid->addWidget(right, 0, 1);
    dialog->setWindowIcon(QIcon(QPixmap::fromImage(ImageFromBox("icons", "fingerprint.png"))));
    // The widths add up to 9 + 264 + 6 + 86 + 9 = 374, within 375. The height comes from the
    // layout, so every widget must be in place before this.
    dialog->setFixedSize(375, dialog->sizeHint().height());
    return ui;
}

void LangFingerPrintUI() {
    // mainLabel and statusLabel are left out: the first depends on the finger's code, the second
    // on what the tasks report.
    const FingerPrintUI& ui = fingerprint_ui;
    ui.Dialog->setWindowTitle(LangText(L_Dialog_FingerPrint));
    ui.connectButton->setText(LangText(L_Button_Connect));
    ui.captureButton->setText(LangText(L_Button_CaptureFP));
    ui.takeButton->setText(LangText(L_Button_Takepic));
    ui.stopButton->setText(LangText(L_Button_Cppause));
    ui.closeButton->setText(LangText(L_Button_Close));
    ui.frontLabel->setText(LangText(L_Label_FrontFp));
    ui.leftLabel->setText(LangText(L_Label_LeftFp));
    ui.rightLabel->setText(LangText(L_Label_RightFp));
}

void Update_FP_File(const std::string& path, const std::string& view) {
    const FingerPrintUI& ui = fingerprint_ui;
    const std::string placeholder = FilePathFromBox("icons", kPlaceholder);
    QImage picture =
        LoadImageFile(QFile::exists(QString::fromStdString(path)) ? path : placeholder);
    if (picture.isNull()) picture = ImageFromBox("icons", kPlaceholder);
    if (view == "F") {
        ui.frontImage->setImage(picture);
    } else if (view == "L") {
        ui.leftImage->setImage(picture);
    } else if (view == "R") {
        ui.rightImage->setImage(picture);
    } else if (view == "M") {
        ui.mainImage->setProperty(kPictureProperty, picture);
        ui.mainImage->update();
    }
}

void Update_FP_Check(const std::string& angle) {
    const FingerPrintUI& ui = fingerprint_ui;
    if (angle != "F" && angle != "L" && angle != "R") return;
    const QImage check = ImageFromBox("icons", "check.png");
    const QImage noncheck = ImageFromBox("icons", "noncheck.png");
    ui.frontcheckImage->setImage(angle == "F" ? check : noncheck);
    ui.leftcheckImage->setImage(angle == "L" ? check : noncheck);
    ui.rightcheckImage->setImage(angle == "R" ? check : noncheck);
}

FingerPrintUI Show_FingerPrint(QWidget* owner, const std::string& Path, const std::string& Path2,
                               const std::string& Language, const std::string& Device,
                               const std::string& Camera, const std::string& folder,
                               const std::string& code) {
    const std::string stem = vantrel::JoinPath(vantrel::JoinPath(Path, folder), code);
    PersonFingerPrintFileFront = stem + "F.jpg";
    PersonFingerPrintFileLeft = stem + "L.jpg";
    PersonFingerPrintFileRight = stem + "R.jpg";

    fingerprint_ui = SetupFingerPrintUI(owner);
    fingerprint_keeper = KeepDialog(fingerprint_ui.Dialog);
    config_value = Config{Path, Path2, Language, Device, Camera};
    const FingerPrintUI& ui = fingerprint_ui;
    ui.mainLabel->setText(QString::fromStdString(LangFinger(code, Language)));

    // What every handler and task of this dialog works on; the handlers hold the dialog weakly,
    // or the dialog would own itself.
    Task base{ui, PersonFingerPrintFileFront, PersonFingerPrintFileLeft, PersonFingerPrintFileRight,
              nullptr};
    std::weak_ptr<QDialog> weak = fingerprint_keeper;
    auto start = [base, weak](void (*task)(Task)) {
        Task copy = base;
        copy.keeper = weak.lock();
        if (copy.keeper) std::thread(task, std::move(copy)).detach();
    };
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui.connectButton, ui.captureButton, ui.takeButton, ui.stopButton, ui.closeButton,
             ui.frontImage, ui.leftImage, ui.rightImage}) {
        widget->setCursor(Qt::PointingHandCursor);
    }
    // Connect and Capture switch their button sets at the click, so that a second click finds
    // the button off and one click starts one task.
    QObject::connect(ui.connectButton, &QPushButton::clicked, ui.Dialog, [ui, start]() {
        ui.statusLabel->setText(LangText(L_Message_Connecting));
        SetButtons(ui, Buttons::kConnecting);
        start(connect_device);
    });
    QObject::connect(ui.captureButton, &QPushButton::clicked, ui.Dialog, [ui, start]() {
        SetCapLoop(1);
        cap_flag = 1;
        snp_flag = 0;  // no Take left from before counts for this loop
        SetButtons(ui, Buttons::kCapturing);
        start(capture_device);
    });
    // Take turns itself off at once: the save takes a moment, and a second press of a double
    // click must not stand as a Take for the next loop. A loop that is ending or gone takes no
    // picture.
    QObject::connect(ui.takeButton, &QPushButton::clicked, ui.Dialog, [ui]() {
        ui.takeButton->setEnabled(false);
        if (cap_loop == 1 && cap_flag == 1) snp_flag = 1;
    });
    QObject::connect(ui.stopButton, &QPushButton::clicked, ui.Dialog, [ui, start]() {
        ui.stopButton->setEnabled(false);
        cap_flag = 0;
        start(wait_stop_device);
    });
    QObject::connect(ui.closeButton, &QPushButton::clicked, ui.Dialog, [start]() {
        cap_flag = 0;
        start(wait_close_device);
    });
    ui.frontImage->setProperty("angle", QChar('F'));
    ui.leftImage->setProperty("angle", QChar('L'));
    ui.rightImage->setProperty("angle", QChar('R'));
    auto* clicks = new AngleClicks(ui.Dialog, [base](char angle) { SelectAngle(base, angle); });
    for (ImageView* view : {ui.frontImage, ui.leftImage, ui.rightImage}) {
        view->installEventFilter(clicks);
    }
    QDialog* dialog = ui.Dialog;
    static_cast<GuardedDialog*>(dialog)->SetClosingGuard([dialog]() {
        if (cap_loop == 0) return;
        cap_flag = 0;
        ShowBox(dialog, QMessageBox::Critical, L_Control_Alert, L_Message_Disconnect);
    });
    ui.mainImage->SetPaintHandler(PaintMainView);

    Update_FP_File(PersonFingerPrintFileFront, "F");
    Update_FP_File(PersonFingerPrintFileLeft, "L");
    Update_FP_File(PersonFingerPrintFileRight, "R");
    Update_FP_File(PersonFingerPrintFileFront, "M");
    ui.statusLabel->setText(QString());
    Update_FP_Check("F");
    SelectFingerPrintAngle = 'F';
    snp_flag = 0;
    SetButtons(ui, Buttons::kNotConnected);
    LangFingerPrintUI();
    return fingerprint_ui;
}

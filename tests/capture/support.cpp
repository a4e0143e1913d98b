// The capture tests' QApplication, watcher and picture helpers.
#include "support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <set>
#include <thread>

#include "box.h"
#include "dialog_guard.h"

namespace capture_test {

namespace fs = std::filesystem;

Watcher::Watcher() {
    // The timer also fires inside a dialog's own modal loop, so a box is answered while the code
    // that opened it is still blocked there.
    QObject::connect(&timer_, &QTimer::timeout, [this]() { Poll(); });
    timer_.start(10);
}

Watcher::~Watcher() { timer_.stop(); }

void Watcher::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        QWidget* owner = box->parentWidget();
        boxes.push_back({box->icon(), box->windowTitle().toStdString(), box->text().toStdString(),
                         owner ? owner->windowTitle().toStdString() : std::string()});
        box->done(QMessageBox::Ok);
    } else if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
        file_dialog_title = chooser->windowTitle();
        file_dialog_filters = chooser->nameFilters();
        // An empty queue and an empty front entry both cancel the chooser, but only a queued entry
        // is consumed.
        if (choices_.empty() || choices_.front().empty()) {
            if (!choices_.empty()) choices_.pop_front();
            chooser->reject();
            return;
        }
        // The file name field takes a chosen file only while it has no focus, and it gets the
        // focus when the dialog is activated, which may come before this answer or after it.
        if (QWidget* focus = chooser->focusWidget()) focus->clearFocus();
        chooser->selectFile(QString::fromStdString(choices_.front()));
        static_cast<QDialog*>(chooser)->accept();  // through the public base
        // A dialog that did not take the file is still open: it gets the same choice again
        // instead of the next one.
        if (!chooser->isVisible()) choices_.pop_front();
    }
}

ErrorLog::ErrorLog() : path_((FreshFolder("stderr") / "stderr.txt").string()) {
    // Text still buffered belongs to the old stream, so it is flushed before the descriptor
    // changes hands; the destructor flushes again so that late text lands in the file.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
}

ErrorLog::~ErrorLog() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

std::string ErrorLog::Text() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

// Guards posting_threads and hold_when. The two flags are atomic instead, because a held thread
// polls them without the lock.
std::mutex posts_mutex;
std::set<std::thread::id> posting_threads;
std::function<bool()> hold_when;  // set while a hold is wanted
std::atomic<bool> holding{false};
std::atomic<bool> released{true};

// Runs on the thread that made the hand-over. The predicate is called with posts_mutex locked, so
// it must not call Threads, Release or HoldAfter, which lock it too.
void WatchPost() {
    bool hold = false;
    {
        std::lock_guard<std::mutex> guard(posts_mutex);
        posting_threads.insert(std::this_thread::get_id());
        if (hold_when && hold_when()) {
            hold = true;
            // Cleared on the first match, so one request holds one thread.
            hold_when = nullptr;
        }
    }
    // The wait happens outside the lock; otherwise Release could not take the mutex and other
    // posting threads would block.
    if (!hold) return;
    holding = true;
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    holding = false;
}

}  // namespace

Posts::Posts() {
    std::lock_guard<std::mutex> guard(posts_mutex);
    posting_threads.clear();
    hold_when = nullptr;
    after_post_for_test = WatchPost;
}

Posts::~Posts() {
    // A thread still held would spin forever, so it is let go before the hook is removed.
    Release();
    after_post_for_test = nullptr;
}

void Posts::HoldAfter(int nth) {
    // The count lives on the heap because copies of the std::function must share it. With nth = 3
    // the predicate sees 1, 2, then 3, and holds the third hand-over.
    auto count = std::make_shared<int>(0);
    HoldAfterFirst([count, nth]() { return ++*count == nth; });
}

void Posts::HoldAfterFirst(std::function<bool()> when) {
    // Must come before the predicate is installed: a thread matching it while released is still
    // true would run straight through.
    released = false;
    std::lock_guard<std::mutex> guard(posts_mutex);
    hold_when = std::move(when);
}

bool Posts::Holding() const { return holding; }

void Posts::Release() {
    {
        std::lock_guard<std::mutex> guard(posts_mutex);
        // Also cancels a hold that has not matched yet.
        hold_when = nullptr;
    }
    released = true;
}

int Posts::Threads() const {
    std::lock_guard<std::mutex> guard(posts_mutex);
    return static_cast<int>(posting_threads.size());
}

bool Posts::Drained(const std::function<bool()>& done) {
    if (!WaitFor(done)) return false;
    // Queued calls run in posting order, so once this marker has run, those posted earlier to the
    // UI thread have run too. The flag is shared because the marker may run after a timed-out wait
    // has returned.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ran]() { *ran = true; }, Qt::QueuedConnection);
    return WaitFor([ran]() { return ran->load(); });
}

// The condition is tested before the clock, so one that already holds returns true without running
// any events. Timers fire during the wait, which lets a Watcher answer boxes meanwhile.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

bool AllGone(const std::vector<QPointer<QDialog>>& dialogs) {
    return WaitFor([&]() {
        for (const QPointer<QDialog>& dialog : dialogs) {
            // A QPointer becomes null only on deletion, so a dialog that is merely hidden still
            // counts.
            if (!dialog.isNull()) return false;
        }
        return true;
    });
}

void Settle(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

fs::path FreshFolder(const std::string& name) {
    // One counter serves all names, giving for example stderr-1 and then pictures-2. It is not
    // synchronised, so calls belong on one thread.
    static int serial = 0;
    fs::path folder = fs::temp_directory_path() /
                      ("vantrel-capture-" + std::to_string(::getpid())) /
                      (name + "-" + std::to_string(++serial));
    fs::create_directories(folder);
    return folder;
}

namespace {

cv::Mat TwoTone() {
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(0, 0, 220));
    picture(cv::Rect(0, 240, 640, 240)).setTo(cv::Scalar(220, 0, 0));
    return picture;
}

// Averages 5 x 5 pixels, clipped at the borders: around (0, 0) only the 3 x 3 pixels inside the
// picture count.
Colour Mean(const cv::Mat& picture, int x, int y) {
    const cv::Rect square =
        cv::Rect(x - 2, y - 2, 5, 5) & cv::Rect(0, 0, picture.cols, picture.rows);
    const cv::Scalar mean = cv::mean(picture(square));
    return {static_cast<int>(mean[0]), static_cast<int>(mean[1]), static_cast<int>(mean[2])};
}

}  // namespace

void WriteTwoTonePicture(const std::string& path) { cv::imwrite(path, TwoTone()); }

void WriteTwoToneVideo(const std::string& path, int frames) {
    cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25,
                           cv::Size(640, 480));
    ASSERT_TRUE(writer.isOpened());
    const cv::Mat picture = TwoTone();
    for (int i = 0; i < frames; ++i) writer.write(picture);
}

Colour ColourAt(const std::string& file, int x, int y) {
    return Mean(cv::imread(file, cv::IMREAD_COLOR), x, y);
}

Colour ColourAt(const QImage& image, int x, int y) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // The Mat borrows the pixels of rgb, which must outlive it. QImage pads rows to four bytes, so
    // the stride is passed: 110 pixels take 330 bytes but occupy 332.
    cv::Mat wrapped(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                    static_cast<size_t>(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(wrapped, bgr, cv::COLOR_RGB2BGR);
    return Mean(bgr, x, y);
}

bool HasWatermark(const std::string& file) {
    const cv::Mat picture = cv::imread(file, cv::IMREAD_COLOR);
    if (picture.empty()) return false;
    // Red and green must together exceed blue: grey (90, 90, 90) gives 0, while B, G, R of (200,
    // 240, 240) gives 40 and counts.
    auto yellow = [](const cv::Vec3b& p) { return (p[1] + p[2]) / 2 - p[0] > 25; };
    bool stamped = false;
    for (int y = 0; y < picture.rows; ++y) {
        for (int x = 0; x < picture.cols; ++x) {
            if (!yellow(picture.at<cv::Vec3b>(y, x))) continue;
            // A single yellow pixel outside the 70 x 30 corner fails the whole picture.
            if (x >= 70 || y >= 30) return false;
            stamped = true;
        }
    }
    return stamped;
}

// The gap between the limits rejects mixtures: at row 240 of the two-tone picture the square spans
// two red and three blue rows, about r 88 and b 132, which is neither colour.
bool IsRed(Colour c) { return c.r > 150 && c.b < 80 && c.g < 80; }
bool IsBlue(Colour c) { return c.b > 150 && c.r < 80 && c.g < 80; }

}  // namespace capture_test

// What the capture tests share: a QApplication with a private application-data folder, a
// watcher that answers message boxes and file dialogs as they come up, and waiting helpers.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace capture_test {

struct Box {
    QMessageBox::Icon icon;
    std::string title;
    std::string text;
    std::string owner;  // the owner window's title
};

// Answers every modal message box with OK and every open-file dialog with the next queued
// choice (a path, or the empty text to cancel), recording what each showed.
class Watcher {
  public:
    Watcher();
    ~Watcher();
    void ChooseNext(const std::string& path) { choices_.push_back(path); }
    std::vector<Box> boxes;
    QString file_dialog_title;
    QStringList file_dialog_filters;

  private:
    void Poll();
    QTimer timer_;
    std::deque<std::string> choices_;
};

// The process's standard error stream goes to a file while this lives, and what it holds can be
// read at any time, so a test can wait for a task's log line.
class ErrorLog {
  public:
    ErrorLog();
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;
    std::string Text() const;
    bool Holds(const std::string& text) const { return Text().find(text) != std::string::npos; }

  private:
    std::string path_;
    int saved_ = -1;
};

// Watches the tasks' hand-overs to the UI thread while it lives (one at a time): it counts the
// threads that made them, and can hold a task right after one of them until Release, stopped
// between two of its steps.
class Posts {
  public:
    Posts();
    ~Posts();
    Posts(const Posts&) = delete;
    Posts& operator=(const Posts&) = delete;
    // Holds the thread that makes the n-th hand-over from now (1 the next).
    void HoldAfter(int nth);
    // Holds the thread that makes the first hand-over after which `when` holds; `when` runs on
    // that thread.
    void HoldAfterFirst(std::function<bool()> when);
    bool Holding() const;
    void Release();
    // How many threads have handed something over.
    int Threads() const;
    // Runs the event loop until `done` holds and everything handed over until then has run.
    bool Drained(const std::function<bool()>& done);
};

// Runs the event loop until `done` holds or the time is up; true when it holds.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds limit = std::chrono::seconds(20));
// Waits until every dialog has been deleted, which a replaced dialog is once the tasks that
// draw into it have ended: the owner of the dialogs must not go before.
bool AllGone(const std::vector<QPointer<QDialog>>& dialogs);
// Lets queued calls run for a moment.
void Settle(std::chrono::milliseconds time = std::chrono::milliseconds(50));

// A fresh folder under the test's temporary root.
std::filesystem::path FreshFolder(const std::string& name);

// A 640 x 480 picture: red above, blue below, so crops and flips show.
void WriteTwoTonePicture(const std::string& path);
// A motion-JPEG video of `frames` such pictures.
void WriteTwoToneVideo(const std::string& path, int frames);

// Mean colour (B, G, R) of a small square of a decoded file or a picture.
struct Colour {
    int b, g, r;
};
Colour ColourAt(const std::string& file, int x, int y);
Colour ColourAt(const QImage& image, int x, int y);
bool IsRed(Colour c);
// True when the watermark's pale yellow stands near the picture's top-left corner, and only
// there (the pictures it is tested on are grey elsewhere).
bool HasWatermark(const std::string& file);
bool IsBlue(Colour c);

}  // namespace capture_test

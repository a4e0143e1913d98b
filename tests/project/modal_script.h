// Plays the operator's part in modal windows: each message box or dialog that comes up is
// recorded and handled by the next step of the script, so a handler's nested loops can run.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

class ModalScript {
  public:
    struct Seen {
        std::string title;
        std::string text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool box = false;

        friend bool operator==(const Seen&, const Seen&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Seen& s) {
            return out << "{" << s.title << ", " << s.text << ", icon " << s.icon << "}";
        }
    };
    // What a message box with this title, text and icon is seen as.
    static Seen Box(const std::string& title, const std::string& text, QMessageBox::Icon icon) {
        return {title, text, icon, true};
    }

    ModalScript() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    // The next message box gets this button pressed.
    void Answer(QMessageBox::StandardButton button) {
        steps_.push_back([button](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (box && box->button(button))
                box->button(button)->click();
            else
                dialog->reject();
        });
    }
    // The next modal window (not a message box) is handed to `action`, which must end it.
    void Then(std::function<void(QDialog*)> action) { steps_.push_back(std::move(action)); }

    // Every modal window seen so far, in order; windows beyond the script are rejected.
    std::vector<Seen> seen;
    // How each message box seen shows its text (plain or rich), in order.
    std::vector<Qt::TextFormat> formats;
    // The texts of the message boxes seen, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Seen& s : seen) texts.push_back(s.text);
        return texts;
    }
    bool Finished() const { return steps_.empty(); }

  private:
    void Poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        for (const QPointer<QDialog>& done : handled_) {
            if (done == dialog) return;
        }
        handled_.emplace_back(dialog);
        Seen s;
        s.title = dialog->windowTitle().toStdString();
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            s.text = box->text().toStdString();
            s.icon = box->icon();
            s.box = true;
            formats.push_back(box->textFormat());
        }
        seen.push_back(s);
        if (steps_.empty()) {
            dialog->reject();
            return;
        }
        auto step = std::move(steps_.front());
        steps_.pop_front();
        // From an event of its own: a step may open the next modal window, and this timer does
        // not fire again while its own call is still running.
        QPointer<QDialog> target(dialog);
        QTimer::singleShot(0, [step, target] {
            if (target) step(target);
        });
    }

    QTimer timer_;
    std::deque<std::function<void(QDialog*)>> steps_;
    std::vector<QPointer<QDialog>> handled_;
};

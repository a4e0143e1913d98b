// Acting on the modal window that a test's call opens, without blocking the test: a timer looks
// for it while the call's modal loop runs.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

// Runs `act` once on the first active modal widget of type T (a dialog, a message box). Stops
// looking when it goes out of scope, so a call that opens nothing leaves nothing behind.
template <class T>
class NextModal {
  public:
    explicit NextModal(std::function<void(T*)> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
            if (modal == nullptr || ran_) return;
            ran_ = true;
            timer_.stop();
            act_(modal);
        });
        timer_.start(5);
    }

    bool ran() const { return ran_; }

  private:
    std::function<void(T*)> act_;
    QTimer timer_;
    bool ran_ = false;
};

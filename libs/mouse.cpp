// The left-button watcher behind OnLeftButton.
#include "mouse.h"

#include <QMouseEvent>
#include <QWidget>
#include <utility>

namespace {

class LeftButtonWatcher : public QObject {
  public:
    LeftButtonWatcher(QWidget* widget, QEvent::Type type, std::function<void()> action)
        : QObject(widget), widget_(widget), type_(type), action_(std::move(action)) {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A watcher sees events before the widget does, also those a disabled widget would
        // refuse, so a picture inside a disabled group must not act.
        if (event->type() == type_ && widget_->isEnabled() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            action_();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QWidget* widget_;
    QEvent::Type type_;
    std::function<void()> action_;
};

}  // namespace

void OnLeftButton(QWidget* widget, QEvent::Type type, std::function<void()> action) {
    new LeftButtonWatcher(widget, type, std::move(action));
}

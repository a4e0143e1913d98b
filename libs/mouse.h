// Acting on one mouse button of any widget: clickable pictures and the buttons that act on the
// release of the left button instead of a click.
#pragma once

#include <QEvent>
#include <functional>

class QWidget;

// Runs `action` on every `type` event (QEvent::MouseButtonPress or MouseButtonRelease) of the
// left button that reaches `widget` while it is enabled, wherever the pointer is then. The widget
// still handles the event itself. The watcher lives as long as the widget.
void OnLeftButton(QWidget* widget, QEvent::Type type, std::function<void()> action);

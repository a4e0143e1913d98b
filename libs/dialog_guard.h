// What the dialogs share: their texts in the shared configuration's language, a dialog whose close
// box runs a guard, the message boxes they raise, handing a task's widget changes to the UI thread,
// and keeping a dialog alive while the tasks that draw into it still run.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "lang.h"

// The table's text in the language of config_value, for a widget.
QString LangText(const TextTable& table);

// Takes the Escape that QDialog would turn into reject(), for a window that has no cancel
// button and so must not end on it; false (the event untouched) for every other key.
bool SwallowEscape(QKeyEvent* event);

// A capture dialog: the close box ends in reject(), where the guard runs first and never keeps
// the dialog open, and the dialog then ends with result 0 (neither OK nor Cancel). Escape does
// nothing: the dialog has no cancel button.
class GuardedDialog : public QDialog {
  public:
    explicit GuardedDialog(QWidget* owner) : QDialog(owner) {}
    void SetClosingGuard(std::function<void()> guard) { guard_ = std::move(guard); }
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::function<void()> guard_;
};

// A modal box owned by `owner` with one OK button.
void ShowBox(QWidget* owner, QMessageBox::Icon icon, const std::string& title,
             const std::string& text);
// Title and text from the tables, in the shared configuration's language.
void ShowBox(QWidget* owner, QMessageBox::Icon icon, const TextTable& title, const TextTable& text);

// Tests only: when set, runs on the posting thread right after each hand-over below, so that a
// test can hold a task between the change it handed over and its next step.
extern std::atomic<void (*)()> after_post_for_test;

// Runs `change` on the UI thread, later, and only while `dialog` is still shown: a task that
// outlives its dialog changes nothing any more.
template <class Change>
void PostToDialog(QDialog* dialog, Change change) {
    QPointer<QDialog> guard(dialog);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, change = std::move(change)]() mutable {
            if (guard && guard->isVisible()) change();
        },
        Qt::QueuedConnection);
    if (void (*hook)() = after_post_for_test.load()) hook();
}

// Shared ownership of a dialog for the tasks that draw into its widgets: the last owner to let
// go has the dialog deleted on the UI thread, so no task ever draws into a deleted widget.
std::shared_ptr<QDialog> KeepDialog(QDialog* dialog);

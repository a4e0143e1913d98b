// The texts, closing guard, message boxes and dialog lifetime shared by the dialogs.
#include "dialog_guard.h"

#include "device.h"
#include "message_box.h"

std::atomic<void (*)()> after_post_for_test{nullptr};

QString LangText(const TextTable& table) {
    return QString::fromStdString(Lang(table, config_value.Language));
}

bool SwallowEscape(QKeyEvent* event) {
    // The same test as QDialog's own, so that no key it would cancel on gets through.
    if (!event->matches(QKeySequence::Cancel)) return false;
    event->accept();
    return true;
}

void GuardedDialog::reject() {
    if (guard_) guard_();
    QDialog::reject();
}

void GuardedDialog::keyPressEvent(QKeyEvent* event) {
    if (!SwallowEscape(event)) QDialog::keyPressEvent(event);
}

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const std::string& title,
             const std::string& text) {
    RunMessageBox(owner, icon, QString::fromStdString(title), QString::fromStdString(text));
}

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const TextTable& title,
             const TextTable& text) {
    ShowBox(owner, icon, Lang(title, config_value.Language), Lang(text, config_value.Language));
}

std::shared_ptr<QDialog> KeepDialog(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    return std::shared_ptr<QDialog>(dialog, [guard](QDialog*) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return;
        QMetaObject::invokeMethod(
            app, [guard]() { delete guard.data(); }, Qt::QueuedConnection);
    });
}

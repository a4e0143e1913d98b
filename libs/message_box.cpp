// Message boxes at least as wide as their titles: the toolkit sizes a box by its text alone, so a
// short text left a title bar too narrow to show a four-character title.
#include "message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace {

// Beside its text a title bar holds the window's icon and up to three buttons (minimise,
// maximise, close); Windows draws each button 46 wide, the widest of the usual frames.
constexpr int kTitleBarRoom = 16 + 3 * 46 + 2 * 12;

}  // namespace

int TitleBarWidth(const QString& title) {
    // Frames draw their titles in a caption font of their own, often bold; the toolkit's
    // caption font for its own title bars, made bold, measures no narrower.
    QFont caption = QApplication::font("QMdiSubWindowTitleBar");
    caption.setBold(true);
    return QFontMetrics(caption).horizontalAdvance(title) + kTitleBarRoom;
}

int RunMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                  QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, owner);
    // Texts carry paths and typed data, never markup.
    box.setTextFormat(Qt::PlainText);
    // The box fixes its size from its layout's minimum each time it is shown; a spacer over the
    // whole bottom row raises that minimum to the title's width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        const int width = TitleBarWidth(title) - margins.left() - margins.right();
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box.exec();
}

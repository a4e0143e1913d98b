// The station's message boxes: modal, owned by the window whose operation raised them, their text
// shown as it stands, and wide enough for the title bar to show the whole title.
#pragma once

#include <QMessageBox>
#include <QString>

// The width a title bar needs to show `title` whole beside the window's icon and its buttons.
int TitleBarWidth(const QString& title);

// Runs a box owned by `owner` and returns the button that ended it. The box is at least
// TitleBarWidth(title) wide; a box whose text needs more keeps its own width.
int RunMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                  QMessageBox::StandardButtons buttons = QMessageBox::Ok);

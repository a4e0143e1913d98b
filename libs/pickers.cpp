// A picker's date column in the default locale: a proxy between the picker's views and its file
// model rewrites that one column, and the column is made wide enough for it, on each picker as it
// is first shown.
#include "pickers.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>

namespace {

constexpr int kDateColumn = 3;

class LocalDates : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() == kDateColumn && role == Qt::DisplayRole) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                return PickerDateText(files->lastModified(mapToSource(index)));
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// What the view needs for the widest date the default locale writes (two-digit month, day and
// hour, morning and afternoon), measured as the view measures its cells.
int WidestDateCell(const QTreeView* view) {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.features = QStyleOptionViewItem::HasDisplay;
    int widest = 0;
    for (int hour : {11, 23}) {
        option.text = PickerDateText(QDateTime(QDate(2000, 12, 28), QTime(hour, 58)));
        widest =
            std::max(widest, view->style()
                                 ->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view)
                                 .width());
    }
    return widest;
}

// Qt sizes the date column for an English date, and a Chinese one is wider. The picker grows by
// what the column gains, so the other columns keep their room.
void WidenDateColumn(QFileDialog* picker) {
    const auto* view = picker->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr) return;
    QHeaderView* header = view->header();
    const int needed = WidestDateCell(view);
    const int now = header->sectionSize(kDateColumn);
    if (now >= needed) return;
    header->resizeSection(kDateColumn, needed);
    picker->resize(picker->width() + needed - now, picker->height());
}

class PickerWatch : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* picker = qobject_cast<QFileDialog*>(watched);
            // A caller's own proxy stays; a native picker ignores one (and keeps it as a child).
            if (picker != nullptr && picker->proxyModel() == nullptr) {
                picker->setProxyModel(new LocalDates(picker));
                WidenDateColumn(picker);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void FollowStationLocaleInPickers() {
    static PickerWatch* watch = nullptr;
    if (watch != nullptr || QCoreApplication::instance() == nullptr) return;
    watch = new PickerWatch(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

QString PickerDateText(const QDateTime& time) {
    const QLocale locale;
    QString format = locale.dateTimeFormat(QLocale::ShortFormat);
    // Qt 6.4 writes the day-period letter of zh_TW's "Bh:mm" as it stands ("B3:51"); its
    // morning and afternoon texts say the same.
    format.replace(QLatin1Char('B'), QLatin1String("AP"));
    return locale.toString(time, format);
}

// The open-project browser: its two table models, layout, texts and handlers.
#include "open.h"

#include <QDialog>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <numeric>

#include "box.h"
#include "dialog_guard.h"
#include "files.h"
#include "img.h"
#include "lang.h"
#include "launch.h"
#include "log.h"
#include "message_box.h"
#include "person.h"

// Lets the operator pick a person file and carries the choice from a table row to the caller's
// record. Show_Open builds the widgets through SetupOpenUI, stores them in `open_ui`, lists the
// data root's folders and then sets the texts. A new current folder row refills the file table and
// makes its first row current, which in turn writes the full path and loads the preview. The path
// field holds the choice: Open copies its text into the OpenFile record and ends the dialog. The
// row and button handlers work on their own copy of the OpenUI record, while LangOpenUI reads the
// global, which must therefore be assigned first.
OpenUI open_ui;

// ---------------------------------------------------------------------------------------------
// PreviewValue

QString PreviewValue::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize PreviewValue::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")));
    return size;
}

void PreviewValue::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

// ---------------------------------------------------------------------------------------------
// FileInfoModel

FileInfoModel::FileInfoModel(QObject* parent) : QAbstractTableModel(parent) {}

FileInfoModel* NewFileInfoModel(QObject* parent) { return new FileInfoModel(parent); }

void FileInfoModel::Fill(const std::string& path, bool folders) {
    beginResetModel();
    dirPath = path;
    items.clear();
    std::vector<std::string> names;
    std::error_code error;
    // An empty path names no folder (it must not fall back to the working folder).
    if (!path.empty()) {
        for (std::filesystem::directory_iterator it(path, error), end; !error && it != end;
             it.increment(error)) {
            // The entry's own type: a link to a folder is not a folder.
            std::error_code type_error;
            const bool is_folder =
                it->symlink_status(type_error).type() == std::filesystem::file_type::directory;
            const std::string name = it->path().filename().string();
            // A folder that a first Save has not finished is no project yet.
            if (folders ? is_folder && !vantrel::IsUnfinishedFolderName(name)
                        : !is_folder && (name == "Person.dat" || name == "Person.json")) {
                names.push_back(name);
            }
        }
    }
    std::sort(names.begin(), names.end());  // byte order of the UTF-8 names
    for (std::string& name : names) items.push_back(FileInfo{std::move(name)});
    endResetModel();
}

// The path given here is also what the dialog's handlers later read back through DirPath() as the
// root for joining full paths.
void FileInfoModel::SetDirPathForRootFolder(const std::string& path) { Fill(path, true); }

void FileInfoModel::SetDirPathForFolder(const std::string& path) { Fill(path, false); }

// A row outside the list gives an empty string, so callers need no range check of their own.
std::string FileInfoModel::Image(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= items.size()) return {};
    return OpenJoinPath(dirPath, items[static_cast<size_t>(row)].Name);
}

// The table is flat: a valid parent is one of its own cells, which has no children, so it must
// report 0.
int FileInfoModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items.size());
}

int FileInfoModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

// Roles other than text and icon get an invalid QVariant, which leaves the view to its defaults.
// The row check keeps an index from before a shorter refill from reading past the end of `items`.
QVariant FileInfoModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() != 0 || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole) {
        return QString::fromStdString(items[static_cast<size_t>(index.row())].Name);
    }
    if (role == Qt::DecorationRole) {
        // Created at the first icon request and then shared by both tables' models.
        static QFileIconProvider icons;
        return icons.icon(QFileInfo(QString::fromStdString(Image(index.row()))));
    }
    return {};
}

QVariant FileInfoModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0) {
        return QStringLiteral("Name");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Sorts row numbers first and moves the entries afterwards, because the old-to-new mapping is
// needed to carry over the indexes that views hold. For B, C, A ascending, `order_of` becomes {2,
// 0, 1} (the old row at each new place) and `new_row` its inverse {1, 2, 0}, so B moves from row 0
// to row 1. The two layout signals must enclose the whole change.
void FileInfoModel::sort(int column, Qt::SortOrder order) {
    if (column != 0) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> order_of(items.size());
    std::iota(order_of.begin(), order_of.end(), 0);
    // Descending order swaps the operands instead of negating the result: a comparison must be
    // false for equal names, or the sort's behaviour is undefined. Equal names keep their present
    // order.
    std::stable_sort(order_of.begin(), order_of.end(), [&](int a, int b) {
        const std::string& left = items[static_cast<size_t>(a)].Name;
        const std::string& right = items[static_cast<size_t>(b)].Name;
        return order == Qt::AscendingOrder ? left < right : right < left;
    });
    std::vector<FileInfo> sorted;
    std::vector<int> new_row(items.size());
    for (size_t k = 0; k < order_of.size(); ++k) {
        // Moving empties the entry in `items`, which is harmless here because the comparisons are
        // finished and each old row occurs once in `order_of`.
        sorted.push_back(std::move(items[static_cast<size_t>(order_of[k])]));
        new_row[static_cast<size_t>(order_of[k])] = static_cast<int>(k);
    }
    items = std::move(sorted);
    // A selection model keeps its current row as a persistent index. Without this step it would
    // stay on the old row number and name a different entry after the sort.
    for (const QModelIndex& old : persistentIndexList()) {
        changePersistentIndex(old, index(new_row[static_cast<size_t>(old.row())], old.column()));
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------------------------------------
// The dialog

namespace {

// Enter and Esc do not end the browser: only its buttons and the close box do.
class OpenDialog : public QDialog {
  public:
    using QDialog::QDialog;

  protected:
    // QDialog would reject the dialog on Escape, so the key is consumed here. Enter still goes to
    // QDialog, which clicks the default button; it does nothing only because SetupOpenUI leaves no
    // button as default.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

// Taking the focus from the keyboard makes no row current on its own: a row becomes current only
// by the operator's choice (or the browser's own).
class TableView : public QTableView {
  public:
    using QTableView::QTableView;

  protected:
    // The base class makes a row current when focus arrives and there is none, which would run the
    // row handlers as if the operator had chosen it. With a row already current, or no model set
    // yet, there is nothing to undo.
    void focusInEvent(QFocusEvent* event) override {
        if (selectionModel() == nullptr || currentIndex().isValid()) {
            QTableView::focusInEvent(event);
            return;
        }
        // Must stay in force until the function ends: it silences both the base class setting a
        // row and the clearing that follows, so no handler sees either change.
        QSignalBlocker quiet(selectionModel());
        QTableView::focusInEvent(event);
        selectionModel()->clearCurrentIndex();
    }
};

// One table: one column bound to Name, sorted by a header click, descending on the first click
// and then alternately.
TableView* NewTable(FileInfoModel* model, int column_width) {
    // Created without a parent; it gets one when the layout holding it is installed on the dialog.
    auto* view = new TableView;
    // Setting the model also creates the selection model, which the focus handling and
    // SetupOpenUI's connections rely on.
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionsClickable(true);
    view->horizontalHeader()->setStretchLastSection(false);
    view->setColumnWidth(0, column_width);
    // The lambda keeps this flag alive after the function returns, and each table has its own, so
    // the two alternate independently. It starts true: the first click sorts descending and flips
    // it to false, the second sorts ascending and flips it back.
    auto descending_next = std::make_shared<bool>(true);
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view,
                     [view, model, descending_next](int section) {
                         if (section != 0) return;
                         const Qt::SortOrder order =
                             *descending_next ? Qt::DescendingOrder : Qt::AscendingOrder;
                         *descending_next = !*descending_next;
                         view->horizontalHeader()->setSortIndicatorShown(true);
                         view->horizontalHeader()->setSortIndicator(0, order);
                         model->sort(0, order);
                     });
    return view;
}

// Gives -1 when no row is current; callers test for that before using the row as an index into
// Items().
int CurrentRow(const QTableView* view) {
    const QModelIndex current = view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Caption and value of one preview field, in a row that ends in a spacer.
QHBoxLayout* PreviewRow(QLabel*& caption, QLabel*& value, int caption_width, int value_width) {
    caption = new QLabel;
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setMinimumWidth(caption_width);
    value = new PreviewValue;
    // The person's data as typed: a note that looks like markup is still shown as it stands.
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (value_width > 0) value->setMinimumWidth(value_width);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(caption);
    row->addWidget(value);
    row->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return row;
}

// PhotoCapture.jpg beside the file, or the placeholder when there is none; a look-up that fails
// for another reason still tries the photo.
std::string PortraitFor(const std::string& full_path) {
    const std::string photo =
        QDir::toNativeSeparators(QFileInfo(QString::fromStdString(full_path))
                                     .dir()
                                     .filePath(QStringLiteral("PhotoCapture.jpg")))
            .toStdString();
    return vantrel::PathMissing(photo) ? FilePathFromBox("icons", "camera.png") : photo;
}

void FileRowChanged(const OpenUI& ui, const std::string& root) {
    const int folder_row = CurrentRow(ui.FolderView);
    const int file_row = CurrentRow(ui.FileView);
    if (folder_row < 0 || file_row < 0) return;
    const std::string full_path =
        OpenJoinPath(root, ui.FolderModel->Items()[static_cast<size_t>(folder_row)].Name,
                     ui.FileModel->Items()[static_cast<size_t>(file_row)].Name);
    ui.FullPath->setText(QString::fromStdString(full_path));
    const Person person = ReadPersonFile(full_path);
    if (person.Name.empty()) return;
    ui.PreviewBox->show();
    const std::pair<QLabel*, const std::string*> values[] = {
        {ui.NameInput, &person.Name},       {ui.ParentsInput, &person.Parents},
        {ui.SexInput, &person.Sex},         {ui.BirthdayInput, &person.Birthday},
        {ui.PhoneInput, &person.Phone},     {ui.AreaInput, &person.Area},
        {ui.AddressInput, &person.Address}, {ui.NoteInput, &person.Note},
        {ui.SdateInput, &person.Sdate},
    };
    for (const auto& [label, text] : values) {
        const QString value = QString::fromStdString(*text);
        label->setText(value);
        // A tool tip that looks like markup would be shown as markup: the value is typed data.
        label->setToolTip(Qt::mightBeRichText(value)
                              ? Qt::convertFromPlainText(value, Qt::WhiteSpaceNoWrap)
                              : value);
    }
    Update_ImageView_File(PortraitFor(full_path), ui.MainPicture);
}

// Without a current folder it only disables the open-folder button and leaves the path field
// alone, so a path preset by the caller survives the first call from Show_Open.
void FolderRowChanged(const OpenUI& ui, const std::string& root) {
    const int row = CurrentRow(ui.FolderView);
    if (row < 0) {
        ui.OpenDirButton->setEnabled(false);
        return;
    }
    // The refill leaves the file table without a current row. Selecting row 0 below is then a real
    // change and signals, even if row 0 was also current for the previous folder.
    ui.FileModel->SetDirPathForFolder(
        OpenJoinPath(root, ui.FolderModel->Items()[static_cast<size_t>(row)].Name));
    // Path and preview are reset before a file row is selected: the selection runs FileRowChanged
    // at once, and clearing afterwards would wipe what it has just written.
    ui.FullPath->clear();
    ui.PreviewBox->hide();
    // A folder without a person file leaves the path empty, and Open then answers with a warning
    // instead of closing.
    if (ui.FileModel->rowCount() > 0) {
        ui.FileView->setCurrentIndex(ui.FileModel->index(0, 0));
    }
    ui.OpenDirButton->setEnabled(true);
}

void OpenDirClicked(const OpenUI& ui, const std::string& root) {
    const int row = CurrentRow(ui.FolderView);
    if (row < 0) return;
    const std::string folder =
        OpenJoinPath(root, ui.FolderModel->Items()[static_cast<size_t>(row)].Name);
    // A folder that nothing opened must not look like a click that did nothing. The failure can
    // come after the browser has ended; then only the log tells.
    const QPointer<QDialog> owner = ui.Dialog;
    const auto failed = [owner, folder](const std::string& error) {
        vantrel::LogLine(vantrel::Format(std::string("run cmd fail, %s"), error));
        if (owner) {
            ShowBox(owner, QMessageBox::Warning, Lang(L_Control_Fail, config_value.Language),
                    vantrel::Format(Lang(L_Message_OpenDirFail, config_value.Language), folder));
        }
    };
    std::string error;
    if (!vantrel::OpenFolder(folder, error, failed)) failed(error);
}

void InvalidSelect(QWidget* owner) {
    RunMessageBox(owner, QMessageBox::Warning, LangText(L_Control_Fail),
                  LangText(L_Message_InvaildSelect));
}

// Judges by the path field and not by the table rows, so a preset path can be confirmed without
// choosing a folder.
void OpenClicked(const OpenUI& ui) {
    if (ui.FullPath->text().isEmpty()) {
        InvalidSelect(ui.Dialog);
        return;
    }
    // Written before done(), so the record is complete when the caller's modal run returns 1.
    ui.Data->Path = ui.FullPath->text().toStdString();
    ui.Dialog->done(1);
}

}  // namespace

std::string OpenJoinPath(const std::string& root, const std::string& folder,
                         const std::string& file) {
    // For root "data/", folder "Ann" and file "Person.dat" this gives "data//Ann/Person.dat",
    // which cleanPath reduces to "data/Ann/Person.dat". Separators are turned into '/' first
    // because cleanPath works on that form, and back to the native ones last.
    QString joined =
        QString::fromStdString(root) + QLatin1Char('/') + QString::fromStdString(folder);
    if (!file.empty()) joined += QLatin1Char('/') + QString::fromStdString(file);
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(joined)))
        .toStdString();
}

// Builds and connects the widgets only: the tables are still empty and the buttons and field
// captions blank until Show_Open fills them. Widgets made without a parent come under the dialog
// through its layouts, and the models are its children, so deleting the dialog frees them all.
OpenUI SetupOpenUI(QWidget* owner, OpenFile& file) {
    OpenUI ui;
    ui.Dialog = new OpenDialog(owner);
    ui.Dialog->setWindowIcon(QIcon(QPixmap::fromImage(ImageFromBox("icons", "open-folder.png"))));
    ui.Data = &file;
    ui.FolderModel = NewFileInfoModel(ui.Dialog);
    ui.FileModel = NewFileInfoModel(ui.Dialog);

    // 1. The two tables side by side.
    ui.FolderView = NewTable(ui.FolderModel, 300);
    ui.FolderView->setFixedHeight(350);
    ui.FileView = NewTable(ui.FileModel, 190);
    ui.FileView->setFixedSize(200, 350);
    auto* tables = new QHBoxLayout;
    tables->setContentsMargins(0, 0, 0, 0);
    tables->addWidget(ui.FolderView, 1);
    tables->addWidget(ui.FileView, 1);

    // 2. The full path with the open-folder button, then the preview.
    auto* middle = new QWidget;
    middle->setMinimumHeight(150);
    auto* middle_rows = new QVBoxLayout(middle);
    middle_rows->setContentsMargins(0, 0, 0, 0);
    // Starts with the path the caller's record already holds, which stays until a folder is
    // chosen.
    ui.FullPath = new QLineEdit(QString::fromStdString(file.Path));
    ui.FullPath->setReadOnly(true);
    ui.OpenDirButton = new QPushButton;
    ui.OpenDirButton->setFixedWidth(80);
    auto* path_row = new QHBoxLayout;
    path_row->setContentsMargins(0, 0, 0, 0);
    path_row->addWidget(ui.FullPath);
    path_row->addWidget(ui.OpenDirButton);
    middle_rows->addLayout(path_row);
    // Absorbs the spare height, so the path row stays at the top while the preview is hidden.
    middle_rows->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    ui.PreviewBox = new QGroupBox(QStringLiteral("預覽"));
    auto* preview = new QGridLayout(ui.PreviewBox);
    preview->setContentsMargins(0, 0, 0, 0);
    auto* picture_box = new QWidget;
    picture_box->setFixedSize(150, 100);
    auto* picture_layout = new QVBoxLayout(picture_box);
    picture_layout->setContentsMargins(0, 0, 0, 0);
    ui.MainPicture = new ImageView;
    ui.MainPicture->setFixedSize(140, 100);
    ui.MainPicture->setBackground(Qt::white);
    ui.MainPicture->setImage(ImageFromBox("icons", "camera.png"));
    picture_layout->addWidget(ui.MainPicture);
    preview->addWidget(picture_box, 0, 0);

    auto* fields = new QWidget;
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    // Caption widths are the same down each column, 40 on the left and 70 on the right, so the
    // right-aligned captions end on one line.
    grid->addLayout(PreviewRow(ui.NameLabel, ui.NameInput, 40, 170), 0, 0);
    grid->addLayout(PreviewRow(ui.AreaLabel, ui.AreaInput, 70, 200), 0, 1);
    grid->addLayout(PreviewRow(ui.SexLabel, ui.SexInput, 40, 0), 1, 0);
    grid->addLayout(PreviewRow(ui.SdateLabel, ui.SdateInput, 70, 200), 1, 1);
    grid->addLayout(PreviewRow(ui.ParentsLabel, ui.ParentsInput, 40, 0), 2, 0);
    grid->addLayout(PreviewRow(ui.AddressLabel, ui.AddressInput, 70, 200), 2, 1);
    grid->addLayout(PreviewRow(ui.BirthdayLabel, ui.BirthdayInput, 40, 0), 3, 0);
    grid->addLayout(PreviewRow(ui.NoteLabel, ui.NoteInput, 70, 200), 3, 1);
    grid->addLayout(PreviewRow(ui.PhoneLabel, ui.PhoneInput, 40, 0), 4, 0);
    // Nine fields in two columns leave the last cell of the fifth row empty; the spacer fills it.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 4, 1);
    preview->addWidget(fields, 0, 1);
    middle_rows->addWidget(ui.PreviewBox);

    // 3. Open and Cancel in the middle.
    ui.OpenButton = new QPushButton;
    ui.CancelButton = new QPushButton;
    ui.OpenButton->setFixedWidth(80);
    ui.CancelButton->setFixedWidth(80);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then click
    // one of them. The dialog's key handling depends on this being off for all three.
    for (QPushButton* button : {ui.OpenButton, ui.CancelButton, ui.OpenDirButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(ui.OpenButton);
    buttons->addWidget(ui.CancelButton);
    buttons->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto* rows = new QVBoxLayout(ui.Dialog);
    rows->addLayout(tables);
    rows->addWidget(middle);
    rows->addLayout(buttons);

    // Fixed size, tall enough for the preview that shows later.
    const int height = ui.Dialog->sizeHint().height();
    ui.Dialog->setFixedSize(740, height);
    // Hidden only after the height has been measured, because a layout leaves hidden widgets out
    // of its size hint and the fixed window would be too short for the preview.
    ui.PreviewBox->hide();

    // The handlers read the widgets of this browser and the data root it lists.
    const OpenUI handlers = ui;
    // The lambdas hold a copy of the record, since `ui` is gone after the return and `open_ui` may
    // later describe another browser. DirPath() is read when the signal arrives, so the root that
    // Show_Open sets afterwards is the one used. The dialog as context object ends the connections
    // when it is destroyed.
    QObject::connect(ui.FolderView->selectionModel(), &QItemSelectionModel::currentRowChanged,
                     ui.Dialog,
                     [handlers] { FolderRowChanged(handlers, handlers.FolderModel->DirPath()); });
    QObject::connect(ui.FileView->selectionModel(), &QItemSelectionModel::currentRowChanged,
                     ui.Dialog,
                     [handlers] { FileRowChanged(handlers, handlers.FolderModel->DirPath()); });
    QObject::connect(ui.OpenDirButton, &QPushButton::clicked, ui.Dialog,
                     [handlers] { OpenDirClicked(handlers, handlers.FolderModel->DirPath()); });
    QObject::connect(ui.OpenButton, &QPushButton::clicked, ui.Dialog,
                     [handlers] { OpenClicked(handlers); });
    QDialog* dialog = ui.Dialog;
    // Ends with 2 and leaves the caller's record as it was.
    QObject::connect(ui.CancelButton, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
    return ui;
}

// Works on `open_ui`, so it can run only after Show_Open has stored a browser there and while that
// dialog still exists.
void LangOpenUI() {
    open_ui.Dialog->setWindowTitle(LangText(L_Dialog_Open));
    open_ui.OpenDirButton->setText(LangText(L_Button_OpenDir));
    open_ui.OpenButton->setText(LangText(L_Button_Open));
    open_ui.CancelButton->setText(LangText(L_Button_Close));
    const std::pair<QLabel*, const TextTable*> captions[] = {
        {open_ui.NameLabel, &L_Label_Name},       {open_ui.SexLabel, &L_Label_Sex},
        {open_ui.ParentsLabel, &L_Label_Parents}, {open_ui.BirthdayLabel, &L_Label_Birthday},
        {open_ui.PhoneLabel, &L_Label_Phone},     {open_ui.AreaLabel, &L_Label_Area},
        {open_ui.AddressLabel, &L_Label_Address}, {open_ui.NoteLabel, &L_Label_Note},
        {open_ui.SdateLabel, &L_Label_Sdate},
    };
    for (const auto& [label, table] : captions) label->setText(LangText(*table));
}

// The steps depend on each other: the record is stored first because LangOpenUI reads it, and the
// folders are listed before the folder handler brings the button into line with them.
OpenUI Show_Open(QWidget* owner, const Config&, OpenFile& file) {
    open_ui = SetupOpenUI(owner, file);
    for (QPushButton* button : {open_ui.OpenButton, open_ui.CancelButton, open_ui.OpenDirButton}) {
        button->setCursor(Qt::PointingHandCursor);
    }
    // A model reset clears the current row without emitting currentRowChanged, so the handler has
    // to be called directly afterwards; it disables the open-folder button until a folder is
    // chosen.
    open_ui.FolderModel->SetDirPathForRootFolder(config_value.Path);
    // A refilled table has no current row; the handler learns it as after any change.
    FolderRowChanged(open_ui, open_ui.FolderModel->DirPath());
    LangOpenUI();
    return open_ui;
}

// The open-project browser: the data root's folders, each folder's person files, the full path
// of the chosen one, a preview of the person with the portrait, and the folder opened in the
// system's file manager. Open hands the path back through an OpenFile record.
#pragma once

#include <QAbstractTableModel>
#include <QLabel>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "device.h"

class ImageView;
class QDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

struct OpenFile {
    std::string Path;  // full path of the chosen person file; set by Open only
};

struct FileInfo {
    std::string Name;
    int64_t Size = 0;
    std::chrono::system_clock::time_point Modified{};
};

// One table of the browser: the entries of `dirPath`, one column showing Name (headed "Name"),
// each row with the system's icon of its full path. Sorting reorders `items` itself, so a row
// number names the same entry in the table and in `items`.
class FileInfoModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit FileInfoModel(QObject* parent = nullptr);

    // The sub-folders of the data root, in byte order of their names.
    void SetDirPathForRootFolder(const std::string& path);
    // Person.dat and Person.json of a project folder (exact names), in byte order.
    void SetDirPathForFolder(const std::string& path);
    const std::vector<FileInfo>& Items() const { return items; }
    // dirPath joined with the row's Name.
    std::string Image(int row) const;
    const std::string& DirPath() const { return dirPath; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // By name in byte order; the current row keeps naming the same entry.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    void Fill(const std::string& path, bool folders);

    std::string dirPath;
    std::vector<FileInfo> items;
};
FileInfoModel* NewFileInfoModel(QObject* parent = nullptr);

// A preview value: one line, cut with "…" where it is wider than the label, so the operator sees
// that it goes on (the browser gives it the whole value as its tool tip). The layout may narrow
// it below its text's width, never below a minimum width set on it.
class PreviewValue : public QLabel {
  public:
    using QLabel::QLabel;

    // The text as drawn at the label's present width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

struct OpenUI {
    QDialog* Dialog = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* OpenDirButton = nullptr;
    QTableView* FolderView = nullptr;
    QTableView* FileView = nullptr;
    QGroupBox* PreviewBox = nullptr;
    ImageView* MainPicture = nullptr;
    FileInfoModel* FolderModel = nullptr;
    FileInfoModel* FileModel = nullptr;
    QLineEdit* FullPath = nullptr;
    OpenFile* Data = nullptr;  // the caller's record, which Open fills
    QLabel* NameLabel = nullptr;
    QLabel* NameInput = nullptr;
    QLabel* SexLabel = nullptr;
    QLabel* SexInput = nullptr;
    QLabel* ParentsLabel = nullptr;
    QLabel* ParentsInput = nullptr;
    QLabel* BirthdayLabel = nullptr;
    QLabel* BirthdayInput = nullptr;
    QLabel* PhoneLabel = nullptr;
    QLabel* PhoneInput = nullptr;
    QLabel* AreaLabel = nullptr;
    QLabel* AreaInput = nullptr;
    QLabel* SdateLabel = nullptr;
    QLabel* SdateInput = nullptr;
    QLabel* NoteLabel = nullptr;
    QLabel* NoteInput = nullptr;
    QLabel* AddressLabel = nullptr;
    QLabel* AddressInput = nullptr;
};

// The browser most recently built by Show_Open.
extern OpenUI open_ui;

// Builds and prepares the browser on the data root of config_value, without running it. The
// caller runs Dialog modally: 1 after Open (file.Path then holds the chosen file's full path),
// 2 after the cancel button, 0 after the close box. `file` must outlive the dialog.
OpenUI Show_Open(QWidget* owner, const Config& config, OpenFile& file);
OpenUI SetupOpenUI(QWidget* owner, OpenFile& file);
void LangOpenUI();

// Data root, folder and file joined with the native separator and normalised.
std::string OpenJoinPath(const std::string& root, const std::string& folder,
                         const std::string& file = std::string());

// The settings dialog: layout, texts, loading config.ini into the inputs and saving them back,
// the folder picker, and the camera-name listing on its own thread.
#include "config.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

#include "box.h"
#include "dialog_guard.h"
#include "lang.h"
#include "message_box.h"

ConfigUI config_ui;

namespace {

FolderPicker folder_picker;
CameraSource camera_source;

// Each item shows the option's Name and carries its Value as bytes, so a stored text is matched
// byte for byte.
template <class Option>
void ReplaceOptions(QComboBox* list, const std::vector<Option>& options) {
    const QVariant selected = list->currentIndex() >= 0 ? list->currentData() : QVariant();
    list->clear();
    for (const Option& option : options) {
        list->addItem(QString::fromStdString(option.Name), QByteArray::fromStdString(option.Value));
    }
    list->setCurrentIndex(selected.isValid() ? list->findData(selected) : -1);
}

void SelectByValue(QComboBox* list, const std::string& value) {
    int index = -1;
    for (int k = 0; k < list->count(); ++k) {
        if (list->itemData(k).toByteArray().toStdString() == value) index = k;
    }
    list->setCurrentIndex(index);
}

// The value is taken from a fresh option list, so names the listing put in never reach the file.
template <class Option>
std::string SelectedValue(const QComboBox* list, const std::vector<Option>& options,
                          std::string fallback) {
    const int index = list->currentIndex();
    if (index >= 0 && static_cast<size_t>(index) < options.size()) return options[index].Value;
    return fallback;
}

std::string SystemFolderPicker(QWidget* owner, const std::string& title, const std::string& path) {
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, QString::fromStdString(title),
                                          QString::fromStdString(path), QFileDialog::ShowDirsOnly);
    return QDir::toNativeSeparators(chosen).toStdString();
}

void ChooseFolderInto(QDialog* dialog, QLineEdit* input) {
    const std::string chosen = DirDialog(dialog, input->text().toStdString());
    if (!chosen.empty()) input->setText(QString::fromStdString(chosen));
}

// `language` is the one the dialog's texts were set in: after a failed load config_value holds
// no language at all.
void SaveClicked(QDialog* dialog, const std::string& language) {
    if (save_config()) {
        dialog->done(1);
        return;
    }
    // The operator must know the settings were not stored; the dialog stays open to retry.
    RunMessageBox(dialog, QMessageBox::Critical,
                  QString::fromStdString(Lang(L_Control_Fail, language)),
                  QString::fromStdString(Lang(L_Message_FileIOFail, language)));
}

// The worker never touches a widget: the new options go to the UI thread, where they are dropped
// when the dialog has ended (finished, or already gone).
void StartCameraListing(QDialog* dialog, QComboBox* list) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(dialog, &QDialog::finished, dialog, [ended] { *ended = true; });
    QPointer<QComboBox> target(list);
    CameraSource source = camera_source ? camera_source : CameraSource(CameraList);
    std::thread([source = std::move(source), target, ended] {
        list_camera_names(source, [&](std::vector<CameraOptopn> options) {
            // The program may be ending while a slow listing still runs.
            QCoreApplication* app = QCoreApplication::instance();
            if (app == nullptr) return;
            QMetaObject::invokeMethod(
                app,
                [target, ended, options = std::move(options)] {
                    if (*ended || target.isNull()) return;
                    ReplaceOptions(target.data(), options);
                    target->setEnabled(true);
                },
                Qt::QueuedConnection);
        });
    }).detach();
}

}  // namespace

std::vector<LanguageOptopn> LanguageOptopns() { return {{"繁體中文", "ZH"}, {"简体中文", "CN"}}; }

std::vector<DeviceOptopn> DeviceOptopns() { return {{"KT705U", "KT705U"}}; }

std::vector<CameraOptopn> CameraOptopns() {
    std::vector<CameraOptopn> options{{"預設(0)", "0"}};
    for (int k = 1; k <= 9; ++k) {
        const std::string digit(1, static_cast<char>('0' + k));
        options.push_back({"裝置(" + digit + ")", digit});
    }
    return options;
}

ConfigUI SetupConfigUI(QWidget* owner) {
    ConfigUI ui;
    ui.Dialog = new QDialog(owner);
    ui.Dialog->setFixedSize(400, 200);
    ui.Dialog->setWindowIcon(QIcon(QPixmap::fromImage(ImageFromBox("icons", "config.png"))));

    ui.PathLabel = new QLabel(QStringLiteral("Pelix_Temp:"));
    ui.Path2Label = new QLabel(QStringLiteral("Pelix_Tools:"));
    ui.LanguageLabel = new QLabel;
    ui.DeviceLabel = new QLabel;
    ui.CameraLabel = new QLabel;
    for (QLabel* label :
         {ui.PathLabel, ui.Path2Label, ui.LanguageLabel, ui.DeviceLabel, ui.CameraLabel}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    ui.InputPath = new QLineEdit;
    ui.InputPath2 = new QLineEdit;
    // A hand-edited path of any length must survive a Save without changes.
    ui.InputPath->setMaxLength(std::numeric_limits<int>::max());
    ui.InputPath2->setMaxLength(std::numeric_limits<int>::max());
    ui.InputLanguage = new QComboBox;
    ui.InputDevice = new QComboBox;
    ui.InputCamera = new QComboBox;
    ReplaceOptions(ui.InputLanguage, LanguageOptopns());
    ReplaceOptions(ui.InputDevice, DeviceOptopns());
    ui.InputDevice->setCurrentIndex(0);
    ReplaceOptions(ui.InputCamera, CameraOptopns());
    ui.PathButton = new QPushButton(QStringLiteral("..."));
    ui.Path2Button = new QPushButton(QStringLiteral("..."));
    ui.PathButton->setFixedWidth(25);
    ui.Path2Button->setFixedWidth(25);
    ui.saveButton = new QPushButton;
    ui.cancelButton = new QPushButton;
    // Enter in a text input must not press a button behind the operator's back: neither Save nor
    // a "..." button, which would replace a folder the operator did not mean to change.
    for (QPushButton* button : {ui.saveButton, ui.cancelButton, ui.PathButton, ui.Path2Button}) {
        button->setAutoDefault(false);
    }

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(ui.PathLabel, 0, 0);
    grid->addWidget(ui.InputPath, 0, 1);
    grid->addWidget(ui.PathButton, 0, 2);
    grid->addWidget(ui.Path2Label, 1, 0);
    grid->addWidget(ui.InputPath2, 1, 1);
    grid->addWidget(ui.Path2Button, 1, 2);
    grid->addWidget(ui.LanguageLabel, 2, 0);
    grid->addWidget(ui.InputLanguage, 2, 1, 1, 2);
    grid->addWidget(ui.DeviceLabel, 3, 0);
    grid->addWidget(ui.InputDevice, 3, 1, 1, 2);
    grid->addWidget(ui.CameraLabel, 4, 0);
    grid->addWidget(ui.InputCamera, 4, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(ui.saveButton);
    buttons->addWidget(ui.cancelButton);

    auto* rows = new QVBoxLayout(ui.Dialog);
    rows->addLayout(grid);
    rows->addLayout(buttons);

    QDialog* dialog = ui.Dialog;
    QLineEdit* path = ui.InputPath;
    QLineEdit* path2 = ui.InputPath2;
    QObject::connect(ui.PathButton, &QPushButton::clicked, dialog,
                     [dialog, path] { ChooseFolderInto(dialog, path); });
    QObject::connect(ui.Path2Button, &QPushButton::clicked, dialog,
                     [dialog, path2] { ChooseFolderInto(dialog, path2); });
    return ui;
}

ConfigUI Show_Config(QWidget* owner, Config config) {
    config_ui = SetupConfigUI(owner);
    const std::string language = config.Language;
    config_value = std::move(config);
    for (QPushButton* button : {config_ui.saveButton, config_ui.cancelButton, config_ui.PathButton,
                                config_ui.Path2Button}) {
        button->setCursor(Qt::PointingHandCursor);
    }
    QDialog* dialog = config_ui.Dialog;
    QObject::connect(config_ui.saveButton, &QPushButton::clicked, dialog,
                     [dialog, language] { SaveClicked(dialog, language); });
    QObject::connect(config_ui.cancelButton, &QPushButton::clicked, dialog,
                     [dialog] { dialog->done(2); });
    LangConfigUI();
    read_config();
    config_ui.InputCamera->setEnabled(false);
    StartCameraListing(dialog, config_ui.InputCamera);
    return config_ui;
}

void LangConfigUI() {
    config_ui.Dialog->setWindowTitle(LangText(L_Dialog_Config));
    config_ui.saveButton->setText(LangText(L_Button_Save));
    config_ui.cancelButton->setText(LangText(L_Button_Close));
    config_ui.DeviceLabel->setText(LangText(L_Label_Device));
    config_ui.CameraLabel->setText(LangText(L_Label_Camera));
    config_ui.LanguageLabel->setText(LangText(L_Label_Language));
}

void read_config() {
    config_value = Read_Config_Value();
    config_ui.InputPath->setText(QString::fromStdString(config_value.Path));
    config_ui.InputPath2->setText(QString::fromStdString(config_value.Path2));
    SelectByValue(config_ui.InputLanguage, config_value.Language);
    // Its single option stays shown whatever the file holds.
    config_ui.InputDevice->setCurrentIndex(0);
    SelectByValue(config_ui.InputCamera, config_value.Camera);
}

bool save_config() {
    const Config before = config_value;
    config_value.Path = config_ui.InputPath->text().toStdString();
    config_value.Path2 = config_ui.InputPath2->text().toStdString();
    config_value.Language = SelectedValue(config_ui.InputLanguage, LanguageOptopns(), "ZH");
    config_value.Device = SelectedValue(config_ui.InputDevice, DeviceOptopns(), "KT705U");
    config_value.Camera = SelectedValue(config_ui.InputCamera, CameraOptopns(), "0");
    if (Save_Config_Value(config_value.Path, config_value.Path2, config_value.Language,
                          config_value.Device, config_value.Camera)) {
        return true;
    }
    // Nothing was stored, so the shared copy must not claim otherwise.
    config_value = before;
    return false;
}

std::string DirDialog(QWidget* owner, const std::string& path) {
    const std::string title = Lang(L_Dialog_ChooseFolder, config_value.Language);
    return folder_picker ? folder_picker(owner, title, path)
                         : SystemFolderPicker(owner, title, path);
}

std::vector<DeviceInfo> CameraList() { return vantrel::CameraDevices(); }

void list_camera_names(const CameraSource& source,
                       const std::function<void(std::vector<CameraOptopn>)>& apply) {
    const std::vector<DeviceInfo> rows = source();
    std::vector<CameraOptopn> options = CameraOptopns();
    // Row k is taken to be camera index k; rows past the tenth have no option.
    for (size_t k = 0; k < rows.size() && k < options.size(); ++k) options[k].Name = rows[k].Name;
    apply(std::move(options));
}

void SetFolderPicker(FolderPicker picker) { folder_picker = std::move(picker); }

void SetCameraSource(CameraSource source) { camera_source = std::move(source); }

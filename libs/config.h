// The settings dialog: the five configuration values of config.ini, the option lists behind its
// drop-downs, the folder picker and the camera-name listing that relabels the camera list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cameras.h"
#include "device.h"

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

struct ConfigUI {
    QDialog* Dialog = nullptr;
    QLabel* PathLabel = nullptr;
    QLabel* Path2Label = nullptr;
    QLabel* LanguageLabel = nullptr;
    QLabel* DeviceLabel = nullptr;
    QLabel* CameraLabel = nullptr;
    QLineEdit* InputPath = nullptr;
    QLineEdit* InputPath2 = nullptr;
    QComboBox* InputLanguage = nullptr;
    QComboBox* InputDevice = nullptr;
    QComboBox* InputCamera = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* PathButton = nullptr;
    QPushButton* Path2Button = nullptr;
};

// The dialog most recently built by Show_Config.
extern ConfigUI config_ui;

// Name is shown in the list, Value is what config.ini stores.
struct LanguageOptopn {
    std::string Name;
    std::string Value;
};
struct DeviceOptopn {
    std::string Name;
    std::string Value;
};
struct CameraOptopn {
    std::string Name;
    std::string Value;
};

std::vector<LanguageOptopn> LanguageOptopns();
std::vector<DeviceOptopn> DeviceOptopns();
std::vector<CameraOptopn> CameraOptopns();

// Builds and prepares the dialog (texts, values from config.ini, camera listing started) without
// running it. Save ends it with 1, Cancel with 2, the close box with 0.
ConfigUI Show_Config(QWidget* owner, Config config);
ConfigUI SetupConfigUI(QWidget* owner);
void LangConfigUI();
void read_config();
// False when config.ini could not be read or written: nothing was stored, and config_value
// holds what it held before.
bool save_config();

// The folder chosen in the system's folder picker, opened at `path`; "" when cancelled.
std::string DirDialog(QWidget* owner, const std::string& path);

// The camera rows in index order (the platform's listing).
std::vector<DeviceInfo> CameraList();
using CameraSource = std::function<std::vector<DeviceInfo>()>;
// The worker's body: relabels a fresh camera list with the names of the rows from `source` and
// hands it to `apply`.
void list_camera_names(const CameraSource& source,
                       const std::function<void(std::vector<CameraOptopn>)>& apply);

// Replaceable for tests: the folder picker (given owner, title, start folder) and the source of
// the camera rows (CameraList unless set). An empty function restores the system's own.
using FolderPicker =
    std::function<std::string(QWidget* owner, const std::string& title, const std::string& path)>;
void SetFolderPicker(FolderPicker picker);
void SetCameraSource(CameraSource source);

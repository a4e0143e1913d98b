// The application-data folder, the five temporary paths and the embedded resource set, whose
// files reach the station only through first-use copies in that folder.
#include "box.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "files.h"
#include "log.h"

std::string CameraCaptureTempFile;
std::string FingerPrintCaptureTempFile;
std::string HandCaptureTempFile;
std::string JPGFile2MatTempFile;
std::string Mat2FileJPGTempFile;

// At global scope: the macro declares rcc's registration function in the enclosing namespace.
static void RegisterBoxData() {
    // The set lives in a static library: without this call the linker may drop it.
    Q_INIT_RESOURCE(static);
}

namespace {

constexpr const char* kBoxName = "../static";
// Where rcc registers the set (static/static.qrc).
constexpr const char* kBoxRoot = ":/static";
constexpr int kDotsPerMeter96Dpi = 3780;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string BaseFolder() {
    std::string base = Env("HOMEDRIVE") + Env("HOMEPATH");
    if (base.empty()) base = Env("USERPROFILE");
#ifndef _WIN32
    if (base.empty()) base = Env("HOME");
#endif
    return base;
}

// True when a status query on the path succeeds.
bool StatusKnown(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Registering twice would list every file twice; the copies call this too, so a caller that
// skipped BoxInit still finds the set.
bool RegisterBox() {
    static const bool registered = [] {
        RegisterBoxData();
        return true;
    }();
    return registered && QFileInfo(QString::fromLatin1(kBoxRoot)).isDir();
}

bool CreateFolder(const std::string& path, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);  // new folders get 0777 less the umask
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

// An empty picture copy is what a write that failed on a full disk used to leave behind: no
// picture is empty. An empty settings file is a file of its own, which reads as the defaults.
bool EmptyPictureCopy(const std::string& path, const std::string& file) {
    if (file.ends_with(".ini")) return false;
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error);
    return regular && std::filesystem::file_size(path, error) == 0 && !error;
}

}  // namespace

std::string AppDataPath(const std::string& folder) {
    using vantrel::JoinPath;
    std::string path = BaseFolder();
    for (const char* part : {"AppData", "Local", "Vantrel"}) path = JoinPath(path, part);
    path = JoinPath(path, folder);
    if (vantrel::PathMissing(path)) {
        std::string ignored;
        CreateFolder(path, ignored);
    }
    return path;
}

std::string AppTempPath() { return AppDataPath("Temp"); }

void InitTempFiles() {
    using vantrel::JoinPath;
    CameraCaptureTempFile = JoinPath(AppTempPath(), "CameraCaptureTempFile.jpg");
    FingerPrintCaptureTempFile = JoinPath(AppTempPath(), "FingerPrintCaptureTempFile.jpg");
    HandCaptureTempFile = JoinPath(AppTempPath(), "HandCaptureTempFile.jpg");
    JPGFile2MatTempFile = JoinPath(AppTempPath(), "JPGFile2Mat.jpg");
    Mat2FileJPGTempFile = JoinPath(AppTempPath(), "Mat2FileJPG.jpg");
}

std::string BoxInit() {
    if (!RegisterBox()) {
        return std::string("no resource set named ") + kBoxName + " is registered";
    }
    return {};
}

void RemoveAppDataLeftovers() {
    // The icons folder holds copies of the set's files, under their names.
    RegisterBox();
    std::vector<std::string> copies;
    for (const QString& name : QDir(QString::fromLatin1(kBoxRoot)).entryList(QDir::Files))
        copies.push_back(name.toStdString());
    std::vector<std::string> temporaries;
    for (const std::string* path :
         {&CameraCaptureTempFile, &FingerPrintCaptureTempFile, &HandCaptureTempFile,
          &JPGFile2MatTempFile, &Mat2FileJPGTempFile}) {
        temporaries.push_back(std::filesystem::path(*path).filename().string());
    }
    vantrel::RemoveReplaceLeftovers(AppDataPath("config"), {"config.ini", "user.ini"});
    vantrel::RemoveReplaceLeftovers(AppDataPath("icons"), copies);
    vantrel::RemoveReplaceLeftovers(AppTempPath(), temporaries);
}

std::string FilePathFromBox(const std::string& folder, const std::string& file) {
    const std::string folderPath = AppDataPath(folder);
    const std::string filePath = vantrel::JoinPath(folderPath, file);
    // An existing copy is never overwritten, whatever it holds now, unless it is an empty picture.
    if (!vantrel::PathMissing(filePath) && !EmptyPictureCopy(filePath, file)) return filePath;
    if (!StatusKnown(folderPath)) {
        std::string error;
        if (!CreateFolder(folderPath, error)) {
            vantrel::LogLine("cannot create folder " + folderPath + ": " + error);
            return {};
        }
    }
    RegisterBox();
    QFile entry(QString::fromLatin1(kBoxRoot) + "/" + QString::fromStdString(file));
    if (!entry.open(QIODevice::ReadOnly)) {
        vantrel::LogLine(std::string("open ") + kBoxName + "/" + file + ": " +
                         entry.errorString().toStdString());
        return {};
    }
    const QByteArray bytes = entry.readAll();
    // A failed write shows up when the caller opens the copy.
    vantrel::ReplaceFile(filePath, std::string_view(bytes.constData(), bytes.size()), 0664);
    return filePath;
}

QImage ImageFromBox(const std::string& folder, const std::string& file) {
    const std::string path = FilePathFromBox(folder, file);
    if (path.empty()) return {};
    std::string error;
    const QImage image = LoadImageFile(path, &error);
    if (image.isNull()) vantrel::LogLine("cannot load image " + path + ": " + error);
    return image;
}

QImage LoadImageFile(const std::string& path, std::string* error) {
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) {
        if (error != nullptr) *error = reader.errorString().toStdString();
        return {};
    }
    // Meant for 96 DPI: the toolkit scales it for the screen like every other size.
    image.setDevicePixelRatio(1.0);
    image.setDotsPerMeterX(kDotsPerMeter96Dpi);
    image.setDotsPerMeterY(kDotsPerMeter96Dpi);
    return image;
}

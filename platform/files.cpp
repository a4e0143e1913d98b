// Paths and whole-file replacement through QSaveFile.
#include "files.h"

#include <QFile>
#include <QSaveFile>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

namespace vantrel {

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    out += kSeparator;
    out += name;
    return out;
}

namespace {

QFileDevice::Permissions FromMode(int mode) {
    QFileDevice::Permissions p;
    if (mode & 0400) p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & 0200) p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & 0100) p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & 0040) p |= QFileDevice::ReadGroup;
    if (mode & 0020) p |= QFileDevice::WriteGroup;
    if (mode & 0010) p |= QFileDevice::ExeGroup;
    if (mode & 0004) p |= QFileDevice::ReadOther;
    if (mode & 0002) p |= QFileDevice::WriteOther;
    if (mode & 0001) p |= QFileDevice::ExeOther;
    return p;
}

// Every byte must be on the disk before the rename: QSaveFile's write() of a small file only
// fills Qt's buffer, and commit() renames whatever reached the disk even when the flush it does
// on the way fails (a full disk would then leave an empty or cut file in the old one's place).
bool WrittenToDisk(QSaveFile& file, std::string_view bytes) {
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        return false;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) return false;
#ifndef _WIN32
    // Space that the file system only finds missing at write-back shows up here.
    if (::fsync(file.handle()) != 0) return false;
#endif
    return true;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes, int permissions) {
    const QString name = QString::fromStdString(path);
    const bool existed = QFile::exists(name);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!WrittenToDisk(file, bytes)) {
        file.cancelWriting();  // the temporary goes with the QSaveFile; the old file stays
        return false;
    }
    if (!file.commit()) return false;
    // QSaveFile keeps an existing file's bits; a new one gets the caller's, less the umask.
    if (!existed) {
        mode_t mask = umask(0);
        umask(mask);
        QFile::setPermissions(name, FromMode(permissions & ~static_cast<int>(mask)));
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    bytes.assign(all.constData(), static_cast<size_t>(all.size()));
    return true;
}

bool PathMissing(const std::string& path) {
    std::error_code error;
    return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

}  // namespace vantrel

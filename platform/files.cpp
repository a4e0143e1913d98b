// Paths, whole-file replacement through QSaveFile, whole-folder creation by rename, and the
// removal of the temporaries that a killed writer leaves.
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vantrel {

std::function<void(FileStep, const std::string&)> FileStepObserver;

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    out += kSeparator;
    out += name;
    return out;
}

namespace {

namespace fs = std::filesystem;

// Names an unfinished folder: hidden on Unix, and never a name that a project folder gets
// (those start with a date or an area code).
constexpr std::string_view kUnfinishedPrefix = ".unfinished-";
constexpr int kRandomLetters = 8;

template <typename Op>
bool Step(FileStep step, const std::string& path, Op&& op) {
    if (FileStepObserver) FileStepObserver(step, path);
    return op();
}

std::string FolderOf(const std::string& path) {
    const std::string parent = fs::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A power loss must not take back a rename that was reported: the folder's entry list goes to
// the disk too. Where the platform cannot sync a folder, the rename stands as it is.
void SyncFolder(const std::string& folder) {
#ifndef _WIN32
    Step(FileStep::SyncFolder, folder, [&] {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        return synced;
    });
#else
    (void)folder;
#endif
}

#ifndef _WIN32
// The umask, read without changing it: setting it, even for a moment, would change the bits of
// files that other threads create meanwhile. `created` is the mode the file system gave a file
// opened with 0666, which shows the read and write bits of the mask where /proc cannot be read.
mode_t ProcessUmask(mode_t created) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
        }
    }
    return ~created & 0666;
}
#endif

// The new file's own bits, set on it before it takes the target's name, so it never stands
// there with other ones.
bool SetNewFilePermissions(QSaveFile& file, int permissions) {
#ifndef _WIN32
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0) return false;
    const mode_t mask = ProcessUmask(st.st_mode & 0777);
    return ::fchmod(file.handle(), static_cast<mode_t>(permissions) & 07777 & ~mask) == 0;
#else
    if (!(permissions & 0200)) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadUser);
    return true;
#endif
}

// Every byte must be on the disk before the rename: QSaveFile's write() of a small file only
// fills Qt's buffer, and commit() renames whatever reached the disk even when the flush it does
// on the way fails (a full disk would then leave an empty or cut file in the old one's place).
bool WrittenToDisk(QSaveFile& file, const std::string& path, std::string_view bytes) {
    const bool written = Step(FileStep::Write, path, [&] {
        return file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
    });
    if (!written) return false;
    if (!Step(FileStep::Flush, path,
              [&] { return file.flush() && file.error() == QFileDevice::NoError; })) {
        return false;
    }
#ifndef _WIN32
    // Space that the file system only finds missing at write-back shows up here.
    if (!Step(FileStep::Sync, path, [&] { return ::fsync(file.handle()) == 0; })) return false;
#endif
    return true;
}

// Renames a folder only onto a name where nothing stands: a plain rename would replace an empty
// folder that appeared there meanwhile.
bool RenameToFreeName(const std::string& from, const std::string& to) {
#ifdef __linux__
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // The file system cannot refuse to replace: look first.
    if (!PathMissing(to)) return false;
    std::error_code error;
    fs::rename(from, to, error);
    return !error;
}

std::string UnfinishedName() {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name(kUnfinishedPrefix);
    for (int i = 0; i < kRandomLetters; ++i)
        name +=
            kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
    return name;
}

// Removes the entries of `folder` of that type (links are never followed) whose names match.
void RemoveEntries(const std::string& folder, fs::file_type type,
                   const std::function<bool(std::string_view)>& matches) {
    std::error_code error;
    std::vector<fs::path> matched;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code type_error;
        if (it->symlink_status(type_error).type() == type &&
            matches(it->path().filename().string())) {
            matched.push_back(it->path());
        }
    }
    for (const fs::path& path : matched) fs::remove_all(path, error);
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes, int permissions) {
    const QString name = QString::fromStdString(path);
    const bool existed = QFile::exists(name);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // QSaveFile gives the new file an existing file's bits itself.
    if ((!existed && !SetNewFilePermissions(file, permissions)) ||
        !WrittenToDisk(file, path, bytes)) {
        file.cancelWriting();  // the temporary goes with the QSaveFile; the old file stays
        return false;
    }
    if (!Step(FileStep::Rename, path, [&] { return file.commit(); })) return false;
    SyncFolder(FolderOf(path));
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Up to the end the file system reports: readAll() takes a short read for the end of the
    // file, so a disk failing part-way would pass for a short file.
    bytes.clear();
    char chunk[64 * 1024];
    qint64 got = 0;
    while ((got = file.read(chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<size_t>(got));
    return got == 0 && file.error() == QFileDevice::NoError;
}

bool PathMissing(const std::string& path) {
    std::error_code error;
    return fs::status(path, error).type() == fs::file_type::not_found;
}

bool MakeFolderWhole(const std::string& folder,
                     const std::function<bool(const std::string& building)>& fill) {
    const std::string parent = FolderOf(folder);
    std::string building;
    std::error_code error;
    // A clash with another unfinished folder is all but impossible; a few tries settle it.
    for (int attempt = 0; attempt < 8 && building.empty(); ++attempt) {
        const std::string candidate = JoinPath(parent, UnfinishedName());
        if (fs::create_directory(candidate, error)) building = candidate;
        if (error) return false;
    }
    if (building.empty()) return false;
    const bool made = fill(building) && Step(FileStep::Rename, folder,
                                             [&] { return RenameToFreeName(building, folder); });
    if (!made) {
        fs::remove_all(building, error);
        return false;
    }
    SyncFolder(parent);
    return true;
}

bool IsUnfinishedFolderName(std::string_view name) {
    if (!name.starts_with(kUnfinishedPrefix)) return false;
    const std::string_view rest = name.substr(kUnfinishedPrefix.size());
    return rest.size() == kRandomLetters && std::all_of(rest.begin(), rest.end(), IsLetterOrDigit);
}

void RemoveUnfinishedFolders(const std::string& parent) {
    RemoveEntries(parent, fs::file_type::directory, IsUnfinishedFolderName);
}

void RemoveReplaceLeftovers(const std::string& folder, const std::vector<std::string>& names) {
    // QSaveFile names its temporary "<file>.XXXXXX" whenever the file system has no unnamed
    // files (on Windows always), and only a rename or its own clean-up removes it.
    RemoveEntries(folder, fs::file_type::regular, [&names](std::string_view entry) {
        constexpr size_t kSuffix = 7;  // ".XXXXXX"
        if (entry.size() <= kSuffix || entry[entry.size() - kSuffix] != '.') return false;
        const std::string_view base = entry.substr(0, entry.size() - kSuffix);
        const std::string_view suffix = entry.substr(entry.size() - kSuffix + 1);
        return std::all_of(suffix.begin(), suffix.end(), IsLetterOrDigit) &&
               std::find(names.begin(), names.end(), base) != names.end();
    });
}

}  // namespace vantrel

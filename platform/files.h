// File-system helpers of the station: native paths, whole-file replacement, whole-folder
// creation, and the removal of what a killed writer leaves behind.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Backslash on Windows, "/" elsewhere: where the station's paths join with a backslash.
inline constexpr char kSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// a + separator + b, as the station joins every folder and file name.
std::string JoinPath(std::string_view folder, std::string_view name);

// Replaces `path` only with a complete new file holding `bytes` (written beside it, then renamed
// over it), so a crash or a full disk never leaves it half-written. `permissions` are Unix mode
// bits for a newly created file, less the process's umask. Returns false when nothing was
// replaced.
bool ReplaceFile(const std::string& path, std::string_view bytes, int permissions = 0666);

// The whole content of a file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// True only when a status query on `path` says that nothing stands there; a query that fails
// for another reason (access denied, say) counts as finding something.
bool PathMissing(const std::string& path);

// The steps by which ReplaceFile and MakeFolderWhole put their data on the disk, in this order.
enum class FileStep { Write, Flush, Sync, Rename, SyncFolder };
// Told of each step just before it is taken, with the path it acts on (the file, the folder
// renamed into place, or the folder synced). Unset in the station; tests follow the order here.
extern std::function<void(FileStep, const std::string&)> FileStepObserver;

// Makes `folder` appear whole or not at all: `fill` writes into a new folder beside it whose name
// marks it as unfinished, which is then renamed to `folder` in one step. False, with nothing
// left behind, when `fill` fails or something stands at `folder` by then.
bool MakeFolderWhole(const std::string& folder,
                     const std::function<bool(const std::string& building)>& fill);
// True for the name of a folder that MakeFolderWhole began: the browser lists no such folder.
bool IsUnfinishedFolderName(std::string_view name);
// Removes the folders in `parent` that a killed MakeFolderWhole left unfinished.
void RemoveUnfinishedFolders(const std::string& parent);

// Removes from `folder` the temporaries that a ReplaceFile of one of `names` leaves when it is
// killed before its rename ("<name>.XXXXXX", six letters or digits). Nothing else goes.
void RemoveReplaceLeftovers(const std::string& folder, const std::vector<std::string>& names);

}  // namespace vantrel

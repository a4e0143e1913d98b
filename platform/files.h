// File-system helpers of the station: native paths, and whole-file replacement.
#pragma once

#include <string>
#include <string_view>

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
// bits for a newly created file. Returns false when nothing was replaced.
bool ReplaceFile(const std::string& path, std::string_view bytes, int permissions = 0666);

// The whole content of a file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// True only when a status query on `path` says that nothing stands there; a query that fails
// for another reason (access denied, say) counts as finding something.
bool PathMissing(const std::string& path);

}  // namespace vantrel

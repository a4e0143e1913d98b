// What the fuzz targets share: a check that stops the run with its reason (a crash to the
// fuzzer, a failure to the corpus replay), and a scratch file for the readers that take a path.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "utf8.h"

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace fuzz {

inline bool IsUtf8(std::string_view text) { return vantrel::Utf8Sanitized(text) == text; }

// One file per process and name, written anew for every input and removed at exit.
class ScratchFile {
  public:
    explicit ScratchFile(std::string_view name)
        : path_((std::filesystem::temp_directory_path() /
                 ("vantrel-fuzz-" + std::to_string(getpid()) + "-" + std::string(name)))
                    .string()) {}
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Write(std::string_view bytes) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        FUZZ_CHECK(out.good());
        return path_;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace fuzz

// What the libraries' tests need from the operating system, in the form each one offers it:
// environment variables, a fresh temporary folder, a shared library loaded by file name with its
// exports bound by name and listed, and (on Windows) a picture decoder of the system's own. The
// system's headers stay in portable.cpp: their macros clash with names of the code under test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace test_support {

void SetEnvironment(const char* name, const std::string& value);

// A new, empty folder under the system's temporary folder, its name beginning with prefix.
std::filesystem::path FreshTempFolder(const std::string& prefix);

class SharedLibrary {
  public:
    explicit SharedLibrary(const char* path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool loaded() const { return library_ != nullptr; }
    const std::string& error() const { return error_; }
    void* Symbol(const char* name) const;
#ifdef _WIN32
    // The names in the loaded image's export directory.
    std::set<std::string> ExportedNames() const;
#endif

  private:
    void* library_;
    std::string error_;
};

#ifdef _WIN32
// The picture as the Windows Imaging Component decodes it, in 8-bit BGRA rows, top row first;
// width 0 when it could not be read.
struct DecodedPicture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> bgra;
};
DecodedPicture DecodePicture(const std::string& path);
#endif

}  // namespace test_support

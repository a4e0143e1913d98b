// Reading back the library's files in the tests: whole files, and pictures through a decoder of
// the system's own (ImageMagick; the Windows Imaging Component on Windows).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include "support/portable.h"
#endif

namespace api_test {

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

#ifdef _WIN32
// "width height" as the decoder reads the file.
inline std::string PictureSize(const std::string& path) {
    const test_support::DecodedPicture picture = test_support::DecodePicture(path);
    if (picture.width == 0) return std::string();
    return std::to_string(picture.width) + " " + std::to_string(picture.height);
}

// The picture's grey levels, top row first: a grey pixel's level itself, another its
// luminance (Rec. 709, as ImageMagick takes it).
inline std::vector<uint8_t> PictureGrey(const std::string& path) {
    const test_support::DecodedPicture picture = test_support::DecodePicture(path);
    std::vector<uint8_t> grey(picture.bgra.size() / 4);
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint8_t* pixel = &picture.bgra[4 * i];
        const uint8_t b = pixel[0], g = pixel[1], r = pixel[2];
        grey[i] = r == g && g == b ? g : uint8_t(0.212656 * r + 0.715158 * g + 0.072186 * b + 0.5);
    }
    return grey;
}
#else
// The standard output of a command; empty when it failed.
inline std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    return pclose(pipe) == 0 ? output : std::string();
}

// "width height" as ImageMagick reads the file.
inline std::string PictureSize(const std::string& path) {
    return CommandOutput("identify -format '%w %h' '" + path + "'");
}

// The picture's grey levels as ImageMagick decodes them, top row first.
inline std::vector<uint8_t> PictureGrey(const std::string& path) {
    const std::string raw = CommandOutput("convert '" + path + "' -depth 8 gray:-");
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

#endif

// A fresh, empty folder for one test's files.
inline std::string OutputFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(TEST_OUTPUT_DIR) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

}  // namespace api_test

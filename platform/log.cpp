// Log lines and printf-style formatting shared by every module of the station.
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace vantrel {
namespace {

std::mutex log_mutex;  // workers log too: keep their lines whole

void WriteLine(std::FILE* out, std::string_view text) {
    std::string line = LocalTimeText() + " " + std::string(text);
    if (line.empty() || line.back() != '\n') line += '\n';
    std::lock_guard<std::mutex> guard(log_mutex);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

std::string VFormat(const char* pattern, std::va_list args) {
    std::va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    if (size <= 0) return {};
    std::string out(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), pattern, args);
    out.resize(static_cast<size_t>(size));
    return out;
}

}  // namespace

std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

void LogLine(std::string_view text) { WriteLine(stderr, text); }
void LogLineStdout(std::string_view text) { WriteLine(stdout, text); }

std::string Format(const char* pattern, ...) {
    std::va_list args;
    va_start(args, pattern);
    std::string out = VFormat(pattern, args);
    va_end(args);
    return out;
}

// Through a pointer to the variadic form: a plain call Format(c_str, value) would pick the
// std::string overloads again (a user-defined conversion beats the ellipsis) and never end.
static std::string (*const kVariadicFormat)(const char*, ...) = &Format;

std::string Format(const std::string& pattern, const std::string& text) {
    return kVariadicFormat(pattern.c_str(), text.c_str());
}

std::string Format(const std::string& pattern, int number) {
    return kVariadicFormat(pattern.c_str(), number);
}

}  // namespace vantrel

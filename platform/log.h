// One way to write the station's log lines: local date and time, a blank, the text.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// "YYYY/MM/DD hh:mm:ss text" on the standard error stream, one line.
void LogLine(std::string_view text);
// The same form on standard output, for the two lines that go there.
void LogLineStdout(std::string_view text);

// The local date and time now, "YYYY/MM/DD hh:mm:ss", as the log lines and saved records show it.
std::string LocalTimeText();

// printf-style formatting of a looked-up pattern ("%s", "%d").
std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const std::string& pattern, const std::string& text);
std::string Format(const std::string& pattern, int number);

}  // namespace vantrel

// The station's text tables: every visible text, in Traditional ("ZH") and Simplified ("CN")
// Chinese, looked up by the caller's language code.
#pragma once

#include <string>
#include <string_view>

struct TextTable {
    const char* ZH;
    const char* CN;
};

// The table's text for the code; any other code than "ZH" or "CN" gives the empty text.
std::string Lang(const TextTable& table, std::string_view language);
// The finger or palm label ("L1".."R5", "ATD-L", "ATD-R"); any other code gives the empty text.
std::string LangFinger(std::string_view finger, std::string_view language);

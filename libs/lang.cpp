// Text lookup; the tables themselves are constant data in this file.
#include "lang.h"

std::string Lang(const TextTable& table, std::string_view language) {
    if (language == "ZH") return table.ZH;
    if (language == "CN") return table.CN;
    return {};
}

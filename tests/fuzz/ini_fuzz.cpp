// The INI reader and writer on any bytes. Read as a file: a value spans lines only in three
// double quotes, and whatever loads saves so that it reads the same and a second save changes
// nothing. Taken as a value: whatever the writer accepts reads back equal, and only a value that
// no quoting holds is refused.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "ini.h"

using vantrel::IniFile;
using vantrel::IniSection;

namespace {

// A line feed needs three double quotes around the value, which may then hold a run of three
// only at its very end.
bool NoFormHolds(const std::string& value) {
    const size_t run = value.find("\"\"\"");
    return value.find('\n') != std::string::npos && run != std::string::npos &&
           value.find_first_not_of('"', run) != std::string::npos;
}

void ExpectSameKeys(const IniFile& a, const IniFile& b, const IniSection& x, const IniSection& y) {
    FUZZ_CHECK(x.name == y.name);
    FUZZ_CHECK(x.keys.size() == y.keys.size());
    for (size_t k = 0; k < x.keys.size(); ++k) {
        FUZZ_CHECK(x.keys[k].name == y.keys[k].name);
        FUZZ_CHECK(x.keys[k].value == y.keys[k].value);
        FUZZ_CHECK(a.Value(x.name, x.keys[k].name) == b.Value(y.name, y.keys[k].name));
    }
}

void ReadAsFile(std::string_view text) {
    IniFile ini;
    if (!ini.Parse(text)) return;
    // Each line stands alone: only three double quotes let a value span lines.
    const bool spanning = text.find("\"\"\"") != std::string_view::npos;
    for (const auto& key : ini.Leading().keys) {
        FUZZ_CHECK(spanning || key.value.find('\n') == std::string::npos);
    }
    for (const IniSection& section : ini.Sections()) {
        for (const auto& key : section.keys) {
            FUZZ_CHECK(spanning || key.value.find('\n') == std::string::npos);
            // However the references nest, a value stays near the limit.
            FUZZ_CHECK(ini.Value(section.name, key.name).size() <=
                       2 * vantrel::kIniExpandedLimit + key.value.size());
        }
    }
    std::string saved;
    if (!ini.Serialize(saved)) return;
    IniFile back;
    FUZZ_CHECK(back.Parse(saved));
    ExpectSameKeys(ini, back, ini.Leading(), back.Leading());
    FUZZ_CHECK(ini.Sections().size() == back.Sections().size());
    for (size_t s = 0; s < ini.Sections().size(); ++s) {
        ExpectSameKeys(ini, back, ini.Sections()[s], back.Sections()[s]);
    }
    std::string again;
    FUZZ_CHECK(back.Serialize(again));
    FUZZ_CHECK(again == saved);
}

void WriteAsValue(const std::string& value) {
    IniFile ini;
    ini.Set("S", "k", value);
    ini.Set("S", "n", "next");
    ini.Set("S", "q", "a;b");  // written between backquotes
    std::string saved;
    if (!ini.Serialize(saved)) {
        FUZZ_CHECK(NoFormHolds(value));
        return;
    }
    FUZZ_CHECK(!NoFormHolds(value));
    IniFile back;
    FUZZ_CHECK(back.Parse(saved));
    FUZZ_CHECK(back.Value("S", "k") == value);
    FUZZ_CHECK(back.Value("S", "n") == "next");
    FUZZ_CHECK(back.Value("S", "q") == "a;b");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadAsFile(std::string_view(reinterpret_cast<const char*>(data), size));
    WriteAsValue(bytes);
    return 0;
}

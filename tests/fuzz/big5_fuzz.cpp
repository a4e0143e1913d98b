// The Big5 codec on any bytes: decoding gives UTF-8 text, encoding the decoded text is stable
// (its decoding encodes to the same bytes again), and text encoded and decoded comes back with
// only the characters that have no code turned into the mark written for them.
#include <cstdint>
#include <string>
#include <string_view>

#include "big5.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string text = vantrel::Big5Decode(bytes);
    FUZZ_CHECK(fuzz::IsUtf8(text));
    const std::string encoded = vantrel::Big5Encode(text);
    FUZZ_CHECK(vantrel::Big5Encode(vantrel::Big5Decode(encoded)) == encoded);

    // The same bytes taken as text; invalid UTF-8 has no code either.
    const std::string valid = vantrel::Utf8Sanitized(bytes);
    std::string expected;
    size_t i = 0;
    while (i < valid.size()) {
        const int32_t cp = vantrel::Utf8Next(valid, i);
        if (cp < 0x80 || vantrel::Big5Pointer(static_cast<uint32_t>(cp)) >= 0) {
            vantrel::AppendUtf8(expected, static_cast<uint32_t>(cp));
        } else {
            expected += vantrel::kBig5Unmappable;
        }
    }
    FUZZ_CHECK(vantrel::Big5Decode(vantrel::Big5Encode(bytes)) == expected);
    return 0;
}

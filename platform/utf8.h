// Strict UTF-8 stepping shared by the Big5 codec and the JSON writer: every byte that is not part
// of a well-formed sequence counts on its own as invalid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr uint32_t kReplacementCharacter = 0xFFFD;

// The code point at text[i], advancing i past it; -1 (and i past one byte) for a byte that
// starts no well-formed sequence: a stray continuation byte, a cut sequence, an overlong form,
// a surrogate or a value above U+10FFFF.
inline int32_t Utf8Next(std::string_view text, size_t& i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = at(i);
    if (b < 0x80) {
        ++i;
        return b;
    }
    int length = 0;
    uint32_t cp = 0;
    uint32_t minimum = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, cp = b & 0x1Fu, minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, cp = b & 0x0Fu, minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, cp = b & 0x07u, minimum = 0x10000;
    } else {
        ++i;
        return -1;
    }
    if (i + length > text.size()) {
        ++i;
        return -1;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char c = at(i + k);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += length;
    return static_cast<int32_t>(cp);
}

inline void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The text with every invalid byte replaced by U+FFFD.
inline std::string Utf8Sanitized(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const int32_t cp = Utf8Next(text, i);
        if (cp < 0) {
            AppendUtf8(out, kReplacementCharacter);
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

}  // namespace vantrel

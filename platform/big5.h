// The Big5 codec of the fixed-width person files, on the big5 index of the Encoding Standard
// (Big5 with the Hong Kong extensions), in both directions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// What a character without any Big5 code is written as: one '?', so the field keeps its width
// and reads back as text, and the text after it is still stored.
inline constexpr char kBig5Unmappable = '?';

// UTF-8 text to Big5 bytes. ASCII passes through; a character takes its pointer from 5024 on
// (the first one, the last for the six the standard names), else its extension code (lead byte
// 0x81..0xA0), as the person files have always been written. Invalid UTF-8 and characters
// without a code become kBig5Unmappable.
std::string Big5Encode(std::string_view utf8);

// Big5 bytes to UTF-8 text, every byte consumed (a zero byte gives U+0000). Invalid input gives
// U+FFFD: 0x80 or 0xFF as a first byte; a lead byte alone for a next byte below 0x40 (that byte
// then read on its own) or at the end; a lead byte and its next byte for a pair the index does
// not map.
std::string Big5Decode(std::string_view bytes);

// The index itself: the code point of a pointer (0 when unmapped; the four pointers that stand
// for two characters give 0 too), and the pointer Big5Encode writes for a code point (-1: none).
uint32_t Big5CodePoint(int pointer);
int Big5Pointer(uint32_t code_point);

}  // namespace vantrel

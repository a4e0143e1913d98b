// The Big5 codec against the index file itself, pair by pair, and on invalid input.
#include "big5.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "utf8.h"

using vantrel::Big5CodePoint;
using vantrel::Big5Decode;
using vantrel::Big5Encode;
using vantrel::Big5Pointer;

namespace {

constexpr int kExtensionEnd = 5024;

std::string Utf8(uint32_t cp) {
    std::string out;
    vantrel::AppendUtf8(out, cp);
    return out;
}

std::string Bytes(int pointer) {
    const int trail = pointer % 157;
    return {static_cast<char>(pointer / 157 + 0x81),
            static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x62))};
}

const std::string kFFFD = "\xEF\xBF\xBD";

// The index as published: pointer -> code point, read here without the generated table.
const std::map<int, uint32_t>& Index() {
    static const std::map<int, uint32_t> index = [] {
        std::map<int, uint32_t> m;
        std::ifstream in(VANTREL_BIG5_INDEX);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            int pointer = 0;
            std::string cp;
            fields >> pointer >> cp;
            m[pointer] = static_cast<uint32_t>(std::stoul(cp, nullptr, 16));
        }
        return m;
    }();
    return index;
}

}  // namespace

TEST(Big5, IndexFileIsComplete) { EXPECT_EQ(Index().size(), 18590u); }

TEST(Big5, DecodesEveryPairOfTheIndex) {
    for (const auto& [pointer, cp] : Index()) {
        ASSERT_EQ(Big5CodePoint(pointer), cp) << pointer;
        ASSERT_EQ(Big5Decode(Bytes(pointer)), Utf8(cp)) << pointer;
    }
}

// From pointer 5024 on a character takes its first pointer (the last for six of them); only a
// character the extension range alone holds takes an extension code, its first.
TEST(Big5, EncodesEveryCharacterOfTheIndexWithTheExpectedPointer) {
    std::map<uint32_t, std::vector<int>> pointers;
    for (const auto& [pointer, cp] : Index()) pointers[cp].push_back(pointer);
    const std::set<uint32_t> take_last = {0x2550, 0x255E, 0x2561, 0x256A, 0x5341, 0x5345};
    int extension_only = 0;
    for (const auto& [cp, list] : pointers) {
        std::vector<int> standard;
        for (int p : list) {
            if (p >= kExtensionEnd) standard.push_back(p);
        }
        int expected = list.front();
        if (!standard.empty()) {
            expected = take_last.count(cp) ? standard.back() : standard.front();
        } else {
            ++extension_only;
        }
        ASSERT_EQ(Big5Pointer(cp), expected) << std::hex << cp;
        ASSERT_EQ(Big5Encode(Utf8(cp)), Bytes(expected)) << std::hex << cp;
    }
    EXPECT_GT(extension_only, 3000);
    // The six take a later pointer than their first.
    EXPECT_EQ(Big5Encode("\xE2\x95\x90"), "\xF9\xF9");  // U+2550
    EXPECT_EQ(Big5Encode("\xE5\x8D\x81"), "\xA4\x51");  // U+5341
}

TEST(Big5, EveryUnmappedPairDecodesToOneReplacement) {
    int unmapped = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFF; ++trail) {
            const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
            const bool in_range = trail <= 0x7E || (trail >= 0xA1 && trail <= 0xFE);
            const int pointer = (lead - 0x81) * 157 + (trail - (trail < 0x7F ? 0x40 : 0x62));
            if (in_range && (Index().count(pointer) || pointer == 1133 || pointer == 1135 ||
                             pointer == 1164 || pointer == 1166)) {
                continue;
            }
            ++unmapped;
            // The pair is consumed whole: the byte after it is read as itself.
            ASSERT_EQ(Big5Decode(pair + "A"), kFFFD + "A") << std::hex << lead << " " << trail;
        }
    }
    EXPECT_GT(unmapped, 126 * 34);  // at least every trail 0x7F..0xA0 and 0xFF
}

TEST(Big5, InvalidSequences) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"\x80", kFFFD},
        {"\xFF", kFFFD},
        {"a\x80"
         "b\xFF"
         "c",
         "a" + kFFFD + "b" + kFFFD + "c"},
        {std::string("\xA4\x00", 2), kFFFD + std::string(1, '\0')},
        {"\xA4\x31", kFFFD + "1"},
        {"\xA4\x3F", kFFFD + "?"},
        {"\xA4\x20\xA8\x6B", kFFFD + " \xE7\x94\xB7"},
        {"\xA4", kFFFD},
        {"\xA8\x6B\xA4", "\xE7\x94\xB7" + kFFFD},
        {"\xA4\x80\xA8\x6B", kFFFD + "\xE7\x94\xB7"},
        {"\xA4\xA0", kFFFD},
        {"\xA4\xFF", kFFFD},
        {"\x80\xA8\x6B", kFFFD + "\xE7\x94\xB7"},
        // The four codes that stand for a letter and a combining mark.
        {"\x88\x62", "\xC3\x8A\xCC\x84"},
        {"\x88\x64", "\xC3\x8A\xCC\x8C"},
        {"\x88\xA3", "\xC3\xAA\xCC\x84"},
        {"\x88\xA5", "\xC3\xAA\xCC\x8C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Big5Decode(c.bytes), c.text) << testing::PrintToString(c.bytes);
    }
}

TEST(Big5, EncodesTextAndReplacesWhatHasNoCode) {
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {std::string("A b\t~\x7F\0z", 7), std::string("A b\t~\x7F\0z", 7)},
        {"\xE7\x94\xB7", "\xA8\x6B"},        // 男
        {"\xE5\xA5\xB3", "\xA4\x6B"},        // 女
        {"\xE4\x8F\xB0", "\x87\x40"},        // U+43F0, an extension code
        {"\xC3\x8A\xCC\x84x", "\x88\x62x"},  // letter and mark as one
        {"\xC3\x8A", "\x88\x66"},            // the letter alone
        {"\xF0\x9F\x98\x80", "?"},           // emoji
        {"\xC2\x80", "?"},                   // U+0080
        {"a\xFF"
         "b",
         "a?b"},                  // invalid UTF-8
        {"\xE7\x94", "??"},       // a cut sequence
        {"\xED\xA0\x80", "???"},  // a surrogate
        {"\xE7\x94\xB7\xF0\x9F\x98\x80\xE5\xA5\xB3", "\xA8\x6B?\xA4\x6B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Big5Encode(c.text), c.bytes) << testing::PrintToString(c.text);
    }
}

// Any bytes decode to well-formed UTF-8, and what a decoding gives without U+FFFD encodes back
// to the same bytes (for the first pointer of a character; the index's duplicates aside).
TEST(Big5, RandomBytesDecodeToValidTextThatEncodesBack) {
    std::mt19937 random(705);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(static_cast<size_t>(length(random)), '\0');
        for (char& b : bytes) b = static_cast<char>(byte(random));
        const std::string text = Big5Decode(bytes);
        ASSERT_EQ(vantrel::Utf8Sanitized(text), text) << testing::PrintToString(bytes);
        if (text.find(kFFFD) == std::string::npos) {
            ASSERT_EQ(Big5Decode(Big5Encode(text)), text) << testing::PrintToString(bytes);
        }
    }
}

// Big5 in both directions on the generated index table; the encoder's map is built once from it.
#include "big5.h"

#include <array>
#include <unordered_map>

#include "utf8.h"

namespace vantrel {
namespace {

#include "big5_table.inc"

// Pointers below this one are the Hong Kong extension codes (lead bytes 0x81..0xA0).
constexpr int kExtensionEnd = (0xA1 - 0x81) * 157;

// Four pointers stand for a letter and a combining mark; the index leaves them out.
struct PairPointer {
    int pointer;
    uint32_t first;
    uint32_t second;
};
constexpr std::array<PairPointer, 4> kPairs{{
    {1133, 0x00CA, 0x0304},
    {1135, 0x00CA, 0x030C},
    {1164, 0x00EA, 0x0304},
    {1166, 0x00EA, 0x030C},
}};

// Characters that have two standard codes and are written with the later one.
bool TakesLastPointer(uint32_t cp) {
    return cp == 0x2550 || cp == 0x255E || cp == 0x2561 || cp == 0x256A || cp == 0x5341 ||
           cp == 0x5345;
}

const std::unordered_map<uint32_t, int>& EncoderMap() {
    static const std::unordered_map<uint32_t, int> map = [] {
        std::unordered_map<uint32_t, int> m;
        m.reserve(kBig5Last - kBig5First + 1);
        for (int pointer = kBig5First; pointer <= kBig5Last; ++pointer) {
            const uint32_t cp = kBig5Table[pointer - kBig5First];
            if (cp == 0) continue;
            auto it = m.find(cp);
            if (it == m.end()) {
                m.emplace(cp, pointer);
            } else if (pointer >= kExtensionEnd &&
                       (it->second < kExtensionEnd || TakesLastPointer(cp))) {
                it->second = pointer;
            }
        }
        return m;
    }();
    return map;
}

void AppendPointer(std::string& out, int pointer) {
    const int trail = pointer % 157;
    out += static_cast<char>(pointer / 157 + 0x81);
    out += static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x62));
}

}  // namespace

uint32_t Big5CodePoint(int pointer) {
    if (pointer < kBig5First || pointer > kBig5Last) return 0;
    return kBig5Table[pointer - kBig5First];
}

int Big5Pointer(uint32_t code_point) {
    const auto& map = EncoderMap();
    auto it = map.find(code_point);
    return it == map.end() ? -1 : it->second;
}

std::string Big5Encode(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const int32_t cp = Utf8Next(utf8, i);
        if (cp >= 0 && cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        if (cp < 0) {
            out += kBig5Unmappable;
            continue;
        }
        // A letter with its combining mark has a code of its own; keep the pair one character.
        bool paired = false;
        for (const PairPointer& pair : kPairs) {
            size_t next = i;
            if (static_cast<uint32_t>(cp) == pair.first && next < utf8.size() &&
                Utf8Next(utf8, next) == static_cast<int32_t>(pair.second)) {
                AppendPointer(out, pair.pointer);
                i = next;
                paired = true;
                break;
            }
        }
        if (paired) continue;
        const int pointer = Big5Pointer(static_cast<uint32_t>(cp));
        if (pointer < 0) {
            out += kBig5Unmappable;
        } else {
            AppendPointer(out, pointer);
        }
    }
    return out;
}

std::string Big5Decode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        if (lead == 0x80 || lead == 0xFF || i + 1 == bytes.size()) {
            AppendUtf8(out, kReplacementCharacter);
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(bytes[i + 1]);
        if (trail < 0x40) {
            // The lead byte alone is wrong; what follows is read on its own.
            AppendUtf8(out, kReplacementCharacter);
            ++i;
            continue;
        }
        i += 2;
        if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) {
            AppendUtf8(out, kReplacementCharacter);
            continue;
        }
        const int pointer = (lead - 0x81) * 157 + (trail - (trail < 0x7F ? 0x40 : 0x62));
        bool paired = false;
        for (const PairPointer& pair : kPairs) {
            if (pair.pointer == pointer) {
                AppendUtf8(out, pair.first);
                AppendUtf8(out, pair.second);
                paired = true;
                break;
            }
        }
        if (paired) continue;
        const uint32_t cp = Big5CodePoint(pointer);
        AppendUtf8(out, cp == 0 ? kReplacementCharacter : cp);
    }
    return out;
}

}  // namespace vantrel

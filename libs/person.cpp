// The two file forms of the person record (Person.json, the Big5 Person.dat) and the reader of
// the operator's User.dat.
#include "person.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "big5.h"
#include "build_info.h"
#include "device.h"
#include "files.h"
#include "log.h"
#include "utf8.h"

namespace {

// Translates person records between memory, a JSON text and a 480-byte Big5 record, and reads
// operator records from a similar fixed layout. Tables of names or byte slots with member pointers
// drive both reading and writing, so each layout is stated once. JSON input is sanitized, patched
// by ParserReady, walked by PersonSax, and copied into a Person only after the whole document has
// parsed. Fixed-width input goes slot by slot through dat_decode, output through dat_fill.
// ReadPersonFile joins the two forms: it re-encodes the JSON record to decide whether it stands
// for the same person as the binary file.
struct JsonField {
    const char* name;
    // A member pointer lets JsonFromPerson read and ReadJsonFile assign the same field from one
    // table row.
    std::string Person::*field;
};

// The key order of Person.json.
constexpr std::array<JsonField, 12> kJsonFields{{
    {"Path", &Person::Path},
    {"Name", &Person::Name},
    {"Parents", &Person::Parents},
    {"Sex", &Person::Sex},
    {"Birthday", &Person::Birthday},
    {"Area", &Person::Area},
    {"Phone", &Person::Phone},
    {"Address", &Person::Address},
    {"Note", &Person::Note},
    {"Sdate", &Person::Sdate},
    {"Update", &Person::Update},
    {"Version", &Person::Version},
}};

// One byte range of a fixed record. It is a template so that the Person and User layouts share the
// same reading code.
template <typename Record>
struct DatSlot {
    int offset;
    int width;
    std::string Record::*field;
};

// Must equal the end of the last slot below (450 + 30), because DatFromPerson allocates this many
// bytes before filling the slots.
constexpr int kPersonDatSize = 480;
// The slots follow each other without gaps or overlaps: each offset is the previous offset plus
// its width, as in 170 + 120 = 290. Changing one width moves every later slot, and existing files
// would then be decoded at the wrong places.
constexpr std::array<DatSlot<Person>, 10> kPersonDat{{
    {0, 20, &Person::Path},
    {20, 50, &Person::Name},
    {70, 50, &Person::Parents},
    {120, 50, &Person::Phone},
    {170, 120, &Person::Address},
    {290, 100, &Person::Note},
    {390, 10, &Person::Sex},
    {400, 20, &Person::Birthday},
    {420, 30, &Person::Sdate},
    {450, 30, &Person::Area},
}};

constexpr std::array<DatSlot<User>, 5> kUserDat{{
    {0, 50, &User::Name},
    {50, 50, &User::Phone},
    {100, 100, &User::Email},
    {200, 50, &User::Member},
    {250, 50, &User::Area},
}};

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        // Remembers where the character began, since Utf8Next moves i past it; the default case
        // copies exactly these bytes.
        const size_t start = i;
        const int32_t cp = vantrel::Utf8Next(text, i);
        switch (cp) {
            case -1:
                out += "\\ufffd";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            // JSON also allows this character, the next two and the two separators below
            // unescaped. A JSON parser turns the escapes back into the same characters, so a saved
            // record reads back unchanged.
            case '<':
                out += "\\u003c";
                break;
            case '>':
                out += "\\u003e";
                break;
            case '&':
                out += "\\u0026";
                break;
            case 0x2028:
                out += "\\u2028";
                break;
            case 0x2029:
                out += "\\u2029";
                break;
            default:
                if (cp < 0x20) {
                    out += "\\u00";
                    out += kHex[cp >> 4];
                    out += kHex[cp & 0xF];
                } else {
                    out.append(text.substr(start, i - start));
                }
        }
    }
    out += '"';
}

// Letter case as the reader has always ignored it: ASCII letters, and the two signs that fold
// to an ASCII letter (long s, Kelvin).
std::u32string Folded(std::string_view text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        // A result of -1 becomes 0xFFFFFFFF when cast below, which equals no character of a field
        // name, so a broken key cannot match by accident.
        int32_t cp = vantrel::Utf8Next(text, i);
        if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
        if (cp == 0x017F) cp = 's';
        if (cp == 0x212A) cp = 'k';
        out += static_cast<char32_t>(cp);
    }
    return out;
}

// Tries the exact spelling over the whole table first, then the folded one, so "SEX" still finds
// Sex. An unknown key gives null, which makes PersonSax ignore its value.
std::string Person::*FieldForKey(const std::string& key) {
    for (const JsonField& f : kJsonFields) {
        if (key == f.name) return f.field;
    }
    const std::u32string folded = Folded(key);
    for (const JsonField& f : kJsonFields) {
        if (folded == Folded(f.name)) return f.field;
    }
    return nullptr;
}

// Walks the document in order, so a key given twice takes its last value and the letter-case
// rule sees the keys as written. Values are kept aside and applied only to a well-formed object.
class PersonSax : public nlohmann::json_sax<nlohmann::json> {
  public:
    // Strings found for known keys, in document order. ReadJsonFile assigns them in that order,
    // which is what makes the later of two duplicates win.
    std::vector<std::pair<std::string Person::*, std::string>> values;
    // Tells an object from an array or a bare value at the top, which also parse successfully.
    bool top_is_object = false;

    // A value that is no string only uses up the pending key and adds nothing. With
    // {"Name":"a","Name":5} the earlier "a" therefore stays.
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool string(string_t& text) override {
        // Depth 1 is directly inside the outermost container. Strings nested deeper, as in
        // {"Name":["x"]}, are skipped.
        if (depth_ == 1 && field_ != nullptr) values.emplace_back(field_, text);
        return Value();
    }
    bool start_object(std::size_t) override {
        if (depth_ == 0) top_is_object = true;
        // Called before the depth rises, so that the object itself counts as the value of its
        // depth-1 key and clears the pending field.
        Value();
        ++depth_;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        Value();
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        // Keys of nested objects leave field_ alone, so in {"Area":{"Name":"x"}} the inner Name
        // does not reach the person.
        if (depth_ == 1) field_ = FieldForKey(name);
        return true;
    }
    // Returning false ends the parse with a false result, and ReadJsonFile then drops whatever was
    // collected.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // Marks the pending key as answered. It returns true so that a value of the wrong kind does
    // not stop the parse.
    bool Value() {
        if (depth_ == 1) field_ = nullptr;
        return true;
    }
    int depth_ = 0;
    // The field named by the latest depth-1 key, or null when that key is unknown or already has
    // its value.
    std::string Person::*field_ = nullptr;
};

// The whole text is one number as JSON writes it (no leading zeros, digits on both sides of the
// point, a complete exponent).
bool IsJsonNumber(std::string_view s) {
    size_t i = 0;
    // Consumes a run of digits and reports whether there was at least one, which rejects "1." and
    // "1e".
    const auto digits = [&] {
        const size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i > from;
    };
    if (i < s.size() && s[i] == '-') ++i;
    // A leading zero must stand alone: for "01" the scan stops at the 1 and the final length check
    // fails.
    if (i < s.size() && s[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == s.size();
}

// Two things the parser refuses although the document is well-formed JSON: a number beyond a
// double's range (1e999), which is only a value of the wrong kind, and an escaped surrogate
// without its partner (\ud800), which reads as U+FFFD. Both are rewritten before parsing, so
// the other keys are still read. A malformed number (1e999.5, 01e999) is left for the parser
// to refuse, and the parser itself judges the size, in the locale's notation as it reads it.
std::string ParserReady(std::string text) {
    const auto hex4 = [&text](size_t at, unsigned& value) {
        if (at + 4 > text.size()) return false;
        value = 0;
        for (size_t k = at; k < at + 4; ++k) {
            const char c = text[k];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return true;
    };
    const auto in_number = [](char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    };
    std::vector<std::pair<size_t, size_t>> out_of_range;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '"') {
                in_string = false;
            } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'u') {
                unsigned unit = 0;
                unsigned next = 0;
                if (hex4(i + 2, unit) && unit >= 0xD800 && unit <= 0xDFFF) {
                    const bool paired = unit < 0xDC00 && i + 7 < text.size() &&
                                        text[i + 6] == '\\' && text[i + 7] == 'u' &&
                                        hex4(i + 8, next) && next >= 0xDC00 && next <= 0xDFFF;
                    if (paired) {
                        i += 11;
                    } else {
                        text.replace(i + 2, 4, "fffd");
                        i += 5;
                    }
                } else {
                    ++i;
                }
            } else if (c == '\\') {
                ++i;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) continue;
        size_t end = i + 1;
        while (end < text.size() && in_number(text[end])) ++end;
        const std::string_view number(text.data() + i, end - i);
        if (IsJsonNumber(number) && !nlohmann::json::accept(number))
            out_of_range.emplace_back(i, end);
        i = end - 1;
    }
    // Replaced in one pass at the end: replacing each in place would move the rest of the text
    // every time, and a file of nothing but such numbers would take quadratic time.
    if (out_of_range.empty()) return text;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (const auto& [start, end] : out_of_range) {
        out.append(text, from, start - from);
        out += '0';
        from = end;
    }
    out.append(text, from);
    return out;
}

template <typename Record, size_t N>
Record FixedWidthRecord(const std::string& bytes, const std::array<DatSlot<Record>, N>& layout) {
    Record record;
    for (const auto& slot : layout) {
        // Each slot is tested separately, so a short file still gives its complete leading fields.
        // With 400 bytes Sex is read (390 + 10), while Birthday, which needs 420, stays empty.
        if (bytes.size() >= static_cast<size_t>(slot.offset + slot.width)) {
            record.*slot.field = dat_decode(bytes, slot.offset, slot.offset + slot.width);
        }
    }
    return record;
}

template <typename Record, size_t N>
Record ReadFixedWidth(const std::string& path, const std::array<DatSlot<Record>, N>& layout) {
    std::string bytes;
    if (!vantrel::ReadWholeFile(path, bytes)) return {};
    return FixedWidthRecord(bytes, layout);
}

}  // namespace

std::string JsonFromPerson(const Person& person) {
    std::string out = "{\n";
    for (size_t k = 0; k < kJsonFields.size(); ++k) {
        out += ' ';
        AppendJsonString(out, kJsonFields[k].name);
        out += ": ";
        AppendJsonString(out, person.*kJsonFields[k].field);
        // The last key gets no comma, since JSON does not allow one before the closing brace.
        out += k + 1 < kJsonFields.size() ? ",\n" : "\n";
    }
    out += '}';
    return out;
}

bool SaveJsonFromPerson(const Person& person, const std::string& path) {
    Person copy = person;
    copy.Update = vantrel::LocalTimeText();
    copy.Version = VersionCode;
    return vantrel::ReplaceFile(path, JsonFromPerson(copy), 0644);
}

Person ReadJsonFile(const std::string& path) {
    std::string bytes;
    if (!vantrel::ReadWholeFile(path, bytes)) return {};
    // The parser would skip a byte-order mark; the file form does not allow one. It would also
    // end the document at a zero byte, which JSON allows nowhere: text after the end.
    if (bytes.starts_with("\xEF\xBB\xBF") || bytes.find('\0') != std::string::npos) return {};
    // Invalid UTF-8 reads as U+FFFD; outside a string it still breaks the document.
    const std::string text = ParserReady(vantrel::Utf8Sanitized(bytes));
    PersonSax sax;
    const bool well_formed = nlohmann::json::sax_parse(text, &sax);
    Person person;
    if (!well_formed || !sax.top_is_object) return person;
    for (auto& [field, value] : sax.values) person.*field = std::move(value);
    return person;
}

std::string dat_fill(const std::string& text, int width) {
    if (width <= 0) return {};
    std::string bytes = vantrel::Big5Encode(text);
    // Both cuts and pads: the result has exactly `width` bytes, which DatFromPerson relies on.
    bytes.resize(static_cast<size_t>(width), '\0');
    return bytes;
}

std::string dat_decode(const std::string& record, int start, int end) {
    const int size = static_cast<int>(record.size());
    // start is limited first and end is then limited to at least start, so the length below cannot
    // be negative. For a 10-byte record, 8 to 20 becomes 8 to 10.
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    std::string text = vantrel::Big5Decode(std::string_view(record).substr(start, end - start));
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    const size_t kept = text.find_last_not_of(' ');
    // Text of nothing but blanks has no last kept character and becomes empty.
    text.resize(kept == std::string::npos ? 0 : kept + 1);
    return text;
}

Person ReadDatFile(const std::string& path) { return ReadFixedWidth(path, kPersonDat); }

User ReadUserDatFile(const std::string& path) { return ReadFixedWidth(path, kUserDat); }

std::string DatFromPerson(const Person& person) {
    std::string record(kPersonDatSize, '\0');
    for (const auto& slot : kPersonDat) {
        // The replacement is as long as the range it replaces, so the record keeps its size and
        // later offsets stay right.
        record.replace(static_cast<size_t>(slot.offset), static_cast<size_t>(slot.width),
                       dat_fill(person.*slot.field, slot.width));
    }
    return record;
}

bool SaveDatFromPerson(const Person& person, const std::string& path) {
    return vantrel::ReplaceFile(path, DatFromPerson(person), 0644);
}

Person ReadPersonFile(const std::string& path) {
    if (path.ends_with(".json")) return ReadJsonFile(path);
    if (!path.ends_with(".dat")) return {};
    std::string bytes;
    if (!vantrel::ReadWholeFile(path, bytes)) return {};
    Person dat = FixedWidthRecord(bytes, kPersonDat);
    const std::string json_path =
        std::filesystem::path(path).replace_filename("Person.json").string();
    if (vantrel::PathMissing(json_path)) return dat;
    Person json = ReadJsonFile(json_path);
    return DatFromPerson(json) == bytes ? json : dat;
}

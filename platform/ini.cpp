// The INI reader and writer of the station's settings files. The writer proves every value it
// emits by reading it back with the same parser, so what is saved never comes back different.
#include "ini.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "files.h"

namespace vantrel {
namespace {

constexpr std::string_view kTriple = "\"\"\"";
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr int kMaxExpansions = 99;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

bool IsCommentStart(std::string_view s) { return !s.empty() && (s[0] == '#' || s[0] == ';'); }

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The closing three double quotes of a triple-quoted value: the last three of the first run
// of at least three, so a value may end with its own double quotes. Returns the position of
// the closing quotes, or npos.
size_t FindTripleClose(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '"') {
            ++i;
            continue;
        }
        size_t run = i;
        while (run < s.size() && s[run] == '"') ++run;
        if (run - i >= 3) return run - 3;
        i = run;
    }
    return std::string_view::npos;
}

struct ParsedValue {
    std::string value;
    bool quoted = false;
    std::string comment;  // an inline comment, trimmed, or empty
};

// What follows a quoted value's closing quotes: an inline comment, or nothing kept.
void TakeTrailingComment(std::string_view rest, ParsedValue& out) {
    rest = Trim(rest);
    if (IsCommentStart(rest)) out.comment.assign(rest);
}

// A value in three double quotes: `body` is the rest of the line after the opening quotes,
// then whole raw lines follow until the closing quotes. Line breaks inside the value are the
// file's own, so a value holding CR LF reads back with it.
bool ReadTripleQuoted(std::string_view body, const std::vector<std::string_view>& lines,
                      size_t& index, ParsedValue& out) {
    std::string_view rest;
    size_t close = FindTripleClose(body);
    if (close != std::string_view::npos) {
        out.value.assign(body.substr(0, close));
        rest = body.substr(close + kTriple.size());
    } else {
        size_t j = index + 1;
        for (; j < lines.size(); ++j) {
            if (FindTripleClose(lines[j]) != std::string_view::npos) break;
        }
        if (j == lines.size()) return false;
        out.value.assign(body);
        for (size_t k = index + 1; k < j; ++k) {
            out.value += '\n';
            out.value += lines[k];
        }
        close = FindTripleClose(lines[j]);
        out.value += '\n';
        out.value += lines[j].substr(0, close);
        rest = lines[j].substr(close + kTriple.size());
        index = j;
    }
    out.quoted = true;
    TakeTrailingComment(rest, out);
    return true;
}

// The value after a key's delimiter; `raw` is the rest of the raw line. May consume the
// following lines of a spanning value (advancing `index`); false when it never closes.
bool ParseValue(std::string_view raw, const std::vector<std::string_view>& lines, size_t& index,
                ParsedValue& out) {
    std::string_view v = TrimLeft(raw);
    if (v.substr(0, 3) == kTriple) return ReadTripleQuoted(v.substr(3), lines, index, out);
    if (!v.empty() && v[0] == '`') {
        // Closed only on its own line, so a stray backquote in a hand-edited file cannot
        // swallow the keys after it; unclosed, it is part of a plain value.
        size_t close = v.find('`', 1);
        if (close != std::string_view::npos) {
            out.value.assign(v.substr(1, close - 1));
            out.quoted = true;
            TakeTrailingComment(v.substr(close + 1), out);
            return true;
        }
    }
    std::string_view t = TrimRight(v);
    auto surrounded = [](std::string_view s) {
        return s.size() >= 2 && (s[0] == '"' || s[0] == '\'') && s.back() == s[0];
    };
    if (!surrounded(t)) {
        size_t c = t.find_first_of("#;");
        if (c != std::string_view::npos) {
            out.comment.assign(Trim(t.substr(c)));
            t = TrimRight(t.substr(0, c));
        }
    }
    // Also what stands before an inline comment, as in `Path = "D:\x" ; data root`.
    out.quoted = surrounded(t);
    out.value.assign(out.quoted ? t.substr(1, t.size() - 2) : t);
    return true;
}

// The key of that name, appended at the section's end when it is missing.
IniKey& KeyFor(IniSection& section, std::string_view name) {
    if (IniKey* key = section.Find(name)) return *key;
    section.keys.push_back(IniKey{std::string(name), {}, false, {}});
    return section.keys.back();
}

// The section of that name, appended after all others when it is missing.
IniSection& SectionFor(std::vector<IniSection>& sections, std::string_view name) {
    auto it = std::find_if(sections.begin(), sections.end(),
                           [&](const IniSection& s) { return s.name == name; });
    if (it != sections.end()) return *it;
    sections.push_back(IniSection{std::string(name), {}, {}});
    return sections.back();
}

// Where each name of a file being read stands, so that a file of many sections or keys reads in
// linear time. The names are views into the text being read.
class Positions {
  public:
    // The item of that name, appended after the others when it is missing.
    template <typename Item>
    Item& FindOrAppend(std::vector<Item>& items, std::string_view name) {
        auto [at, added] = at_.try_emplace(name, items.size());
        if (added) {
            items.emplace_back();
            items.back().name.assign(name);
        }
        return items[at->second];
    }

  private:
    std::unordered_map<std::string_view, size_t> at_;
};

void AddKey(IniKey& key, ParsedValue&& parsed, std::vector<std::string>& comments) {
    if (!parsed.comment.empty()) comments.push_back(std::move(parsed.comment));
    // A key given twice keeps its first place and the later value; both comments survive.
    key.value = std::move(parsed.value);
    key.quoted = parsed.quoted;
    key.comments.insert(key.comments.end(), comments.begin(), comments.end());
    comments.clear();
}

std::string StandardForm(std::string_view value) {
    std::string v(value);
    if (value.find_first_of("\n`") != std::string_view::npos) {
        return std::string(kTriple) + v + std::string(kTriple);
    }
    if (value.find_first_of("#;") != std::string_view::npos) return "`" + v + "`";
    if (!value.empty() && (IsSpace(value.front()) || IsSpace(value.back()))) {
        return "\"" + v + "\"";
    }
    return v;
}

bool ReadsBackAs(const std::string& form, std::string_view value, bool quoted) {
    IniFile probe;
    if (!probe.Parse("k = " + form + "\r\n")) return false;
    const IniSection& leading = probe.Leading();
    if (leading.keys.size() != 1 || !probe.Sections().empty()) return false;
    const IniKey& key = leading.keys[0];
    if (key.name != "k" || key.value != value || !key.comments.empty()) return false;
    // Whether references expand matters only where the value could hold one.
    return key.quoted == quoted || value.find("%(") == std::string_view::npos;
}

size_t DisplayLength(std::string_view s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool WritableKeyName(const std::string& name) {
    if (name.find('\n') != std::string::npos) return false;
    IniFile probe;
    // After a first line, as keys stand: only the file's very start skips a byte-order mark.
    if (!probe.Parse("\n" + name + " = x\r\n")) return false;
    const auto& keys = probe.Leading().keys;
    return keys.size() == 1 && keys[0].name == name;
}

bool WritableSectionName(const std::string& name) {
    if (name.find('\n') != std::string::npos) return false;
    IniFile probe;
    if (!probe.Parse("[" + name + "]\r\n")) return false;
    return probe.Section(name) != nullptr;
}

void WriteComments(const std::vector<std::string>& comments, std::string& out) {
    for (const std::string& line : comments) {
        std::string_view c = Trim(line);
        if (IsCommentStart(c)) {
            out += c[0];
            c.remove_prefix(1);
        } else {
            out += ';';
        }
        out += ' ';
        out += Trim(c);
        out += "\r\n";
    }
}

bool WriteKeys(const IniSection& section, std::string& out) {
    size_t width = 0;
    for (const IniKey& key : section.keys) width = std::max(width, DisplayLength(key.name));
    for (const IniKey& key : section.keys) {
        std::string form;
        if (!WritableKeyName(key.name) || !FormatIniValue(key.value, key.quoted, form)) {
            return false;
        }
        WriteComments(key.comments, out);
        out += key.name;
        out.append(width - DisplayLength(key.name), ' ');
        out += " = ";
        out += form;
        out += "\r\n";
    }
    return true;
}

}  // namespace

const IniKey* IniSection::Find(std::string_view key) const {
    for (const IniKey& k : keys) {
        if (k.name == key) return &k;
    }
    return nullptr;
}

IniKey* IniSection::Find(std::string_view key) {
    return const_cast<IniKey*>(static_cast<const IniSection*>(this)->Find(key));
}

bool IniFile::Parse(std::string_view text, std::string* error) {
    leading_ = IniSection{};
    sections_.clear();
    auto fail = [&](size_t index, const char* why) {
        if (error) *error = "line " + std::to_string(index + 1) + ": " + why;
        leading_ = IniSection{};
        sections_.clear();
        return false;
    };
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    const std::vector<std::string_view> lines = SplitLines(text);
    IniSection* current = &leading_;
    Positions section_positions;
    std::deque<Positions> key_positions(1);  // the leading keys', then one per section
    Positions* current_keys = &key_positions.front();
    std::vector<std::string> comments;  // waiting for the next key or header
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view raw = lines[i];
        const std::string_view line = Trim(raw);
        if (line.empty()) continue;
        if (IsCommentStart(line)) {
            comments.emplace_back(line);
            continue;
        }
        if (line[0] == '[') {
            size_t close = line.rfind(']');
            if (close == std::string_view::npos) return fail(i, "section header without ']'");
            std::string_view rest = Trim(line.substr(close + 1));
            if (IsCommentStart(rest)) comments.emplace_back(rest);
            const size_t known = sections_.size();
            current = &section_positions.FindOrAppend(sections_, line.substr(1, close - 1));
            if (sections_.size() > known) key_positions.emplace_back();
            current_keys = &key_positions[1 + static_cast<size_t>(current - sections_.data())];
            current->comments.insert(current->comments.end(), comments.begin(), comments.end());
            comments.clear();
            continue;
        }
        size_t delimiter = line.find_first_of("=:");
        if (delimiter == std::string_view::npos) return fail(i, "neither key nor section");
        const std::string_view name = TrimRight(line.substr(0, delimiter));
        const size_t value_start = static_cast<size_t>(line.data() - raw.data()) + delimiter + 1;
        ParsedValue parsed;
        if (!ParseValue(raw.substr(value_start), lines, i, parsed)) {
            return fail(i, "quoted value never closed");
        }
        AddKey(current_keys->FindOrAppend(current->keys, name), std::move(parsed), comments);
    }
    return true;
}

bool IniFile::Load(const std::string& path, std::string* error) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        if (error) *error = "cannot read " + path;
        leading_ = IniSection{};
        sections_.clear();
        return false;
    }
    return Parse(bytes, error);
}

bool IniFile::Serialize(std::string& out) const {
    std::string text;
    if (!leading_.keys.empty()) {
        if (!WriteKeys(leading_, text)) return false;
        text += "\r\n";
    }
    for (const IniSection& section : sections_) {
        if (!WritableSectionName(section.name)) return false;
        WriteComments(section.comments, text);
        text += "[" + section.name + "]\r\n";
        if (!WriteKeys(section, text)) return false;
        text += "\r\n";
    }
    // A first key whose name begins like a byte-order mark would lose it when read.
    if (text.substr(0, kBom.size()) == kBom) return false;
    out = std::move(text);
    return true;
}

const IniSection* IniFile::Section(std::string_view name) const {
    for (const IniSection& s : sections_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

std::string IniFile::Value(std::string_view section, std::string_view key) const {
    const IniSection* s = Section(section);
    if (s == nullptr) return {};
    const IniKey* k = s->Find(key);
    if (k == nullptr) return {};
    return Expand(*s, *k);
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    IniKey& k = KeyFor(SectionFor(sections_, section), key);
    k.value.assign(value);
    // What the program sets is meant literally; the writer keeps it so.
    k.quoted = true;
}

std::string IniFile::Expand(const IniSection& section, const IniKey& key) const {
    std::string value = key.value;
    if (key.quoted) return value;
    // Each name is looked up once, so a value of many references costs no search per reference.
    std::unordered_map<std::string, const IniKey*> found;
    auto lookup = [&](std::string name) -> const IniKey* {
        auto [at, added] = found.try_emplace(std::move(name), nullptr);
        if (!added) return at->second;
        const std::string& n = at->first;
        const IniKey* k = n != key.name ? section.Find(n) : nullptr;
        if (k == nullptr && !(&section == &leading_ && n == key.name)) k = leading_.Find(n);
        return at->second = k;
    };
    for (int round = 0; round < kMaxExpansions; ++round) {
        std::string next;
        bool replaced = false;
        size_t pos = 0;
        size_t close = 0;  // the first ")" after the latest "%(": the next one's too, when before
        while (true) {
            size_t open = value.find("%(", pos);
            if (open == std::string::npos) break;
            if (close < open + 2) close = value.find(')', open + 2);
            if (close == std::string::npos) break;
            if (close + 1 >= value.size() || value[close + 1] != 's') {
                next.append(value, pos, open + 2 - pos);
                pos = open + 2;
                continue;
            }
            const IniKey* target = lookup(value.substr(open + 2, close - open - 2));
            if (target == nullptr) {
                // The first reference that cannot be resolved ends the expansion.
                next.append(value, pos, std::string::npos);
                return next;
            }
            if (next.size() + (open - pos) + target->value.size() > kIniExpandedLimit) {
                return value;
            }
            next.append(value, pos, open - pos);
            next += target->value;
            pos = close + 2;
            replaced = true;
        }
        next.append(value, pos, std::string::npos);
        value = std::move(next);
        if (!replaced) break;
    }
    return value;
}

bool FormatIniValue(std::string_view value, bool quoted, std::string& out) {
    const std::string v(value);
    const std::string candidates[] = {
        StandardForm(value),
        v,
        "`" + v + "`",
        "'" + v + "'",
        std::string(kTriple) + v + std::string(kTriple),
    };
    for (const std::string& form : candidates) {
        if (ReadsBackAs(form, value, quoted)) {
            out = form;
            return true;
        }
    }
    return false;
}

}  // namespace vantrel

// The station's INI reader and writer: sections of keys, comments kept for the next save,
// references between keys, and the quoting that lets every stored value read back unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct IniKey {
    std::string name;
    std::string value;  // as stored, references not expanded
    // A value written between quotes is taken literally; only an unquoted one expands
    // references, so a value that merely looks like one survives a save.
    bool quoted = false;
    std::vector<std::string> comments;  // lines to write in front of the key, as read
};

struct IniSection {
    std::string name;
    std::vector<std::string> comments;  // lines to write in front of the header, as read
    std::vector<IniKey> keys;

    const IniKey* Find(std::string_view key) const;
    IniKey* Find(std::string_view key);
};

// The longest a value grows by its references: far above any real setting, and small enough
// that a key doubling itself in every round reads in no time. A round that would pass it is
// not taken, and the value reads as it stood.
inline constexpr size_t kIniExpandedLimit = 64 * 1024;

class IniFile {
  public:
    // False with a reason for malformed text: a line that is neither comment, section nor
    // key, a "[" without "]", or a value opened with three double quotes that never closes.
    bool Parse(std::string_view text, std::string* error = nullptr);
    // Parse() of a whole file; false also when it cannot be read.
    bool Load(const std::string& path, std::string* error = nullptr);

    // The whole file in the output form. False (and `out` untouched) when a name or value
    // cannot be written so that it reads back the same.
    bool Serialize(std::string& out) const;

    // The value with its references expanded; empty when the section or key is missing.
    std::string Value(std::string_view section, std::string_view key) const;
    // Sets a key of a section, appending the section after all others and the key at the
    // section's end when they are missing.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    const IniSection* Section(std::string_view name) const;
    // Keys standing before any section header.
    const IniSection& Leading() const { return leading_; }
    const std::vector<IniSection>& Sections() const { return sections_; }

  private:
    std::string Expand(const IniSection& section, const IniKey& key) const;

    IniSection leading_;
    std::vector<IniSection> sections_;
};

// How a value is written after "key = ": the form of the station's settings files where
// that reads back unchanged, otherwise another quoting that does. False when no form
// reads back as (value, quoted).
bool FormatIniValue(std::string_view value, bool quoted, std::string& out);

}  // namespace vantrel

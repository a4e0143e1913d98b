// The INI reader's rules, the writer's exact output form, and values that must survive a
// save unchanged however awkward they are.
#include "ini.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using vantrel::FormatIniValue;
using vantrel::IniFile;

namespace {

// Feeds texts to IniFile and checks what it reads, the exact text it writes, and that the two
// agree. Fixed tables pin the single rules first; later tests set or parse a value, serialize,
// parse the result and serialize once more, expecting equal values and equal text. The two random
// tests do the same with 20000 generated inputs each, where refusing an input is a valid outcome.
// Reader and writer rules depend on each other, so a changed quoting rule usually has to be
// changed on both sides.
struct ReadCase {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    std::string expected;
};

// The array is taken by reference so that its length N is deduced and the loop covers the whole
// table. A case that fails to parse ends this function, leaving the later cases unrun.
template <size_t N>
void ExpectReads(const ReadCase (&cases)[N]) {
    for (const ReadCase& c : cases) {
        IniFile ini;
        ASSERT_TRUE(ini.Parse(c.text)) << c.what;
        EXPECT_EQ(ini.Value(c.section, c.key), c.expected) << c.what;
    }
}

TEST(IniRead, Rules) {
    // A missing key, a missing section and an empty value all read as "", so Value() alone cannot
    // tell them apart. A # starts a comment even without a blank before it: "a#note" reads as "a".
    // Where a triple-quoted value ends in four quotes, the last three close it and the first
    // belongs to the value.
    const ReadCase cases[] = {
        {"byte-order mark skipped", "\xEF\xBB\xBF[S]\nk = v\n", "S", "k", "v"},
        {"CR LF lines", "[S]\r\nk = v\r\nn = w\r\n", "S", "n", "w"},
        {"last line without line end", "[S]\nk = v", "S", "k", "v"},
        {"white space around key and value", "[S]\n \t k \t =  v w \t\n", "S", "k", "v w"},
        {"colon as delimiter", "[S]\nk: v\n", "S", "k", "v"},
        {"first delimiter wins", "[S]\nk: a=b\n", "S", "k", "a=b"},
        {"colon in a value", "[S]\nk = C:\\x\n", "S", "k", "C:\\x"},
        {"empty value", "[S]\nk = \n", "S", "k", ""},
        {"inline comment with ;", "[S]\nk = a ; note\n", "S", "k", "a"},
        {"inline comment with #", "[S]\nk = a#note\n", "S", "k", "a"},
        {"comment lines skipped", "[S]\n# k = x\n; k = y\nk = v\n", "S", "k", "v"},
        {"backquotes", "[S]\nk = `a;b #c`\n", "S", "k", "a;b #c"},
        {"backquotes keep blanks", "[S]\nk = ` a `\n", "S", "k", " a "},
        {"double quotes", "[S]\nk = \" a \"\n", "S", "k", " a "},
        {"single quotes", "[S]\nk = 'x;y'\n", "S", "k", "x;y"},
        {"quotes before an inline comment", "[S]\nk = \"a b\" ; note\n", "S", "k", "a b"},
        {"single quotes before an inline comment", "[S]\nk = 'x' #note\n", "S", "k", "x"},
        {"quotes only at one end stay", "[S]\nk = \"a\n", "S", "k", "\"a"},
        {"backquote never closed is plain", "[S]\nk = `a\nn = 1\n", "S", "k", "`a"},
        {"triple quotes on one line", "[S]\nk = \"\"\"a`b\"\"\"\n", "S", "k", "a`b"},
        {"triple quotes span lines", "[S]\nk = \"\"\"a\n  b\nc\"\"\"\nn = 1\n", "S", "k",
         "a\n  b\nc"},
        {"triple quotes keep a value's closing quote", "[S]\nk = \"\"\"a\nb\"\"\"\"\n", "S", "k",
         "a\nb\""},
        {"trailing backslash is not joined", "[S]\nk = D:\\\nn = 1\n", "S", "k", "D:\\"},
        {"the next key keeps its value", "[S]\nk = D:\\\nn = 1\n", "S", "n", "1"},
        {"a key given twice keeps the later value", "[S]\nk = 1\nk = 2\n", "S", "k", "2"},
        {"a section given twice is one", "[S]\nk = 1\n[T]\nx = 0\n[S]\nn = 2\n", "S", "k", "1"},
        {"section name untrimmed", "[ S ]\nk = v\n", " S ", "k", "v"},
        {"section name up to the last ]", "[a]b] ; note\nk = v\n", "a]b", "k", "v"},
        {"names are case-sensitive", "[S]\nK = v\n", "S", "k", ""},
        {"section names are case-sensitive", "[s]\nk = v\n", "S", "k", ""},
        {"missing section", "[S]\nk = v\n", "T", "k", ""},
        {"empty text", "", "S", "k", ""},
    };
    ExpectReads(cases);
}

TEST(IniRead, References) {
    // Keys that stand before the first section header. References fall back to them: in [S], "Name
    // = %(Name)s!" cannot use itself, so it takes the leading "L" and gives "L!".
    const std::string leading = "Root = R\nName = L\n";
    const ReadCase cases[] = {
        {"to a key of the same section", "[S]\nName = Amy\nArea = %(Name)s\n", "S", "Area", "Amy"},
        {"raw value replaced inside text", "[S]\nName = Amy\nArea = <%(Name)s>\n", "S", "Area",
         "<Amy>"},
        {"falls back to the leading keys", leading + "[S]\nArea = %(Root)s/x\n", "S", "Area",
         "R/x"},
        {"a key referring to itself takes the leading key", leading + "[S]\nName = %(Name)s!\n",
         "S", "Name", "L!"},
        {"same section before leading keys", leading + "[S]\nName = S\nA = %(Name)s\n", "S", "A",
         "S"},
        {"chains expand", "[S]\nA = %(B)s\nB = %(C)s\nC = c\n", "S", "A", "c"},
        {"unresolvable stays", "[S]\nA = %(Nope)s\n", "S", "A", "%(Nope)s"},
        {"expansion stops at the first unresolvable", "[S]\nN = n\nA = %(X)s %(N)s\n", "S", "A",
         "%(X)s %(N)s"},
        {"not a reference without )s", "[S]\nN = n\nA = %(N) %(N)s\n", "S", "A", "%(N) n"},
        {"self reference without leading key stays", "[S]\nA = x%(A)s\n", "S", "A", "x%(A)s"},
        {"quoted values are literal", "[S]\nN = n\nA = `%(N)s;`\n", "S", "A", "%(N)s;"},
    };
    ExpectReads(cases);
}

// Round 1 turns A into "x%(C)s", round 2 into "x%(B)s", round 3 into "xx%(C)s". The odd rounds
// from 1 to 99 each add an x, which makes 50. The limit is what ends a loop that never settles.
TEST(IniRead, ReferenceLoopsEndAfter99Rounds) {
    IniFile ini;
    ASSERT_TRUE(ini.Parse("[S]\nA = %(B)s\nB = x%(C)s\nC = %(B)s\n"));
    // Every second round adds one "x"; the 99th leaves the reference to C standing.
    EXPECT_EQ(ini.Value("S", "A"), std::string(50, 'x') + "%(C)s");
}

TEST(IniRead, MalformedTextFailsTheLoad) {
    const char* cases[] = {
        "[S]\nno delimiter here\n",
        "just text",
        "[S\nk = v\n",
        "[S]\nk = v\n[T\n",
        "[S]\nk = \"\"\"never closed\nn = 1\n",
    };
    for (const char* text : cases) {
        IniFile ini;
        std::string error;
        EXPECT_FALSE(ini.Parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // Nothing read before the bad line is kept. In "[S]\nk = v\n[T\n" the section S is
        // complete, yet it is gone after the failure.
        EXPECT_EQ(ini.Section("S"), nullptr) << text;
    }
}

// Names are padded per section: "k" gets the width of "longer_key" in [S] but none in [T]. Each
// section ends with a blank line, inline comments move above their key, and "#about S" stays with
// the header it precedes. The comment after the last key has nothing to attach to and is left out.
TEST(IniWrite, OutputForm) {
    IniFile ini;
    ASSERT_TRUE(
        ini.Parse("; top\nlead=1\n"
                  "#about S\n[S]\n;c1\nk = v ; inline\nlonger_key:x\n"
                  "[T]\n  #   spaced   out  \nk=\n"
                  "[Empty]\n"
                  "; after the last key\n"));
    std::string out;
    ASSERT_TRUE(ini.Serialize(out));
    EXPECT_EQ(out,
              "; top\r\nlead = 1\r\n\r\n"
              "# about S\r\n[S]\r\n; c1\r\n; inline\r\nk          = v\r\nlonger_key = x\r\n\r\n"
              "[T]\r\n# spaced   out\r\nk = \r\n\r\n"
              "[Empty]\r\n\r\n");
}

// The first name is two characters but six bytes in UTF-8. Counted in characters it gets one blank
// to match "abc"; counted in bytes, "abc" would be padded instead.
TEST(IniWrite, ComparesKeysByCharactersWhenAligning) {
    IniFile ini;
    ini.Set("S", "地區", "1");
    ini.Set("S", "abc", "2");
    std::string out;
    ASSERT_TRUE(ini.Serialize(out));
    EXPECT_EQ(out, "[S]\r\n地區  = 1\r\nabc = 2\r\n\r\n");
}

// Replacing a value keeps the key's position and its comment. A new key goes to the end of its
// section, a new section to the end of the file.
TEST(IniWrite, SetKeepsPlacesAndAppends) {
    IniFile ini;
    ASSERT_TRUE(ini.Parse("[A]\nb = 1\n; about a\na = 2\n[B]\nx = 3\n"));
    ini.Set("A", "a", "new");
    ini.Set("A", "c", "added");
    ini.Set("C", "k", "v");
    std::string out;
    ASSERT_TRUE(ini.Serialize(out));
    EXPECT_EQ(out,
              "[A]\r\nb = 1\r\n; about a\r\na = new\r\nc = added\r\n\r\n"
              "[B]\r\nx = 3\r\n\r\n[C]\r\nk = v\r\n\r\n");
}

// The later value wins, but it is written where the key first stood, so n moves behind it.
TEST(IniWrite, DuplicateKeysKeepTheFirstPlaceAndBothComments) {
    IniFile ini;
    ASSERT_TRUE(ini.Parse("[S]\n; one\nk = 1\nn = 0\n; two\nk = 2\n"));
    std::string out;
    ASSERT_TRUE(ini.Serialize(out));
    EXPECT_EQ(out, "[S]\r\n; one\r\n; two\r\nk = 2\r\nn = 0\r\n\r\n");
}

struct FormCase {
    std::string value;
    std::string form;
};

TEST(IniWrite, ValueForms) {
    // The tail of the table holds values whose usual form would read back wrongly. A plain "x" in
    // quotes would lose them. The value ""x with a trailing blank would normally get double
    // quotes, but then the line would open with three and be taken for a triple-quoted value, so
    // it gets backquotes. A value holding both a backquote and three double quotes is left with
    // single quotes.
    const FormCase cases[] = {
        // The settings files' own forms.
        {"plain", "plain"},
        {"", ""},
        {"D:\\", "D:\\"},
        {"D:\\data #1", "`D:\\data #1`"},
        {"a;b", "`a;b`"},
        {"trailing ", "\"trailing \""},
        {"\tleading", "\"\tleading\""},
        {"two\nlines", "\"\"\"two\nlines\"\"\""},
        {"back`quote", "\"\"\"back`quote\"\"\""},
        {"ends\nwith \"", "\"\"\"ends\nwith \"\"\"\""},
        {"台北", "台北"},
        // Where those would read back differently.
        {"\"x\"", "`\"x\"`"},
        {"'x'", "`'x'`"},
        {"\"\"", "`\"\"`"},
        {"\"\"\"x", "`\"\"\"x`"},
        {"\"\"x ", "`\"\"x `"},
        {"%(Name)s", "`%(Name)s`"},
        {"'`x'", "\"\"\"'`x'\"\"\""},
        {"\"\"\"`", "'\"\"\"`'"},
        // A backquote closed nowhere on its line is part of a plain value.
        {"`\"\"\"x", "`\"\"\"x"},
        {"`\"\"\" ", "'`\"\"\" '"},
    };
    for (const FormCase& c : cases) {
        std::string form;
        ASSERT_TRUE(FormatIniValue(c.value, true, form)) << c.value;
        EXPECT_EQ(form, c.form) << c.value;
    }
}

// Every value the station may store must come back byte for byte, and must not disturb the
// key after it.
TEST(IniWrite, AwkwardValuesReadBackUnchanged) {
    // The byte-order mark is a separate literal because the "b" of "bom" is a hex digit and would
    // otherwise become part of the escape before it.
    const std::string values[] = {
        "",
        " ",
        "  a  b  ",
        "D:\\",
        "D:\\data #1",
        "\\\\server\\share\\",
        "a=b:c",
        "[not a section]",
        "# not a comment",
        "; not a comment",
        "\"x\"",
        "'x'",
        "\"",
        "'",
        "\"'",
        "\"\"\"",
        "\"\"\"x\"\"\"",
        "x\"\"\"",
        "`",
        "``",
        "`x`",
        "a`b;c",
        "`\"\"\"x",
        "\n",
        "a\n",
        "\na",
        "a\r\nb",
        "a\rb",
        "a\r",
        "line\nwith \"quotes\" and ;#",
        "%(",
        "%(Name)s",
        "%(Next)s and %(Nope)s",
        "100% (sure)s",
        "\xEF\xBB\xBF"
        "bom",
        "台北",
        "\t",
        "=",
        "k = v",
    };
    for (const std::string& v : values) {
        IniFile ini;
        // The neighbours are there to catch damage. Name and Next would be filled in if "%(Name)s"
        // or "%(Next)s" were written as a live reference, Next would vanish if the value ran on
        // into its line, and Root puts backquotes further down that an unclosed one might pair
        // with.
        ini.Set("S", "Name", "ann");
        ini.Set("S", "k", v);
        ini.Set("S", "Next", "next");
        ini.Set("S", "Root", "D:\\data #1");  // written between backquotes
        std::string text;
        ASSERT_TRUE(ini.Serialize(text)) << v;
        IniFile back;
        ASSERT_TRUE(back.Parse(text)) << text;
        EXPECT_EQ(back.Value("S", "k"), v) << text;
        EXPECT_EQ(back.Value("S", "Next"), "next") << text;
        EXPECT_EQ(back.Value("S", "Root"), "D:\\data #1") << text;
        // The form chosen for a value must depend on the value alone, not on how it was quoted in
        // the file it came from.
        std::string again;
        ASSERT_TRUE(back.Serialize(again));
        EXPECT_EQ(again, text) << "a second save changed the file";
    }
}

TEST(IniWrite, ValueWithNoReadableFormIsRefused) {
    // Only three double quotes carry a line feed, and they end at the value's first run of
    // three; a backquote closes on its own line.
    const std::string values[] = {
        "a`b\"\"\"\nc",
        "a\"\"\"b\nc",
        "\"\"\"\n",
        "a\n\"\"\"\nb",
    };
    // In "a\n\"\"\"\nb" the reader would end the value at the inner run of three, leaving the rest
    // behind as stray text. No other form can carry the line feed.
    for (const std::string& v : values) {
        IniFile ini;
        ASSERT_TRUE(ini.Parse("[S]\nk = v\n"));
        ini.Set("S", "k", v);
        // A marker text shows that a refused Serialize leaves the output string alone, so a caller
        // never gets half a file.
        std::string out = "unchanged";
        EXPECT_FALSE(ini.Serialize(out)) << v;
        EXPECT_EQ(out, "unchanged") << v;
    }
}

// Parsing keeps the reference as text and expands it only in Value(), so a save does not freeze
// Area at "Amy". The same characters passed to Set() are a literal and are written between quotes.
TEST(IniWrite, UnquotedReferencesStayReferencesAfterASave) {
    IniFile ini;
    ASSERT_TRUE(ini.Parse("[User]\nName = Amy\nArea = %(Name)s\n"));
    std::string text;
    ASSERT_TRUE(ini.Serialize(text));
    EXPECT_EQ(text, "[User]\r\nName = Amy\r\nArea = %(Name)s\r\n\r\n");
    IniFile back;
    ASSERT_TRUE(back.Parse(text));
    EXPECT_EQ(back.Value("User", "Area"), "Amy");
}

}  // namespace

namespace {

// Texts and values made of the characters every rule turns on, from a fixed seed.
class Tokens {
  public:
    explicit Tokens(uint32_t seed) : state_(seed) {}
    // Lengths count tokens, not bytes: Make(8, ...) joins 0 to 8 tokens, so the result can be
    // empty. The alphabet must not be empty, as its size is a divisor. One number is drawn for the
    // length and one per token, so changing the alphabet or the maximum changes the whole sequence
    // that follows.
    std::string Make(size_t max_length, const std::vector<std::string>& alphabet) {
        std::string out;
        const size_t length = Next() % (max_length + 1);
        for (size_t i = 0; i < length; ++i) out += alphabet[Next() % alphabet.size()];
        return out;
    }

  private:
    // The unsigned arithmetic wraps at 32 bits by definition, which gives the same sequence on all
    // platforms. The lowest bits of such a generator repeat quickly, the last one simply
    // alternating, so eight of them are dropped before the callers take a remainder.
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    uint32_t state_;
};

// A line feed needs three double quotes around the value, which then may hold a run of three
// only at its very end.
bool Unwritable(const std::string& v) {
    // Looks from the first run of three to the end. "a\n\"\"\"" has nothing but quotes after that
    // point and can be written; "\"\"\"\n" has the line feed after the run and cannot. Without a
    // line feed the value counts as writable whatever it holds.
    const size_t run = v.find("\"\"\"");
    return v.find('\n') != std::string::npos && run != std::string::npos &&
           v.find_first_not_of('"', run) != std::string::npos;
}

TEST(IniWrite, RandomValuesReadBackOrAreRefused) {
    const std::vector<std::string> alphabet = {"a",      " ",  "\t", "\r", "\n", "\"",
                                               "\"\"\"", "'",  "`",  "#",  ";",  "%(",
                                               "a)s",    "\\", "=",  ":",  "[",  "]"};
    Tokens tokens(7);
    for (int i = 0; i < 20000; ++i) {
        const std::string v = tokens.Make(8, alphabet);
        IniFile ini;
        // The tokens "%(" and "a)s" can meet to form "%(a)s", which would read back as "A" if the
        // writer left it unquoted.
        ini.Set("S", "a", "A");
        ini.Set("S", "k", v);
        ini.Set("S", "n", "next");
        ini.Set("S", "q", "a;b");  // written between backquotes
        std::string text;
        // Checked in both directions: a refusal is right only for an unwritable value, and a value
        // that was written must not be one. A writer that refused too much would otherwise pass
        // unnoticed.
        if (!ini.Serialize(text)) {
            EXPECT_TRUE(Unwritable(v)) << v;
            continue;
        }
        EXPECT_FALSE(Unwritable(v)) << v;
        // An exact-size copy, so a reader that runs past the end shows under a sanitizer.
        const std::vector<char> buffer(text.begin(), text.end());
        IniFile back;
        ASSERT_TRUE(back.Parse(std::string_view(buffer.data(), buffer.size()))) << text;
        ASSERT_EQ(back.Value("S", "k"), v) << text;
        ASSERT_EQ(back.Value("S", "n"), "next") << text;
        ASSERT_EQ(back.Value("S", "q"), "a;b") << text;
    }
}

// Whatever a hand-edited file holds: the reader either refuses it or reads keys that a save
// writes back so that they read the same, and a second save changes nothing.
TEST(IniRead, RandomTextsSurviveASave) {
    const std::vector<std::string> alphabet = {
        "k",      "x", " ", "\n", "\r\n", "=",     ":",     "[",  "]",           "\"",
        "\"\"\"", "'", "`", "#",  ";",    "%(k)s", "%(x)s", "\\", "\xEF\xBB\xBF"};
    Tokens tokens(11);
    // Inputs that are refused are skipped without a check, so these counts guard against a reader
    // or writer that refuses nearly everything and lets the test pass on nothing.
    int parsed = 0;
    int written = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = tokens.Make(24, alphabet);
        const std::vector<char> buffer(text.begin(), text.end());
        IniFile ini;
        if (!ini.Parse(std::string_view(buffer.data(), buffer.size()))) continue;
        ++parsed;
        std::string saved;
        // A text that parses may still hold a value with no writable form, so a refusal is not a
        // failure here.
        if (!ini.Serialize(saved)) continue;
        ++written;
        IniFile back;
        ASSERT_TRUE(back.Parse(saved)) << text;
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(back.Sections().size(), ini.Sections().size()) << text;
        // The assertion inside returns from the lambda only. That is enough to keep the key loop
        // within both lists, while the test itself goes on with the next section.
        auto same = [&](const vantrel::IniSection& a, const vantrel::IniSection& b) {
            ASSERT_EQ(a.keys.size(), b.keys.size()) << text;
            for (size_t k = 0; k < a.keys.size(); ++k) {
                EXPECT_EQ(a.keys[k].name, b.keys[k].name) << text;
                EXPECT_EQ(a.keys[k].value, b.keys[k].value) << text;
            }
        };
        same(ini.Leading(), back.Leading());
        for (size_t s = 0; s < ini.Sections().size(); ++s) {
            EXPECT_EQ(ini.Sections()[s].name, back.Sections()[s].name) << text;
            same(ini.Sections()[s], back.Sections()[s]);
            // Compares what a caller gets once references are expanded, in addition to the stored
            // values above. It would catch a literal "%(x)s" that came back as a reference.
            for (const auto& key : ini.Sections()[s].keys) {
                EXPECT_EQ(ini.Value(ini.Sections()[s].name, key.name),
                          back.Value(ini.Sections()[s].name, key.name))
                    << text;
            }
        }
        // Compared with the first save, not with the random text: the first save may rearrange
        // blanks, comments and duplicates, but after that the form must be stable.
        std::string again;
        ASSERT_TRUE(back.Serialize(again)) << text;
        EXPECT_EQ(again, saved) << text;
    }
    // The texts reach past the failure paths.
    EXPECT_GT(parsed, 1000);
    EXPECT_GT(written, 1000);
}

}  // namespace

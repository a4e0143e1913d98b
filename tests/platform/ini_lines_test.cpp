// Hand-edited or damaged settings files: every line stands alone, so a backquote left open costs
// at most its own key; a save of what was read keeps every key; references cannot blow a value
// up.
#include <gtest/gtest.h>

#include <string>

#include "ini.h"

using vantrel::IniFile;

namespace {

const std::string kOperatorFile =
    "[User]\r\nName = `Bob\r\nPhone = 12`3\r\nEmail = bob@example.org\r\nMember = 7\r\n";

struct LineCase {
    const char* what;
    std::string text;
    const char* key;
    const char* expected;
};

TEST(IniHandEdited, BackquotesCloseOnlyOnTheirOwnLine) {
    const LineCase cases[] = {
        {"open backquote stays in its value", kOperatorFile, "Name", "`Bob"},
        {"the next line's backquote is its own", kOperatorFile, "Phone", "12`3"},
        {"later keys still read", kOperatorFile, "Email", "bob@example.org"},
        {"last key still reads", kOperatorFile, "Member", "7"},
        {"closed on the line", "[User]\nName = `a;b` ; note\n", "Name", "a;b"},
        {"open before a closed one", "[User]\nName = `a\nPhone = `b`\n", "Phone", "b"},
        {"open value keeps the comment rule", "[User]\nName = `a;b\nPhone = c`\n", "Name", "`a"},
        {"a lone backquote", "[User]\nName = `\nPhone = `x`\n", "Name", "`"},
    };
    for (const LineCase& c : cases) {
        IniFile ini;
        ASSERT_TRUE(ini.Parse(c.text)) << c.what;
        EXPECT_EQ(ini.Value("User", c.key), c.expected) << c.what;
    }
}

TEST(IniHandEdited, ASaveOfWhatWasReadKeepsEveryKey) {
    IniFile ini;
    ASSERT_TRUE(ini.Parse(kOperatorFile));
    std::string saved;
    ASSERT_TRUE(ini.Serialize(saved));
    IniFile back;
    ASSERT_TRUE(back.Parse(saved)) << saved;
    for (const char* key : {"Name", "Phone", "Email", "Member"}) {
        EXPECT_EQ(back.Value("User", key), ini.Value("User", key)) << saved;
    }
}

TEST(IniHandEdited, ALineFeedBetweenBackquotesIsNoValue) {
    // What once read as one value across two lines: the second line is no key.
    IniFile ini;
    EXPECT_FALSE(ini.Parse("[User]\nName = `a\nb`\n"));
}

struct GrowthCase {
    const char* what;
    std::string text;
    const char* key;
    std::string expected;
};

TEST(IniHandEdited, ReferencesStopGrowingAtTheLimit) {
    const std::string below(vantrel::kIniExpandedLimit - 1, 'x');
    const GrowthCase cases[] = {
        {"a value up to the limit expands", "[Main]\nb = " + below + "\na = <%(b)s\n", "a",
         "<" + below},
        {"a round past the limit is not taken", "[Main]\nb = " + below + "\na = %(b)s%(b)s\n", "a",
         "%(b)s%(b)s"},
        {"keys after a doubling one read", "[Main]\nPath = %(a)s\na = %(a)s%(a)s\nCamera = 3\n",
         "Camera", "3"},
    };
    for (const GrowthCase& c : cases) {
        IniFile ini;
        ASSERT_TRUE(ini.Parse(c.text)) << c.what;
        const std::string value = ini.Value("Main", c.key);
        // Sizes first: a failure should not print 64 KiB.
        EXPECT_EQ(value.size(), c.expected.size()) << c.what;
        EXPECT_TRUE(value == c.expected) << c.what;
    }
}

TEST(IniHandEdited, ADoublingReferenceReadsAsItStoodAtTheLimit) {
    // Each round doubles the value, which would reach 2^99 references.
    const struct {
        const char* text;
        const char* section;
        const char* key;
        const char* reference;
    } cases[] = {
        {"[Main]\r\nPath = %(a)s\r\na = %(a)s%(a)s\r\n", "Main", "Path", "%(a)s"},
        {"[User]\r\nName = %(Name)s%(Name)s\r\nArea = %(Name)s\r\n", "User", "Area", "%(Name)s"},
        {"Name = %(Name)s%(Name)s\r\n[User]\r\nName = %(Name)s\r\n", "User", "Name", "%(Name)s"},
    };
    for (const auto& c : cases) {
        IniFile ini;
        ASSERT_TRUE(ini.Parse(c.text)) << c.text;
        const std::string value = ini.Value(c.section, c.key);
        const std::string reference = c.reference;
        EXPECT_LE(value.size(), vantrel::kIniExpandedLimit) << c.text;
        // Whole references only: the last round taken, never a part of one.
        EXPECT_GT(value.size(), vantrel::kIniExpandedLimit / 2 - reference.size()) << c.text;
        EXPECT_EQ(value.size() % reference.size(), 0u) << c.text;
        for (size_t i = 0; i < value.size(); i += reference.size()) {
            ASSERT_EQ(value.compare(i, reference.size(), reference), 0) << c.text;
        }
    }
}

}  // namespace

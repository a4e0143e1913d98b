// Hand-edited settings files: every line stands alone, so a backquote left open costs at most
// its own key, and a save of what was read keeps every key.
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

}  // namespace

// Person.json and Person.dat written and read back, the reading rules on hand-made files, and
// User.dat; Python's json module reads what the writer wrote.
#include "person.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>

#include "build_info.h"
#include "device.h"
#include "files.h"
#include "utf8.h"

namespace {

// This character takes three bytes in UTF-8 and two in Big5, so a test can tell whether a length
// was counted on the text or on the encoded bytes.
const std::string kMale = "\xE7\x94\xB7";  // 男, Big5 A8 6B
const std::string kMaleBig5 = "\xA8\x6B";
const std::string kFFFD = "\xEF\xBF\xBD";

// With n at zero or below the loop does not run and the result is empty.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    vantrel::ReadWholeFile(path, bytes);
    return bytes;
}

// GoogleTest builds a new fixture for each test, so each test starts with an empty folder of its
// own, and QTemporaryDir deletes it with its contents when the fixture goes.
class PersonFiles : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const {
        return vantrel::JoinPath(dir_.path().toStdString(), name);
    }
    // The check is an EXPECT because ASSERT macros return without a value and do not compile in a
    // function that returns a string. A second call with the same name replaces the content, which
    // the table loops below rely on.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = Path(name);
        EXPECT_TRUE(vantrel::ReplaceFile(path, bytes));
        return path;
    }
    QTemporaryDir dir_;
};

// Every value fits its slot in Person.dat and ends without a blank, so the record survives that
// format unchanged. Update and Version stay empty because Person.dat has no slot for them; a test
// that needs them sets them itself.
Person Sample() {
    Person p;
    p.Path = "20240101-" + kMale;
    p.Name = "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E";  // 王小明
    p.Parents = "\xE7\x8E\x8B\xE5\xA4\xA7";           // 王大
    p.Sex = kMale;
    p.Birthday = "2010/05/06";
    p.Area = "\xE5\x8F\xB0\xE5\x8C\x97\xE5\xB8\x82";  // 台北市
    p.Phone = "0912-345-678";
    p.Address = "No. 1, Lane 2";
    p.Note = "left-handed";
    p.Sdate = "2024/01/01";
    return p;
}

// A macro and not a function, so that a failure is reported at the line of the calling test. The
// EXPECT form goes on after a mismatch and lists all the differing fields at once. The arguments
// are evaluated once per field, so pass plain variables and not calls that read a file.
#define EXPECT_SAME_FIELDS(a, b)               \
    do {                                       \
        EXPECT_EQ((a).Path, (b).Path);         \
        EXPECT_EQ((a).Name, (b).Name);         \
        EXPECT_EQ((a).Parents, (b).Parents);   \
        EXPECT_EQ((a).Sex, (b).Sex);           \
        EXPECT_EQ((a).Birthday, (b).Birthday); \
        EXPECT_EQ((a).Area, (b).Area);         \
        EXPECT_EQ((a).Phone, (b).Phone);       \
        EXPECT_EQ((a).Address, (b).Address);   \
        EXPECT_EQ((a).Note, (b).Note);         \
        EXPECT_EQ((a).Sdate, (b).Sdate);       \
        EXPECT_EQ((a).Update, (b).Update);     \
        EXPECT_EQ((a).Version, (b).Version);   \
    } while (0)

}  // namespace

// ---------------------------------------------------------------------------------------------
// Person.json

TEST(PersonJson, LayoutOfEmptyRecord) {
    // Keys appear even when their values are empty, indented by one blank, with no line break
    // after the closing brace. Update and Version are empty here: it is the saving function that
    // fills them, not this one.
    EXPECT_EQ(JsonFromPerson(Person{}),
              "{\n"
              " \"Path\": \"\",\n"
              " \"Name\": \"\",\n"
              " \"Parents\": \"\",\n"
              " \"Sex\": \"\",\n"
              " \"Birthday\": \"\",\n"
              " \"Area\": \"\",\n"
              " \"Phone\": \"\",\n"
              " \"Address\": \"\",\n"
              " \"Note\": \"\",\n"
              " \"Sdate\": \"\",\n"
              " \"Update\": \"\",\n"
              " \"Version\": \"\"\n"
              "}");
}

TEST(PersonJson, EscapesExactlyTheNamedCharacters) {
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"a\"b\\c", "a\\\"b\\\\c"},
        {"<>&", "\\u003c\\u003e\\u0026"},
        {"\n\r\t", "\\n\\r\\t"},
        {std::string("\x00\x01\b\f\x1F", 5), "\\u0000\\u0001\\u0008\\u000c\\u001f"},
        {"\xE2\x80\xA8\xE2\x80\xA9", "\\u2028\\u2029"},
        {"x\xFFy", "x\\ufffdy"},
        {"\xE7\x94", "\\ufffd\\ufffd"},  // a cut character: each of its bytes
        {"\xC0\xAF", "\\ufffd\\ufffd"},  // an overlong form
        // Kept as they are: '/', DEL, other white space, plain UTF-8, characters beyond the BMP.
        {"/\x7F \xE3\x80\x80" + kMale + "\xF0\x9F\x98\x80'",
         "/\x7F \xE3\x80\x80" + kMale + "\xF0\x9F\x98\x80'"},
    };
    for (const auto& c : cases) {
        Person p;
        p.Note = c.text;
        const std::string json = JsonFromPerson(p);
        // The search text runs from the key's indent to the comma and line break, so an extra or
        // missing character at either end of the value fails the case too.
        EXPECT_NE(json.find(" \"Note\": \"" + c.written + "\",\n"), std::string::npos)
            << testing::PrintToString(c.text) << "\n"
            << json;
    }
}

// The time and the version go into the file while the caller's record keeps its own values, so a
// caller that wants the stored ones has to read the file back.
TEST_F(PersonFiles, SaveSetsUpdateAndVersionOnItsOwnCopy) {
    Person person = Sample();
    person.Name = "a\"b\\<c>&d\te\nf\rg" + kMale + "  ";
    person.Update = "kept";
    person.Version = "kept too";
    // Taken before the call, because comparing the record with itself afterwards would show
    // nothing.
    const Person before = person;
    const std::string path = Path("Person.json");
    ASSERT_TRUE(SaveJsonFromPerson(person, path));
    EXPECT_SAME_FIELDS(person, before);

    const std::string bytes = ReadAll(path);
    EXPECT_EQ(bytes.front(), '{');
    EXPECT_EQ(bytes.back(), '}');  // no line break after the brace
    Person back = ReadJsonFile(path);
    // regex_match has to cover the whole text, so a fraction of a second or a time zone after the
    // 19 characters would fail.
    EXPECT_TRUE(std::regex_match(back.Update, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})")))
        << back.Update;
    EXPECT_EQ(back.Version, VersionCode);
    // The literal beside the constant pins the value itself: changing VersionCode fails here and
    // in the Python script below until both are changed with it.
    EXPECT_EQ(back.Version, "120[2c87176]");
    // The two stamped fields have been checked above; putting the earlier values back lets the
    // remaining ones be compared in one go.
    back.Update = before.Update;
    back.Version = before.Version;
    EXPECT_SAME_FIELDS(back, before);  // blanks at the end kept too

    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // umask can be read only by setting it, so it is set to 0 and put back at once. The expected
    // mode follows from it: a mask of 022 leaves 0644, a mask of 077 leaves 0600.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
}

// Another JSON reader sees the twelve keys in order, with the values as given.
TEST_F(PersonFiles, PythonJsonReadsTheFile) {
    Person person = Sample();
    person.Note = std::string("q\"b\\<>&\t\n\r\b\f\x01\xE2\x80\xA8\xE2\x80\xA9 end ");
    const std::string path = Path("Person.json");
    ASSERT_TRUE(SaveJsonFromPerson(person, path));
    const std::string expected = Path("expected.bin");
    // The name holds no line break but the note does, so the script splits at the first one only;
    // the rest, breaks included, is the note.
    vantrel::ReplaceFile(expected, person.Name + "\n" + person.Note);
    // The expected text is opened as bytes and then decoded, because Python's text mode would turn
    // the lone carriage return in the note into a line feed.
    const std::string script =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
        "keys=['Path','Name','Parents','Sex','Birthday','Area','Phone','Address','Note',"
        "'Sdate','Update','Version']\n"
        "assert list(d)==keys, list(d)\n"
        "assert all(isinstance(v,str) for v in d.values())\n"
        "want=open(sys.argv[2],'rb').read().decode('utf-8').split('\\n',1)\n"
        "assert d['Name']==want[0], d['Name']\n"
        "assert d['Note']==want[1], repr(d['Note'])\n"
        "assert d['Version']=='120[2c87176]'\n"
        "print('ok')\n";
    const std::string script_path = Write("check.py", script);
    // Error output is joined to standard output, so that a failed assertion in the script shows
    // its message in the test's report.
    const std::string command =
        std::string(VANTREL_PYTHON) + " " + script_path + " " + path + " " + expected + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    std::string output;
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose gives the exit status, which is not 0 when a Python assertion fails. The text is
    // compared as well, so a warning printed by a successful run also fails.
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_EQ(output, "ok\n");
}

// Keys match without regard to case, and the last text value for a field wins, whether its key was
// exact or folded. A value of another kind is passed over and leaves the field as it was:
// "Name":"a" followed by "Name":1 reads as "a". A number too big for a double counts as such a
// value if it is well formed, so 1e999 costs only its own field. A malformed document, such as one
// with 1e999.5, gives the empty record, including fields that came before the error.
TEST_F(PersonFiles, ReadingRules) {
    const struct {
        const char* what;
        std::string document;
        std::string name, phone, sex, note;
    } cases[] = {
        {"exact keys", R"({"Name":"a","Phone":"1","Sex":"x","Note":"n"})", "a", "1", "x", "n"},
        {"key in another case", R"({"name":"a","PHONE":"1"})", "a", "1", "", ""},
        {"long s folds to s",
         "{\"\xC5\xBF"
         "ex\":\"x\"}",
         "", "", "x", ""},
        {"numeric phone", R"({"Name":"a","Phone":123,"Sex":"x"})", "a", "", "x", ""},
        {"numbers beyond a double", R"({"Name":-1e999,"Phone":1E400,"Note":[1e999],"Sex":"x"})", "",
         "", "x", ""},
        {"huge number then text", "{\"Phone\":1" + std::string(400, '0') + ",\"Name\":\"a\"}", "a",
         "", "", ""},
        {"surrogates without partner", R"({"Name":"a\ud800b\udc00\uDBFF\u0041\ud83d\ude00"})",
         "a" + kFFFD + "b" + kFFFD + kFFFD + "A\xF0\x9F\x98\x80", "", "", ""},
        {"surrogate at the end", R"({"Name":"\ud83d","Note":"\\ud800"})", kFFFD, "", "", "\\ud800"},
        {"huge number inside a string", R"({"Name":"x\"1e999","Note":"1e999"})", "x\"1e999", "", "",
         "1e999"},
        {"huge number, zero byte after", std::string("{\"Name\":\"a\",\"Phone\":1e999\0}", 27), "",
         "", "", ""},
        {"huge number, broken after", R"({"Phone":1e999,"Name":"a")", "", "", "", ""},
        {"huge number, malformed", R"({"Name":"a","Phone":1e999.5})", "", "", "", ""},
        {"huge number, leading zero", R"({"Name":"a","Phone":01e999})", "", "", "", ""},
        {"huge number, no fraction digits", R"({"Name":"a","Phone":-1.e999})", "", "", "", ""},
        {"other kinds", R"({"Name":true,"Phone":[ "1" ],"Sex":{"Name":"b"},"Note":null})", "", "",
         "", ""},
        {"unknown keys", R"({"Nom":"a","Phone2":"1","Note":"n"})", "", "", "", "n"},
        {"key twice", R"({"Name":"a","Name":"b"})", "b", "", "", ""},
        {"exact then folded", R"({"Name":"a","name":"b"})", "b", "", "", ""},
        {"folded then exact", R"({"name":"b","Name":"a"})", "a", "", "", ""},
        {"later wrong kind keeps the text", R"({"Name":"a","Name":1})", "a", "", "", ""},
        {"escapes", R"({"Name":"\u003c\"\\\/\ud83d\ude00\n"})", "<\"\\/\xF0\x9F\x98\x80\n", "", "",
         ""},
        {"invalid UTF-8 in a string",
         "{\"Name\":\"a\xFF"
         "b\"}",
         "a" + kFFFD + "b", "", "", ""},
        {"white space around", " \r\n\t{ \"Name\" : \"a\" }\n\n", "a", "", "", ""},
        {"byte-order mark", "\xEF\xBB\xBF{\"Name\":\"a\"}", "", "", "", ""},
        {"missing brace", R"({"Name":"a")", "", "", "", ""},
        {"text after the brace", R"({"Name":"a"} x)", "", "", "", ""},
        {"zero byte and text after the brace", std::string("{\"Name\": \"x\"}\0more", 18), "", "",
         "", ""},
        {"zero byte after the brace", std::string("{\"Name\": \"x\"}\0", 14), "", "", "", ""},
        {"two documents", R"({"Name":"a"}{"Name":"b"})", "", "", "", ""},
        {"array at the top", R"([{"Name":"a"}])", "", "", "", ""},
        {"string at the top", R"("Name")", "", "", "", ""},
        {"invalid byte outside strings", "{\"Name\":\"a\"\xFF}", "", "", "", ""},
        {"empty file", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        // Adds the case's name to the failures of this round, which would otherwise all point at
        // the same few lines.
        SCOPED_TRACE(c.what);
        const Person p = ReadJsonFile(Write("Person.json", c.document));
        EXPECT_EQ(p.Name, c.name);
        EXPECT_EQ(p.Phone, c.phone);
        EXPECT_EQ(p.Sex, c.sex);
        EXPECT_EQ(p.Note, c.note);
        // No document in the table has a Path key, so text here would have come from somewhere
        // else, such as a neighbouring field.
        EXPECT_EQ(p.Path, "");
    }
    // A path that cannot be read as a file gives the same empty record as a malformed document, so
    // a caller cannot tell the two apart by the result.
    EXPECT_EQ(ReadJsonFile(Path("missing.json")).Name, "");
    EXPECT_EQ(ReadJsonFile(dir_.path().toStdString()).Name, "");  // a folder
}

// The toolkit takes the system's locale on start; where it writes numbers with a decimal comma,
// a huge number with a fraction is still only a value of the wrong kind.
TEST_F(PersonFiles, HugeNumbersReadTheSameInACommaLocale) {
    const std::string locales = Path("locales");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(locales)));
    const std::string command = "localedef -i de_DE -f UTF-8 " +
                                vantrel::JoinPath(locales, "de_DE.UTF-8") + " >/dev/null 2>&1";
    // A system without locale sources cannot build the locale, which says nothing about the
    // reader, so the test is skipped and not failed.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no locale sources to build from";
    const std::string saved_path = qEnvironmentVariable("LOCPATH").toStdString();
    // Copied into a string, because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved_numeric = std::setlocale(LC_NUMERIC, nullptr);
    // The C library looks in LOCPATH when it loads a locale, so this must come before the
    // setlocale call below.
    setenv("LOCPATH", locales.c_str(), 1);
    // Both parts are needed: the locale has to load, and its decimal point has to be a comma. The
    // comparison is reached only after setlocale has succeeded.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
                       std::string(std::localeconv()->decimal_point) == ",";
    const std::string path =
        Write("Person.json", R"({"Phone":1.5e999,"Note":-2.5E+400,"Name":"a","Sex":"x"})");
    const Person p = ReadJsonFile(path);
    // Locale and environment belong to the whole process. They are put back before the skip and
    // the checks below, since GTEST_SKIP returns at once and would leave the comma in force for
    // later tests.
    std::setlocale(LC_NUMERIC, saved_numeric.c_str());
    if (saved_path.empty()) {
        unsetenv("LOCPATH");
    } else {
        setenv("LOCPATH", saved_path.c_str(), 1);
    }
    if (!comma) GTEST_SKIP() << "the built locale did not load";
    EXPECT_EQ(p.Name, "a");
    EXPECT_EQ(p.Sex, "x");
    EXPECT_EQ(p.Phone, "");
}

// ---------------------------------------------------------------------------------------------
// The fixed-width fields

TEST(DatField, FillEncodesCutsAndPads) {
    // The text is encoded first, then cut or padded with zero bytes to the width, which counts
    // Big5 bytes: one character gives two bytes, and eight zeros make up the ten.
    EXPECT_EQ(dat_fill(kMale, 10), kMaleBig5 + std::string(8, '\0'));
    EXPECT_EQ(dat_fill("", 5), std::string(5, '\0'));
    EXPECT_EQ(dat_fill("2010/05/06", 20), "2010/05/06" + std::string(10, '\0'));
    EXPECT_EQ(dat_fill(" a  ", 6), std::string(" a  \0\0", 6));  // blanks kept as given
    // 26 characters: 25 fill the 50 bytes exactly.
    EXPECT_EQ(dat_fill(Repeat(kMale, 26), 50), Repeat(kMaleBig5, 25));
    // A letter and 25 characters: the cut leaves the 25th character's lead byte.
    EXPECT_EQ(dat_fill("A" + Repeat(kMale, 25), 50), "A" + Repeat(kMaleBig5, 24) + "\xA8");
    // No code in Big5: one '?' in its place, and the rest still stored.
    EXPECT_EQ(dat_fill("a\xF0\x9F\x98\x80" + kMale, 6), "a?" + kMaleBig5 + std::string(2, '\0'));
}

// The text ends at the first zero byte or at the end of the slot, and blanks are then dropped from
// its end. A lead byte with its partner missing becomes U+FFFD, whether a zero or the slot's end
// cuts it off.
TEST(DatField, DecodeStopsAtZeroAndDropsTrailingBlanks) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {kMaleBig5 + std::string(8, '\0'), kMale},
        {std::string("ab\0cd", 5), "ab"},
        {std::string("\0ab", 3), ""},
        {"ab   ", "ab"},
        {"  ab \t \xA1\x40  ", "  ab \t \xE3\x80\x80"},  // tab and U+3000 stay
        {"A" + Repeat(kMaleBig5, 24) + "\xA8", "A" + Repeat(kMale, 24) + kFFFD},
        {std::string("\xA8\0x", 3), kFFFD},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The letters around the slot catch a wrong start or end. The last argument is the
        // position after the slot: "ab   " is read from 2 to 7. Reading one byte too far would
        // offer the y as a partner to a final A8.
        const std::string record = "xx" + c.bytes + "yy";
        EXPECT_EQ(dat_decode(record, 2, 2 + static_cast<int>(c.bytes.size())), c.text)
            << testing::PrintToString(c.bytes);
    }
}

// ---------------------------------------------------------------------------------------------
// Person.dat and User.dat

TEST_F(PersonFiles, DatRecordHasTheFixedSlots) {
    const std::string path = Path("Person.dat");
    ASSERT_TRUE(SaveDatFromPerson(Person{}, path));
    EXPECT_EQ(ReadAll(path), std::string(480, '\0'));

    Person p;
    p.Path = "P";
    p.Name = "N";
    p.Parents = "R";
    p.Phone = "T";
    p.Address = "A";
    p.Note = "O";
    p.Sex = kMale;
    p.Birthday = "B";
    p.Sdate = "S";
    // Thirty letters fill the last slot to the record's final byte, 450 + 30 = 480, so no zero
    // ends it.
    p.Area = Repeat("a", 30);
    p.Update = "not stored";
    p.Version = "not stored";
    ASSERT_TRUE(SaveDatFromPerson(p, path));
    const std::string bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 480u);
    std::string expected(480, '\0');
    // Slots in file order, which differs from the order of the JSON keys: Phone, for one, comes
    // before Sex. A slot reaches to the next offset, so Name has 70 - 20 = 50 bytes and Address
    // 290 - 170 = 120. Files already written depend on these numbers.
    const std::pair<int, std::string> at[] = {
        {0, "P"},   {20, "N"},        {70, "R"},  {120, "T"}, {170, "A"},
        {290, "O"}, {390, kMaleBig5}, {400, "B"}, {420, "S"}, {450, Repeat("a", 30)}};
    // As many bytes are replaced as are put in, so the record stays at 480 and the later offsets
    // hold.
    for (const auto& [offset, text] : at) expected.replace(offset, text.size(), text);
    EXPECT_EQ(bytes, expected);
}

TEST_F(PersonFiles, DatRoundTripKeepsWhatTheSlotsHold) {
    Person person = Sample();
    // One letter and 25 characters encode to 51 bytes for a slot of 50. The last lead byte is
    // stored alone and comes back as U+FFFD.
    person.Name = "A" + Repeat(kMale, 25);
    person.Address = "  Lane 2   ";
    const std::string path = Path("Person.dat");
    ASSERT_TRUE(SaveDatFromPerson(person, path));
    const Person back = ReadDatFile(path);
    EXPECT_EQ(back.Path, person.Path);  // 12 bytes, within its 20
    EXPECT_EQ(back.Name, "A" + Repeat(kMale, 24) + kFFFD);
    EXPECT_EQ(back.Address, "  Lane 2");
    EXPECT_EQ(back.Update, "");
    EXPECT_EQ(back.Version, "");
    // Name and Address were checked above and are the two fields expected to change; taking them
    // over lets the macro hold all the others to the original.
    Person expected = person;
    expected.Name = back.Name;
    expected.Address = back.Address;
    EXPECT_SAME_FIELDS(back, expected);

    // A long folder name is cut at 20 bytes.
    person.Path = "TPE-123456-20240101-" + kMale;
    // The first 20 characters are ASCII and fill the slot exactly, so the final character is
    // dropped whole and leaves no stray lead byte.
    ASSERT_TRUE(SaveDatFromPerson(person, path));
    EXPECT_EQ(ReadDatFile(path).Path, "TPE-123456-20240101-");
}

TEST_F(PersonFiles, ShortAndLongDatFilesReadTheWholeSlots) {
    Person person = Sample();
    const std::string full = Path("full.dat");
    ASSERT_TRUE(SaveDatFromPerson(person, full));
    const std::string bytes = ReadAll(full);
    const struct {
        size_t size;
        // A slot counts only if the file holds all of it. Sdate ends at 450, so 450 bytes give
        // nine fields and 449 give eight; 479 bytes lose Area for want of a single byte, even
        // though that byte is padding.
        int fields;  // how many slots, in file order, come back
    } cases[] = {{480, 10}, {479, 9}, {450, 9}, {449, 8}, {120, 3}, {20, 1}, {19, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const Person p = ReadDatFile(Write("short.dat", bytes.substr(0, c.size)));
        // Pointers to members in the order of the slots, so that index k below c.fields means the
        // slot lies wholly within the file. A change of layout has to be made here too.
        const std::string Person::*order[] = {
            &Person::Path, &Person::Name, &Person::Parents,  &Person::Phone, &Person::Address,
            &Person::Note, &Person::Sex,  &Person::Birthday, &Person::Sdate, &Person::Area};
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(p.*order[k], k < c.fields ? person.*order[k] : "") << k;
        }
    }
    // Bytes after the record are ignored by this reader, while ReadPersonFile takes the same
    // surplus as a sign that the JSON beside it does not match.
    const Person longer = ReadDatFile(Write("long.dat", bytes + std::string(120, 'x')));
    EXPECT_SAME_FIELDS(longer, person);
    EXPECT_EQ(ReadDatFile(Path("missing.dat")).Name, "");
}

TEST_F(PersonFiles, UserDatFillsTheOperatorRecord) {
    // The five slots start at 0, 50, 100, 200 and 250. The counts passed to replace equal the
    // lengths of the texts, which keeps the record at 300 bytes.
    std::string record(300, '\0');
    record.replace(0, 2, kMaleBig5);
    record.replace(50, 4, "0912");
    record.replace(100, 7, "a@b.org");
    record.replace(200, 3, "M07");
    record.replace(250, 6, "\xA5\x78\xA5\x5F\xA5\xAB");  // 台北市
    const User all = ReadUserDatFile(Write("User.dat", record));
    EXPECT_EQ(all.Name, kMale);
    EXPECT_EQ(all.Phone, "0912");
    EXPECT_EQ(all.Email, "a@b.org");
    EXPECT_EQ(all.Member, "M07");
    EXPECT_EQ(all.Area, "\xE5\x8F\xB0\xE5\x8C\x97\xE5\xB8\x82");

    // 250 bytes end exactly where the Member slot does, so Member is still read and Area, which
    // starts there, is empty.
    const User cut = ReadUserDatFile(Write("User.dat", record.substr(0, 250)));
    EXPECT_EQ(cut.Member, "M07");
    EXPECT_EQ(cut.Area, "");
    EXPECT_EQ(ReadUserDatFile(Path("missing.dat")).Name, "");
}

// Person.dat picked: the Person.json beside it stands in only when it is the same record, which
// Person.dat holds with "?" for every character Big5 lacks.
TEST_F(PersonFiles, PickedDatGivesTheSameJsonRecordWithoutLoss) {
    Person simplified = Sample();
    simplified.Name = "\xE5\xBC\xA0\xE4\xBC\x9F";              // 张伟
    simplified.Note = "\xE6\xB5\x8B\xE8\xAF\x95\xE5\x8C\xBA";  // 测试区
    Person other = simplified;
    other.Phone = "0999";
    struct Case {
        const char* what;
        // Run in the loop just before the read, not while the table is built: the cases share the
        // same two paths and would overwrite one another.
        std::function<void()> make;  // the folder's files
        bool json_used;
    };
    const std::string dat = Path("Person.dat");
    const std::string json = Path("Person.json");
    const auto both = [&](const Person& in_json, const Person& in_dat) {
        ASSERT_TRUE(SaveJsonFromPerson(in_json, json));
        ASSERT_TRUE(SaveDatFromPerson(in_dat, dat));
    };
    const Case cases[] = {
        {"same record", [&] { both(simplified, simplified); }, true},
        {"same traditional record", [&] { both(Sample(), Sample()); }, true},
        {"json changed since", [&] { both(other, simplified); }, false},
        {"dat edited by hand",
         [&] {
             both(simplified, simplified);
             std::string bytes = ReadAll(dat);
             // The last byte of Area's slot, long after the zero that ends its six bytes of text.
             // The fields decode as before, yet the JSON must not be used: the match is on the
             // bytes of the record, not on the decoded fields.
             bytes[479] = 'x';
             ASSERT_TRUE(vantrel::ReplaceFile(dat, bytes));
         },
         false},
        {"dat longer than its record",
         [&] {
             both(simplified, simplified);
             ASSERT_TRUE(vantrel::ReplaceFile(dat, ReadAll(dat) + "x"));
         },
         false},
        {"no json",
         [&] {
             both(simplified, simplified);
             std::filesystem::remove(json);
         },
         false},
        {"broken json",
         [&] {
             both(simplified, simplified);
             // Without its opening brace the document is malformed and reads as the empty record,
             // which does not match the one in Person.dat.
             ASSERT_TRUE(vantrel::ReplaceFile(json, ReadAll(json).substr(1)));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const Person picked = ReadPersonFile(dat);
        const Person expected = c.json_used ? ReadJsonFile(json) : ReadDatFile(dat);
        EXPECT_SAME_FIELDS(picked, expected);
        // Person.dat has no slot for Update, so a filled Update proves that the JSON was used,
        // even where both files hold the same text.
        EXPECT_EQ(!picked.Update.empty(), c.json_used);
    }
    // Person.json picked is read alone, and a name of another kind gives nothing.
    both(other, simplified);
    // Person.dat holds 0912-345-678 at this point, so 0999 can only have come from the JSON.
    EXPECT_EQ(ReadPersonFile(json).Phone, "0999");
    // The content is a valid JSON record; it is the file's name that decides whether it is read.
    EXPECT_EQ(ReadPersonFile(Write("Person.txt", ReadAll(json))).Name, "");
}

// Root is not stopped by permission bits: a regular file where the folder should be is.
TEST_F(PersonFiles, FailedWritesReportFalseAndKeepTheOldFile) {
    // A path that runs through a regular file cannot be opened by any user, so both writers fail
    // here even when the tests run as root.
    const std::string blocker = Write("project", "a file, not a folder");
    EXPECT_FALSE(SaveJsonFromPerson(Sample(), vantrel::JoinPath(blocker, "Person.json")));
    EXPECT_FALSE(SaveDatFromPerson(Sample(), vantrel::JoinPath(blocker, "Person.dat")));
    EXPECT_EQ(ReadAll(blocker), "a file, not a folder");
    // A folder standing at the target's own name cannot be replaced either.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("Person.json"));
    EXPECT_FALSE(SaveJsonFromPerson(Sample(), Path("Person.json")));
}

// Cut and damaged documents never stop the reader: each gives the empty record or fields of
// well-formed text.
TEST_F(PersonFiles, DamagedDocumentsReadAsTextOrNothing) {
    Person person = Sample();
    person.Note = "<&>\t\"\\";
    const std::string document = JsonFromPerson(person);
    // A fixed seed repeats the same damage on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(480);
    // Both bounds are included, hence the size less one; the size itself would index past the last
    // byte.
    std::uniform_int_distribution<size_t> place(0, document.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string path = Path("Person.json");
    for (int round = 0; round < 300; ++round) {
        std::string damaged = document;
        // Every third round cuts the document to a length below its own, so at least the closing
        // brace is lost. The others overwrite one to four places, round % 4 + 1 of them: two in
        // round 1, one in round 4.
        if (round % 3 == 0) {
            damaged.resize(place(random));
        } else {
            for (int k = 0; k <= round % 4; ++k) damaged[place(random)] = char(byte(random));
        }
        ASSERT_TRUE(vantrel::ReplaceFile(path, damaged));
        const Person p = ReadJsonFile(path);
        for (const std::string* field : {&p.Path, &p.Name, &p.Parents, &p.Sex, &p.Birthday, &p.Area,
                                         &p.Phone, &p.Address, &p.Note, &p.Sdate}) {
            // Text that sanitizing leaves unchanged is well-formed UTF-8. An empty field passes as
            // well, which is what a rejected document gives.
            ASSERT_EQ(vantrel::Utf8Sanitized(*field), *field) << testing::PrintToString(damaged);
        }
    }
    // The undamaged document must still read in full; without this, a reader that returned the
    // empty record for everything would pass the loop above.
    ASSERT_TRUE(vantrel::ReplaceFile(path, document));
    EXPECT_EQ(ReadJsonFile(path).Note, person.Note);
}

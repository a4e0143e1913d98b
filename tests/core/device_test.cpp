// The settings records in config.ini and user.ini: seeding, defaults, saving in the exact
// form, and what happens to malformed or unwritable files.
#include "device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "profile.h"

namespace fs = std::filesystem;

namespace {

// Runs the two settings records through read, save and read again, and compares both the returned
// fields and the exact bytes on disk. A test either lets the first read seed the embedded file or
// puts its own text there with Seed(), which must come before that read because an existing file
// is kept. Two kinds of blank result matter throughout: a missing or empty key gives the field's
// default, while a file that cannot be parsed or created gives empty fields and makes the save
// return false.
class DeviceTest : public ProfileTest {
  protected:
    std::string ConfigFile() const { return File("config", "config.ini"); }
    std::string UserFile() const { return File("config", "user.ini"); }
    // The folder is made first because no read has run yet that would have created it.
    void Seed(const std::string& path, const std::string& bytes) {
        fs::create_directories(Folder("config"));
        Write(path, bytes);
    }
    // The argument order is Path, Path2, Language, Device, Camera. Plain texts go into all five
    // places, so a swapped pair would still compile and only show in the file.
    static bool SaveConfig(const Config& c) {
        return Save_Config_Value(c.Path, c.Path2, c.Language, c.Device, c.Camera);
    }
    static bool SaveUser(const User& u) {
        return Save_User_Value(u.Name, u.Phone, u.Email, u.Member, u.Area);
    }
};

TEST_F(DeviceTest, ReadingSeedsTheDefaults) {
    const Config c = Read_Config_Value();
    EXPECT_EQ(c.Path, "C:\\Pelix_Vantrel_CHT\\Pelix_Temp");
    EXPECT_EQ(c.Path2, "C:\\Pelix_Vantrel_CHT\\Pelix_Tools");
    EXPECT_EQ(c.Language, "ZH");
    EXPECT_EQ(c.Device, "KT705U");
    EXPECT_EQ(c.Camera, "0");
    const User u = Read_User_Value();
    EXPECT_EQ(u.Name, "");
    EXPECT_EQ(u.Phone, "");
    EXPECT_EQ(u.Email, "");
    EXPECT_EQ(u.Member, "");
    EXPECT_EQ(u.Area, "台北");
    EXPECT_EQ(Read(ConfigFile()), Source("config.ini"));
    EXPECT_EQ(Read(UserFile()), Source("user.ini"));
}

// Holds only while the embedded files are already in the writer's exact form: same alignment, line
// ends and key order. An embedded file edited by hand into another layout would fail here.
TEST_F(DeviceTest, ASaveThatChangesNothingLeavesTheSeededFilesAlone) {
    ASSERT_TRUE(SaveConfig(Read_Config_Value()));
    EXPECT_EQ(Read(ConfigFile()), Source("config.ini"));
    ASSERT_TRUE(SaveUser(Read_User_Value()));
    EXPECT_EQ(Read(UserFile()), Source("user.ini"));
}

// Defaults are filled in while reading and are not written back. The save then keeps Path and
// Language where they stand and appends the missing Path2, Device and Camera in argument order,
// padding names to the eight characters of "Language".
TEST_F(DeviceTest, AnEmptyValueReadsAsItsDefaultUntilTheNextSave) {
    const std::string text = "[Main]\r\nPath = P\r\nLanguage = \r\n";
    Seed(ConfigFile(), text);
    const Config c = Read_Config_Value();
    EXPECT_EQ(c.Language, "ZH");
    EXPECT_EQ(c.Path, "P");
    EXPECT_EQ(c.Camera, "0");
    EXPECT_EQ(Read(ConfigFile()), text);
    ASSERT_TRUE(Save_Config_Value("P", "T", "CN", "KT705U", "1"));
    EXPECT_EQ(Read(ConfigFile()),
              "[Main]\r\nPath     = P\r\nLanguage = CN\r\nPath2    = T\r\nDevice   = KT705U\r\n"
              "Camera   = 1\r\n\r\n");
}

// An empty file still counts as present, so it is not replaced by the embedded one. The key order
// shows it: Path2 follows Path here, as in the save's arguments, while the embedded file has
// Language after Path.
TEST_F(DeviceTest, AFileWithoutMainGetsItAppended) {
    Seed(ConfigFile(), "");
    const Config c = Read_Config_Value();
    EXPECT_EQ(c.Path, "C:\\Pelix_Vantrel_CHT\\Pelix_Temp");
    EXPECT_EQ(c.Language, "ZH");
    ASSERT_TRUE(SaveConfig(c));
    EXPECT_EQ(Read(ConfigFile()),
              "[Main]\r\n"
              "Path     = C:\\Pelix_Vantrel_CHT\\Pelix_Temp\r\n"
              "Path2    = C:\\Pelix_Vantrel_CHT\\Pelix_Tools\r\n"
              "Language = ZH\r\n"
              "Device   = KT705U\r\n"
              "Camera   = 0\r\n\r\n");

    // After the file's other sections, which keep their keys and comments.
    Seed(ConfigFile(), "; kept\n[Other]\nx=1 # why\n");
    ASSERT_TRUE(Save_Config_Value("P", "T", "CN", "KT705U", "2"));
    EXPECT_EQ(Read(ConfigFile()),
              "; kept\r\n[Other]\r\n# why\r\nx = 1\r\n\r\n"
              "[Main]\r\nPath     = P\r\nPath2    = T\r\nLanguage = CN\r\nDevice   = KT705U\r\n"
              "Camera   = 2\r\n\r\n");
}

TEST_F(DeviceTest, AwkwardDataRootsReadBack) {
    Read_Config_Value();
    // Written plain, " #1" would be read as an inline comment and the path would come back as
    // "D:\data", hence the backquotes.
    ASSERT_TRUE(Save_Config_Value("D:\\data #1", "T", "ZH", "KT705U", "0"));
    EXPECT_NE(Read(ConfigFile()).find("Path     = `D:\\data #1`\r\n"), std::string::npos);
    EXPECT_EQ(Read_Config_Value().Path, "D:\\data #1");

    // A backslash at the end of a line must not join it to the next. If it did, the path would
    // swallow the Language line, so both keys are checked.
    ASSERT_TRUE(Save_Config_Value("D:\\", "T", "ZH", "KT705U", "0"));
    EXPECT_NE(Read(ConfigFile()).find("Path     = D:\\\r\nLanguage = ZH\r\n"), std::string::npos);
    const Config c = Read_Config_Value();
    EXPECT_EQ(c.Path, "D:\\");
    EXPECT_EQ(c.Language, "ZH");
}

// The reader trims plain values, so without quotes "Amy " would come back as "Amy".
TEST_F(DeviceTest, ATrailingBlankIsKeptInDoubleQuotes) {
    Read_User_Value();
    ASSERT_TRUE(Save_User_Value("Amy ", "", "", "", "台北"));
    EXPECT_NE(Read(UserFile()).find("Name   = \"Amy \"\r\n"), std::string::npos);
    EXPECT_EQ(Read_User_Value().Name, "Amy ");
}

// One bad line makes the whole file unreadable: even the valid Name before it is dropped, and Area
// is empty instead of its default. Refusing the save keeps the hand-written text on disk.
TEST_F(DeviceTest, AMalformedFileReadsEmptyAndIsNotSaved) {
    const std::string text = "[User]\r\nName = Amy\r\nthis line has no delimiter\r\n";
    Seed(UserFile(), text);
    const User u = Read_User_Value();
    EXPECT_EQ(u.Name, "");
    EXPECT_EQ(u.Area, "");
    EXPECT_FALSE(Save_User_Value("Bo", "1", "b@x", "7", "台北"));
    EXPECT_EQ(Read(UserFile()), text);

    Seed(ConfigFile(), "[Main\r\nPath = P\r\n");
    const Config c = Read_Config_Value();
    EXPECT_EQ(c.Path, "");  // no defaults for an unreadable file
    EXPECT_EQ(c.Language, "");
    EXPECT_FALSE(Save_Config_Value("P", "T", "ZH", "KT705U", "0"));
}

TEST_F(DeviceTest, AreaReferringToName) {
    Seed(UserFile(), "[User]\r\nName = Amy\r\nArea = %(Name)s\r\n");
    EXPECT_EQ(Read_User_Value().Area, "Amy");
}

// A comment belongs to the key or section after it. ";who" stays above Name, the inline note moves
// to a line of its own there, and the last comment, with no key after it, is not written.
TEST_F(DeviceTest, CommentsSurviveASave) {
    Seed(UserFile(),
         "# operator of the station\r\n[User]\r\n;who\r\nName = Amy ; first name\r\n"
         "Area = 台北\r\n# left at the end\r\n");
    ASSERT_TRUE(Save_User_Value("Bo", "", "", "", "台中"));
    EXPECT_EQ(Read(UserFile()),
              "# operator of the station\r\n[User]\r\n; who\r\n; first name\r\nName   = Bo\r\n"
              "Area   = 台中\r\nPhone  = \r\nEmail  = \r\nMember = \r\n\r\n");
}

// A file named AppData blocks the folder. Capturing standard error keeps the expected log lines
// out of the test output, and the last call ends the capture.
TEST_F(DeviceTest, NoFolderMeansEmptyRecordsAndNoSave) {
    Write(vantrel::JoinPath(Home(), "AppData"), "in the way");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Read_Config_Value().Language, "");
    EXPECT_EQ(Read_User_Value().Area, "");
    EXPECT_FALSE(Save_Config_Value("P", "T", "ZH", "KT705U", "0"));
    EXPECT_FALSE(Save_User_Value("Bo", "", "", "", ""));
    testing::internal::GetCapturedStderr();
}

// The line feed calls for three double quotes around the value, but the value holds such a run
// itself, and the reader would stop there.
TEST_F(DeviceTest, AValueThatCannotBeStoredLeavesTheFileAsItWas) {
    Read_User_Value();
    EXPECT_FALSE(Save_User_Value("a`b\"\"\"\nc", "", "", "", ""));
    EXPECT_EQ(Read(UserFile()), Source("user.ini"));
}

TEST_F(DeviceTest, ConfigParserReadsTheFiles) {
    // The seeded file has to be checked first, because the second round overwrites it.
    Read_Config_Value();
    // The seeded default, then a saved file, as another program's INI reader sees them.
    for (bool saved : {false, true}) {
        if (saved) {
            ASSERT_TRUE(Save_Config_Value("/data/root", "/tools", "CN", "KT705U", "3"));
        }
        const std::string script = fs::path(Home()) / "check.py";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // before python3 starts. optionxform = str keeps the capitals of the key names, which
        // configparser would otherwise turn to lower case. It also does not strip quotes, so the
        // saved values are ones that are written plain.
        std::ofstream(script) << "import configparser, sys\n"
                                 "c = configparser.ConfigParser(interpolation=None)\n"
                                 "c.optionxform = str\n"
                                 "c.read(sys.argv[1], encoding='utf-8-sig')\n"
                                 "m = c['Main']\n"
                                 "print('|'.join(m[k] for k in "
                                 "('Path', 'Path2', 'Language', 'Device', 'Camera')))\n";
        const std::string out = fs::path(Home()) / "out.txt";
        const std::string command =
            "python3 '" + script + "' '" + ConfigFile() + "' > '" + out + "'";
        // A file without [Main] raises an error in the script and gives a non-zero exit status, so
        // the test stops before comparing output.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(Read(out), saved ? "/data/root|/tools|CN|KT705U|3\n"
                                   : "C:\\Pelix_Vantrel_CHT\\Pelix_Temp|"
                                     "C:\\Pelix_Vantrel_CHT\\Pelix_Tools|ZH|KT705U|0\n");
    }
}

}  // namespace

// The application-data folder, the temporary paths and the first-use copies of the
// embedded files.
#include "box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QTemporaryDir>
#include <filesystem>
#include <set>

#include "device.h"
#include "profile.h"

namespace fs = std::filesystem;
using vantrel::kSeparator;

namespace {

// Points the home variables or a ProfileTest home at a throw-away folder, calls the functions
// under test, then looks at the disk to see what they left. The path table sets the environment
// itself; the other tests take their paths from Home(), Folder() and File() and compare bytes with
// Source(). Folders and copies come into being as a side effect of asking for a path, so a test
// puts an obstacle or a ready-made file in place before its first such call. The environment and
// the temporary-path variables belong to the whole process, not to one test.
std::string Native(std::string path) {
    for (char& c : path) {
        if (c == '/') c = kSeparator;
    }
    return path;
}

// Bare names directly inside the folder, without descending into subfolders. A set makes
// comparisons independent of the order in which the file system lists entries. The iterator throws
// when the folder does not exist.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// For the four variables nullptr and "" are different inputs: the first removes the variable, the
// second sets it to an empty text.
struct PathCase {
    const char* what;
    const char* homedrive;  // nullptr: unset; "@" stands for the temporary folder
    const char* homepath;
    const char* userprofile;
    const char* home;
    std::string expected;  // below the temporary folder, "/" for the native separator
};

TEST(AppDataPath, BaseFolderFromTheEnvironment) {
    // Example of the doubled separator: HOMEDRIVE is the temporary folder and HOMEPATH is "/", so
    // the joined base already ends in a separator and one more is added before AppData.
    const PathCase cases[] = {
        {"drive and path joined", "@/C:", "/Users/op", nullptr, nullptr,
         "/C:/Users/op/AppData/Local/Vantrel/config"},
        {"profile when both are unset", nullptr, nullptr, "@/Profiles/op", "@/home",
         "/Profiles/op/AppData/Local/Vantrel/config"},
        {"drive alone is enough", "@/H:", nullptr, "@/Profiles/op", nullptr,
         "/H:/AppData/Local/Vantrel/config"},
        {"a lone separator doubles", "@", "/", nullptr, nullptr, "//AppData/Local/Vantrel/config"},
        {"empty values count as unset", "", "", "@/Profiles/op", nullptr,
         "/Profiles/op/AppData/Local/Vantrel/config"},
#ifndef _WIN32
        {"home when nothing else is set", nullptr, nullptr, nullptr, "@/home/op",
         "/home/op/AppData/Local/Vantrel/config"},
        {"home only after the profile", nullptr, nullptr, "", "@/home/op",
         "/home/op/AppData/Local/Vantrel/config"},
#endif
    };
    for (const PathCase& c : cases) {
        QTemporaryDir dir;
        const std::string root = dir.path().toStdString();
        // Each case passes all four variables through here, removing the ones it leaves out, so
        // nothing from the machine or the previous case shows through. "@/C:" becomes the
        // temporary folder followed by "/C:".
        auto set = [&](const char* name, const char* value) {
            if (value == nullptr) {
                unsetenv(name);
                return;
            }
            std::string v = value;
            if (!v.empty() && v[0] == '@') v = root + Native(v.substr(1));
            setenv(name, Native(v).c_str(), 1);
        };
        set("HOMEDRIVE", c.homedrive);
        set("HOMEPATH", c.homepath);
        set("USERPROFILE", c.userprofile);
        set("HOME", c.home);
        const std::string path = AppDataPath("config");
        EXPECT_EQ(path, root + Native(c.expected)) << c.what;
        // AppDataPath creates the folder as well as naming it; the temporary folder started out
        // empty.
        EXPECT_TRUE(fs::is_directory(path)) << c.what;
    }
}

using BoxTest = ProfileTest;

// AppDataPath has no failure result: the caller gets the usual path although nothing is there.
// FilePathFromBox, in the same situation, returns an empty path.
TEST_F(BoxTest, AFolderInTheWayIsNotReportedButStillNamed) {
    Write(vantrel::JoinPath(Home(), "AppData"), "a file where the folder should be");
    EXPECT_EQ(AppDataPath("icons"), Folder("icons"));
    EXPECT_FALSE(fs::exists(Folder("icons")));
}

TEST_F(BoxTest, TemporaryPathsLieInTemp) {
    InitTempFiles();
    EXPECT_EQ(CameraCaptureTempFile, File("Temp", "CameraCaptureTempFile.jpg"));
    EXPECT_EQ(FingerPrintCaptureTempFile, File("Temp", "FingerPrintCaptureTempFile.jpg"));
    EXPECT_EQ(HandCaptureTempFile, File("Temp", "HandCaptureTempFile.jpg"));
    EXPECT_EQ(JPGFile2MatTempFile, File("Temp", "JPGFile2Mat.jpg"));
    EXPECT_EQ(Mat2FileJPGTempFile, File("Temp", "Mat2FileJPG.jpg"));
    EXPECT_EQ(AppTempPath(), Folder("Temp"));
    // Stops the test here if the folder is missing, because Names() would throw. The empty listing
    // then shows that InitTempFiles only names the files and creates none.
    ASSERT_TRUE(fs::is_directory(Folder("Temp")));
    EXPECT_TRUE(Names(Folder("Temp")).empty());
}

TEST_F(BoxTest, FirstUseWritesTheCopy) {
    const std::string path = FilePathFromBox("icons", "check.png");
    ASSERT_EQ(path, File("icons", "check.png"));
    EXPECT_EQ(Read(path), Source("check.png"));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the expected mode is 0664 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0664u & ~mask);
}

// Existence alone decides: the bytes differ from the embedded file, yet they stay.
TEST_F(BoxTest, AnExistingCopyIsNeverOverwritten) {
    fs::create_directories(Folder("icons"));
    Write(File("icons", "check.png"), "the operator's own picture");
    EXPECT_EQ(FilePathFromBox("icons", "check.png"), File("icons", "check.png"));
    EXPECT_EQ(Read(File("icons", "check.png")), "the operator's own picture");
}

// The file is looked for again on each call, so an earlier success does not stop a deleted copy
// from being restored.
TEST_F(BoxTest, ADeletedCopyIsWrittenAgain) {
    const std::string path = FilePathFromBox("icons", "check.png");
    ASSERT_TRUE(fs::remove(path));
    EXPECT_EQ(FilePathFromBox("icons", "check.png"), path);
    EXPECT_EQ(Read(path), Source("check.png"));
    // Also when the whole folder has gone.
    fs::remove_all(Folder("icons"));
    EXPECT_EQ(FilePathFromBox("icons", "check.png"), path);
    EXPECT_EQ(Read(path), Source("check.png"));
}

TEST_F(BoxTest, AFileMissingFromTheSetGivesNoPathAndALogLine) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(FilePathFromBox("icons", "missing.png"), "");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("missing.png"), std::string::npos) << log;
    // The failure must not leave an empty file behind, since a later call would take it for an
    // existing copy.
    EXPECT_FALSE(fs::exists(File("icons", "missing.png")));
}

TEST_F(BoxTest, AFolderThatCannotBeMadeGivesNoPathAndALogLine) {
    Write(vantrel::JoinPath(Home(), "AppData"), "in the way");
    testing::internal::CaptureStderr();
    EXPECT_EQ(FilePathFromBox("icons", "check.png"), "");
    EXPECT_TRUE(ImageFromBox("icons", "check.png").isNull());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cannot create folder"), std::string::npos) << log;
}

TEST_F(BoxTest, ImageOfACopy) {
    const QImage image = ImageFromBox("icons", "logo.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(424, 424));
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
    EXPECT_EQ(image.dotsPerMeterX(), 3780);
}

// The file is put there first, and as an existing copy is kept, the bad bytes reach the image
// decoder instead of being replaced by the embedded picture.
TEST_F(BoxTest, ACopyThatIsNoPictureGivesANullImageAndALogLine) {
    fs::create_directories(Folder("icons"));
    Write(File("icons", "user.png"), "not a picture");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ImageFromBox("icons", "user.png").isNull());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("user.png"), std::string::npos) << log;
    // The log line carries the date and time first.
    EXPECT_EQ(log.substr(4, 1), "/");
}

TEST_F(BoxTest, AFreshProfileAfterStartUp) {
    // The start-up order: temporary paths, the set, the two records, the main window's
    // four pictures.
    InitTempFiles();
    Read_User_Value();
    Read_Config_Value();
    for (const char* picture : {"logo.png", "hands.png", "camera.png", "check.png"}) {
        EXPECT_FALSE(ImageFromBox("icons", picture).isNull()) << picture;
    }
    EXPECT_EQ(Names(Folder("")), (std::set<std::string>{"Temp", "config", "icons"}));
    EXPECT_EQ(Names(Folder("config")), (std::set<std::string>{"config.ini", "user.ini"}));
    EXPECT_EQ(Read(File("config", "config.ini")), Source("config.ini"));
    EXPECT_EQ(Read(File("config", "user.ini")), Source("user.ini"));
    // Only the pictures asked for are copied, not the whole embedded set.
    EXPECT_EQ(Names(Folder("icons")),
              (std::set<std::string>{"logo.png", "hands.png", "camera.png", "check.png"}));
    EXPECT_TRUE(Names(Folder("Temp")).empty());
}

}  // namespace

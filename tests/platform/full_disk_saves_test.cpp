// Every file the station writes, on a disk that is full: each save reports failure and leaves
// the file as it was, the main window says so, and start-up leaves no empty copies behind.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <opencv2/core.hpp>
#include <string>

#include "box.h"
#include "device.h"
#include "files.h"
#include "img.h"
#include "lang.h"
#include "master/station_fixture.h"
#include "person.h"
#include "platform/small_disk.h"
#include "project/modal_script.h"

namespace {

using vantrel::JoinPath;

std::string ReadAll(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(vantrel::ReadWholeFile(path, bytes)) << path;
    return bytes;
}

// Compares by size and bytes without printing whole pictures.
testing::AssertionResult Holds(const std::string& path, const std::string& bytes) {
    const std::string now = ReadAll(path);
    if (now == bytes) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << path << " holds " << now.size() << " bytes, not the " << bytes.size() << " expected";
}

std::string Source(const std::string& file) {
    QFile entry(":/static/" + QString::fromStdString(file));
    if (!entry.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = entry.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The application-data folder on the small disk.
void PointProfileAt(const std::string& base) {
    for (const char* name : {"HOMEDRIVE", "HOMEPATH", "USERPROFILE", "HOME"}) ::unsetenv(name);
    ::setenv("USERPROFILE", base.c_str(), 1);
    ::setenv("HOME", base.c_str(), 1);
}

Person Someone(const std::string& name) {
    Person p;
    p.Path = "20220802" + name;
    p.Name = name;
    p.Sex = "男";
    p.Address = "台北市";
    return p;
}

struct Save {
    const char* file;
    std::function<std::string()> path;
    // Writes the file with content other than what it holds.
    std::function<bool()> save;
};

TEST(FullDiskSaves, EveryWriterKeepsItsFileAndReportsFailure) {
    SmallDisk disk;
    REQUIRE_SMALL_DISK(disk);
    PointProfileAt(disk.Path());
    ASSERT_EQ(BoxInit(), "");
    QTemporaryDir temp;  // the JPEG is encoded elsewhere: here only its copy meets the full disk
    Mat2FileJPGTempFile = JoinPath(temp.path().toStdString(), "Mat2FileJPG.jpg");
    const std::string project = JoinPath(disk.Path(), "project");
    ASSERT_TRUE(std::filesystem::create_directory(project));
    const cv::Mat grey(324, 264, CV_8UC3, cv::Scalar(90, 90, 90));
    const cv::Mat white(324, 264, CV_8UC3, cv::Scalar(255, 255, 255));

    const Save saves[] = {
        {"config.ini", [] { return FilePathFromBox("config", "config.ini"); },
         [] { return Save_Config_Value("D:\\elsewhere", "D:\\tools", "CN", "KT705U", "3"); }},
        {"user.ini", [] { return FilePathFromBox("config", "user.ini"); },
         [] { return Save_User_Value("Bo", "02-1234", "bo@example.org", "A01", "台中"); }},
        {"Person.json", [&] { return JoinPath(project, "Person.json"); },
         [&] { return SaveJsonFromPerson(Someone("XYZ"), JoinPath(project, "Person.json")); }},
        {"Person.dat", [&] { return JoinPath(project, "Person.dat"); },
         [&] { return SaveDatFromPerson(Someone("XYZ"), JoinPath(project, "Person.dat")); }},
        {"L1F.jpg", [&] { return JoinPath(project, "L1F.jpg"); },
         [&] { return Mat2FileJPG(white, JoinPath(project, "L1F.jpg")); }},
    };

    // What each file holds before the disk fills: an earlier save of each.
    ASSERT_TRUE(Save_Config_Value("D:\\data", "D:\\tools", "ZH", "KT705U", "0"));
    ASSERT_TRUE(Save_User_Value("Amy", "", "", "", "台北"));
    ASSERT_TRUE(SaveJsonFromPerson(Someone("ABC"), JoinPath(project, "Person.json")));
    ASSERT_TRUE(SaveDatFromPerson(Someone("ABC"), JoinPath(project, "Person.dat")));
    ASSERT_TRUE(Mat2FileJPG(grey, JoinPath(project, "L1F.jpg")));
    std::vector<std::string> before;
    for (const Save& s : saves) before.push_back(ReadAll(s.path()));

    for (size_t i = 0; i < std::size(saves); ++i) {
        SCOPED_TRACE(saves[i].file);
        disk.Fill();  // again: a file that an earlier save wrongly let go gave back its blocks
        EXPECT_FALSE(saves[i].save());
        EXPECT_TRUE(Holds(saves[i].path(), before[i]));
    }
    // The data root is still there, not the default in its place.
    EXPECT_EQ(Read_Config_Value().Path, "D:\\data");
    EXPECT_EQ(Read_User_Value().Name, "Amy");

    // With room again the same saves go through: they did have something to write.
    disk.Free();
    for (size_t i = 0; i < std::size(saves); ++i) {
        SCOPED_TRACE(saves[i].file);
        EXPECT_TRUE(saves[i].save());
        EXPECT_FALSE(Holds(saves[i].path(), before[i]));
    }
    EXPECT_EQ(Read_Config_Value().Path, "D:\\elsewhere");
}

// A copy that an earlier failed write left empty is written again; a copy with content stays,
// whatever it holds.
TEST(FirstUseCopies, AnEmptyPictureCopyIsWrittenAgain) {
    QTemporaryDir base;
    PointProfileAt(base.path().toStdString());
    ASSERT_EQ(BoxInit(), "");
    const std::string check = JoinPath(AppDataPath("icons"), "check.png");
    ASSERT_TRUE(vantrel::ReplaceFile(check, ""));
    EXPECT_FALSE(ImageFromBox("icons", "check.png").isNull());
    EXPECT_TRUE(Holds(check, Source("check.png")));

    ASSERT_TRUE(vantrel::ReplaceFile(check, "not a picture"));
    EXPECT_TRUE(ImageFromBox("icons", "check.png").isNull());
    EXPECT_EQ(ReadAll(check), "not a picture");
}

class FullDiskStation : public StationTest {
  protected:
    static std::string Text(const TextTable& table) { return Lang(table, cfg_value.Language); }
};

TEST_F(FullDiskStation, SavingAnOpenProjectSaysTheFilesWereNotWritten) {
    SmallDisk disk;
    REQUIRE_SMALL_DISK(disk);
    cfg_value.Path = disk.Path();
    master_ui.NewButton->click();
    master_ui.InputName->setText("ABC");
    master_ui.SaveButton->click();
    ASSERT_EQ(user_path, "20220802ABC");
    const std::string folder = JoinPath(disk.Path(), user_path);
    const std::string json = ReadAll(JoinPath(folder, "Person.json"));
    const std::string dat = ReadAll(JoinPath(folder, "Person.dat"));

    disk.Fill();
    master_ui.InputNote->setText("a note the disk has no room for");
    ModalScript script;
    script.Answer(QMessageBox::Ok);
    master_ui.SaveButton->click();
    EXPECT_EQ(script.seen,
              std::vector{ModalScript::Box(Text(L_Control_Fail), Text(L_Message_FileIOFail),
                                           QMessageBox::Critical)});
    EXPECT_TRUE(Holds(JoinPath(folder, "Person.json"), json));
    EXPECT_TRUE(Holds(JoinPath(folder, "Person.dat"), dat));
    EXPECT_EQ(user_path, "20220802ABC");
}

TEST_F(FullDiskStation, StartingOnAFullDiskLeavesNoEmptyCopies) {
    SmallDisk disk;
    REQUIRE_SMALL_DISK(disk);
    delete master_ui.Dialog;
    master_ui = MasterUI{};
    PointProfileAt(disk.Path());
    InitTempFiles();
    disk.Fill();
    StartStation();
    const std::string copies[][2] = {
        {"config", "config.ini"}, {"config", "user.ini"}, {"icons", "check.png"}};
    for (const auto& [folder, file] : copies) {
        EXPECT_TRUE(vantrel::PathMissing(JoinPath(AppDataPath(folder), file))) << file;
    }
    disk.Free();
    for (const auto& [folder, file] : copies) {
        EXPECT_TRUE(Holds(FilePathFromBox(folder, file), Source(file)));
    }
}

}  // namespace

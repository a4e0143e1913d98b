// Whole-file replacement: a target is replaced only by a complete new file.
#include "files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

namespace vantrel {
// Names the step in a failure's listing.
void PrintTo(FileStep step, std::ostream* out) {
    static constexpr const char* kNames[] = {"Write", "Flush", "Sync", "Rename", "SyncFolder"};
    *out << kNames[static_cast<int>(step)];
}
}  // namespace vantrel

using vantrel::ReadWholeFile;
using vantrel::ReplaceFile;

TEST(ReplaceFile, WritesNewFileWithModeLessUmask) {
    QTemporaryDir dir;
    const std::string path = vantrel::JoinPath(dir.path().toStdString(), "a.ini");
    ASSERT_TRUE(ReplaceFile(path, "one\r\n", 0664));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "one\r\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0664u & ~mask);
}

// The tests run as root, for whom permission bits do not stop a write: a file standing where
// the folder should be does.
TEST(ReplaceFile, FailureKeepsOldContentAndLeavesNoTemporary) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string blocker = vantrel::JoinPath(folder, "not-a-folder");
    ASSERT_TRUE(ReplaceFile(blocker, "old"));
    EXPECT_FALSE(ReplaceFile(vantrel::JoinPath(blocker, "a.ini"), "new"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(blocker, bytes));
    EXPECT_EQ(bytes, "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// The order in which a save reaches the disk: every byte written, flushed and synced before the
// rename that makes it the file, then the folder synced so the rename survives a power loss.
TEST(FileSteps, WriteFlushSyncRenameThenFolderSync) {
    using vantrel::FileStep;
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string file = vantrel::JoinPath(root, "a.ini");
    const std::string project = vantrel::JoinPath(root, "20220802ABC");
    std::vector<std::pair<FileStep, std::string>> seen;
    vantrel::FileStepObserver = [&seen](FileStep step, const std::string& path) {
        seen.emplace_back(step, path);
    };
    using Steps = std::vector<std::pair<FileStep, std::string>>;
    const Steps file_steps{{FileStep::Write, file},
                           {FileStep::Flush, file},
                           {FileStep::Sync, file},
                           {FileStep::Rename, file},
                           {FileStep::SyncFolder, root}};
    std::string building;
    const auto replace = [&] { return ReplaceFile(file, "bytes"); };
    const struct {
        const char* what;
        std::function<bool()> save;
        Steps expected;
    } cases[] = {
        {"new file", replace, file_steps},
        {"file replaced", replace, file_steps},
        {"folder made whole",
         [&] {
             return vantrel::MakeFolderWhole(project, [&building](const std::string& folder) {
                 building = folder;
                 return true;
             });
         },
         {{FileStep::Rename, project}, {FileStep::SyncFolder, root}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        ASSERT_TRUE(c.save());
        EXPECT_EQ(seen, c.expected);
    }
    vantrel::FileStepObserver = nullptr;
    EXPECT_FALSE(building.empty());
    EXPECT_TRUE(vantrel::PathMissing(building)) << "renamed, not copied";
    EXPECT_TRUE(std::filesystem::is_directory(project));
}

// A folder appears under its name only with everything in it; when its filling fails, or
// something stands at the name by the time it is done, nothing is left, and what stood there
// stays as it was.
TEST(MakeFolderWhole, WholeOrNothing) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        bool fill_succeeds;
        std::string standing;  // what appears at the name while the folder is filled
        bool made;
    } cases[] = {
        {"filled", true, "", true},
        {"filling fails", false, "", false},
        {"empty folder appears meanwhile", true, "folder", false},
        {"file appears meanwhile", true, "file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const std::string root = dir.path().toStdString();
        const std::string folder = vantrel::JoinPath(root, "20220802ABC");
        const bool made = vantrel::MakeFolderWhole(folder, [&](const std::string& building) {
            EXPECT_TRUE(vantrel::IsUnfinishedFolderName(fs::path(building).filename().string()));
            EXPECT_TRUE(ReplaceFile(vantrel::JoinPath(building, "Person.json"), "{}"));
            if (c.standing == "folder") fs::create_directory(folder);
            if (c.standing == "file") {
                EXPECT_TRUE(ReplaceFile(folder, "x"));
            }
            return c.fill_succeeds;
        });
        EXPECT_EQ(made, c.made);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names,
                  std::vector<std::string>(c.made || !c.standing.empty() ? 1 : 0, "20220802ABC"));
        if (c.made) {
            EXPECT_TRUE(fs::exists(vantrel::JoinPath(folder, "Person.json")));
        }
        if (c.standing == "folder") {
            EXPECT_TRUE(fs::is_empty(folder));
        }
    }
}

// Whole-file replacement: a target is replaced only by a complete new file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <sys/stat.h>

#include "files.h"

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

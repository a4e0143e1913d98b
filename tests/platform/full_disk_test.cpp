// Whole-file replacement when the disk cannot take the new content: the old file stays as it
// was and the failure is reported, on a real full disk and through a file-size limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files.h"
#include "platform/small_disk.h"
#include "support/file_size_limit.h"

namespace {

using vantrel::ReadWholeFile;
using vantrel::ReplaceFile;

std::string ReadAll(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
}

size_t Entries(const std::string& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Small new contents fit in the writer's buffer, so only the flush meets the full disk; a
// bigger one fails at the write itself.
struct Replacement {
    const char* what;
    std::string bytes;
};
const Replacement kReplacements[] = {
    {"a small settings file", "[Main]\r\nPath = D:\\data\r\n\r\n"},
    {"a fixed-width record", std::string(480, '\0')},
    {"more than the writer buffers", std::string(64 * 1024, 'x')},
};

TEST(FullDisk, ReplacingKeepsTheOldFileAndReportsFailure) {
    SmallDisk disk;
    REQUIRE_SMALL_DISK(disk);
    const std::string target = vantrel::JoinPath(disk.Path(), "target");
    const std::string absent = vantrel::JoinPath(disk.Path(), "absent");
    ASSERT_TRUE(ReplaceFile(target, "old content"));
    disk.Fill();
    for (const Replacement& r : kReplacements) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(ReplaceFile(target, r.bytes));
        EXPECT_EQ(ReadAll(target), "old content");
        EXPECT_FALSE(ReplaceFile(absent, r.bytes));
        EXPECT_TRUE(vantrel::PathMissing(absent));
        EXPECT_EQ(Entries(disk.Path()), 2u);  // the target and the filler, no temporary
    }
    disk.Free();
    EXPECT_TRUE(ReplaceFile(target, "new content"));
    EXPECT_EQ(ReadAll(target), "new content");
}

TEST(FileSizeLimit, AWriteThatFailsAtTheFlushKeepsTheOldFile) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string target = vantrel::JoinPath(folder, "target");
    ASSERT_TRUE(ReplaceFile(target, "old content"));
    {
        FileSizeLimit limit(16);
        ASSERT_TRUE(limit.Set());
        for (const Replacement& r : kReplacements) {
            SCOPED_TRACE(r.what);
            EXPECT_FALSE(ReplaceFile(target, r.bytes));
            EXPECT_EQ(ReadAll(target), "old content");
            EXPECT_EQ(Entries(folder), 1u);
        }
        // Within the limit the same writer still works.
        EXPECT_TRUE(ReplaceFile(target, "short"));
    }
    EXPECT_EQ(ReadAll(target), "short");
}

}  // namespace

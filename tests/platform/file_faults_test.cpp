// The writers and readers where the file system behaves otherwise than a test machine's: the
// process umask is only read, never set, while others create files; a read that fails part-way
// is a failed read. Runs with fs_faults preloaded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "device.h"
#include "files.h"
#include "person.h"

namespace {

int UmaskCalls() {
    const auto* calls = static_cast<const int*>(dlsym(RTLD_DEFAULT, "fs_faults_umask_calls"));
    return calls ? __atomic_load_n(calls, __ATOMIC_SEQ_CST) : -1;
}

mode_t Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

}  // namespace

// Setting the umask, even for a moment, changes the bits of files that capture tasks create on
// other threads meanwhile: a new file gets its own bits, less the umask as it stands, and has
// them from the moment it has its name.
TEST(ReplaceFile, NewFileGetsItsOwnBitsWithoutTouchingTheUmask) {
    ASSERT_GE(UmaskCalls(), 0) << "fs_faults is not preloaded";
    const struct {
        mode_t umask;
        int permissions;
        mode_t expected;
    } cases[] = {
        {022, 0644, 0644},
        {027, 0664, 0640},
        {077, 0666, 0600},
        {002, 0755, 0755},
    };
    QTemporaryDir dir;
    const mode_t saved = ::umask(022);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.permissions);
        ::umask(c.umask);
        const std::string path = vantrel::JoinPath(dir.path().toStdString(), std::to_string(n++));
        mode_t at_rename = 0;
        vantrel::FileStepObserver = [&](vantrel::FileStep step, const std::string&) {
            if (step == vantrel::FileStep::SyncFolder) at_rename = Mode(path);
        };
        const int calls = UmaskCalls();
        ASSERT_TRUE(vantrel::ReplaceFile(path, "x", c.permissions));
        vantrel::FileStepObserver = nullptr;
        EXPECT_EQ(UmaskCalls(), calls) << "the umask was set";
        EXPECT_EQ(Mode(path), c.expected);
        EXPECT_EQ(at_rename, c.expected) << "other bits under the file's name";
    }
    // An existing file keeps its own bits.
    const std::string kept = vantrel::JoinPath(dir.path().toStdString(), "0");
    ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
    ASSERT_TRUE(vantrel::ReplaceFile(kept, "y", 0644));
    EXPECT_EQ(Mode(kept), 0600u);
    ::umask(saved);
}

// A read that fails after the first bytes must not pass for a short file: the readers give what
// they give for a file they cannot read, the empty record.
TEST(PersonReaders, ReadFailingPartWayGivesTheEmptyRecord) {
    QTemporaryDir dir;
    Person person;
    person.Path = "20220802ABC";
    person.Name = "ABC";
    person.Area = "TPE";
    const std::string folder = dir.path().toStdString();
    const std::string dat = vantrel::JoinPath(folder, "Person.dat");
    const std::string json = vantrel::JoinPath(folder, "Person.json");
    const std::string user = vantrel::JoinPath(folder, "User.dat");
    ASSERT_TRUE(SaveDatFromPerson(person, dat));
    ASSERT_TRUE(SaveJsonFromPerson(person, json));
    ASSERT_TRUE(vantrel::ReplaceFile(user, "Op" + std::string(298, '\0')));
    const struct {
        const char* what;
        std::string path;
        std::function<std::string()> read;  // the Name read
        std::string whole;
    } cases[] = {
        {"Person.dat", dat, [&] { return ReadDatFile(dat).Name; }, "ABC"},
        {"Person.dat picked", dat, [&] { return ReadPersonFile(dat).Name; }, "ABC"},
        {"Person.json", json, [&] { return ReadJsonFile(json).Name; }, "ABC"},
        {"User.dat", user, [&] { return ReadUserDatFile(user).Name; }, "Op"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.read(), c.whole) << "the file reads whole without the fault";
        ::setenv("FS_FAULTS_READ_FAILS", c.path.c_str(), 1);
        EXPECT_EQ(c.read(), "");
        ::unsetenv("FS_FAULTS_READ_FAILS");
    }
}

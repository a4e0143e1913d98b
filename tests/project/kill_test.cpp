// Saves cut short by SIGKILL: a station process (save_child) is killed part-way through a save,
// with the file system refusing unnamed temporaries (fs_faults preloaded), so every writer
// leaves a named one when it dies before its rename. What it leaves must never block the next
// Save, and must be gone after the next start and Save, without touching anyone else's files.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "files.h"
#include "master/station_fixture.h"
#include "person.h"
#include "project/modal_script.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kFolder = "20220802ABC";

// A save_child running with fs_faults preloaded; its standard output comes through a pipe.
class Child {
  public:
    explicit Child(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe(out) != 0) return;
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
        env.push_back("LD_PRELOAD=" VANTREL_FS_FAULTS);
        env.push_back("FS_FAULTS_NO_TMPFILE=1");
        env.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<std::string> argv{VANTREL_SAVE_CHILD};
        argv.insert(argv.end(), args.begin(), args.end());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (::posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, Pointers(argv).data(),
                          Pointers(env).data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) Kill();
        if (out_ >= 0) ::close(out_);
    }
    bool Started() const { return pid_ > 0; }

    // True once the child has printed `line`; false when its output ends or a minute passes.
    bool WaitFor(const std::string& line) {
        const auto deadline = Clock::now() + std::chrono::minutes(1);
        while (said_.find(line) == std::string::npos) {
            if (!ReadSome(deadline)) return false;
        }
        return true;
    }
    // Everything the child printed, once its output has ended.
    const std::string& Said() {
        const auto deadline = Clock::now() + std::chrono::minutes(1);
        while (ReadSome(deadline)) {
        }
        return said_;
    }
    // Kills it (unless it has ended) and gives its wait status.
    int Kill() {
        ::kill(pid_, SIGKILL);
        return Wait();
    }
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    static std::vector<char*> Pointers(std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }
    bool ReadSome(Clock::time_point deadline) {
        pollfd p{out_, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) return false;
        said_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string said_;
};

bool KilledBySigkill(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class KilledSaves : public StationTest {
  protected:
    void SetUp() override {
        StationTest::SetUp();
        root_ = Profile() + "/data";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root_)));
        UseRoot(root_);
    }
    static void UseRoot(const std::string& root) {
        cfg_value.Path = root;
        config_value.Path = root;
    }
    static void SaveNew() {
        master_ui.NewButton->click();
        master_ui.InputName->setText("ABC");
        master_ui.SaveButton->click();
    }
    // The project folder holds both person files, whole, and nothing else.
    static void ExpectWhole(const std::string& folder) {
        EXPECT_EQ(Entries(folder), (std::vector<std::string>{"Person.dat", "Person.json"}));
        const Person json = ReadJsonFile(folder + "/Person.json");
        EXPECT_EQ(json.Name, "ABC");
        EXPECT_EQ(json.Path, kFolder);
        std::error_code missing;
        EXPECT_EQ(fs::file_size(folder + "/Person.dat", missing), 480u) << missing.message();
        EXPECT_EQ(ReadDatFile(folder + "/Person.dat").Name, "ABC");
    }

    // A data root of its own for one kill, holding entries that only look like an unfinished
    // folder: a folder of another name, a file of that name.
    std::string NewRoot(const std::string& name) {
        const std::string root = root_ + "/" + name;
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(root + "/" + kForeignFolder)));
        EXPECT_TRUE(vantrel::ReplaceFile(root + "/" + kForeignFile, "x"));
        return root;
    }

    // What a killed first Save left in `root`: the project folder whole, or no project folder and
    // at most the one unfinished folder (exactly one when `unfinished_left`). The same Save then
    // either finds the person saved or saves it, and nothing of the killed one is left.
    void ExpectWholeOrNoneThenRetry(const std::string& root, bool unfinished_left) {
        const std::string folder = root + "/" + kFolder;
        const bool saved = !vantrel::PathMissing(folder);
        int unfinished = 0;
        for (const std::string& name : Entries(root)) {
            if (name == kFolder || name == kForeignFile || name == kForeignFolder) continue;
            EXPECT_TRUE(vantrel::IsUnfinishedFolderName(name)) << name;
            EXPECT_TRUE(fs::is_directory(root + "/" + name)) << name;
            ++unfinished;
        }
        if (saved) {
            ExpectWhole(folder);
            EXPECT_EQ(unfinished, 0);
        } else if (unfinished_left) {
            EXPECT_EQ(unfinished, 1);
        } else {
            EXPECT_LE(unfinished, 1);
        }

        UseRoot(root);
        ModalScript script;
        SaveNew();
        if (saved) {
            EXPECT_EQ(script.seen, std::vector<ModalScript::Seen>{ModalScript::Box(
                                       "操作失敗", "已存在重複資料", QMessageBox::Warning)});
        } else {
            EXPECT_TRUE(script.seen.empty());
            EXPECT_EQ(user_path, kFolder);
        }
        EXPECT_EQ(Entries(root), (std::vector<std::string>{kForeignFile, kForeignFolder, kFolder}))
            << "the killed Save's unfinished folder stays, or a foreign entry went";
        EXPECT_TRUE(fs::is_directory(root + "/" + kForeignFolder));
        ExpectWhole(folder);
        closeProject();
    }

    // Sorted as Entries lists them.
    static constexpr const char* kForeignFile = ".unfinished-AbCd1234";
    static constexpr const char* kForeignFolder = ".unfinished-abc";
    std::string root_;
};

// A first Save killed just before each of its file steps in turn: before the folder takes its
// name nothing stands there but the unfinished folder, which the next Save removes; after it
// the folder is whole.
TEST_F(KilledSaves, FirstSaveKilledAtEachStepLeavesAWholeFolderOrNone) {
    // The steps of one Save, and the one that gives the project folder its name.
    const std::string reference = NewRoot("reference");
    Child whole({"first-save", reference});
    ASSERT_TRUE(whole.Started());
    std::istringstream said(whole.Said());
    EXPECT_EQ(whole.Wait(), 0);
    std::vector<std::string> steps;
    for (std::string line; std::getline(said, line);) {
        if (line != "ready" && line != "done") steps.push_back(line);
    }
    const std::string named = std::to_string(static_cast<int>(vantrel::FileStep::Rename)) + " " +
                              reference + "/" + kFolder;
    const auto at = std::find(steps.begin(), steps.end(), named);
    ASSERT_NE(at, steps.end()) << "the folder never took its name";
    const int naming = static_cast<int>(at - steps.begin());
    ASSERT_GT(naming, 0) << "the folder took its name before its files were written";

    // Every kill at once: each child ends itself at its step.
    std::vector<std::unique_ptr<Child>> children;
    for (size_t kill = 0; kill < steps.size(); ++kill) {
        children.push_back(std::make_unique<Child>(std::vector<std::string>{
            "first-save", NewRoot(std::to_string(kill)), std::to_string(kill)}));
        ASSERT_TRUE(children.back()->Started());
    }
    for (size_t kill = 0; kill < steps.size(); ++kill) {
        SCOPED_TRACE("killed before " + steps[kill]);
        ASSERT_TRUE(KilledBySigkill(children[kill]->Wait()));
        const std::string root = root_ + "/" + std::to_string(kill);
        EXPECT_EQ(vantrel::PathMissing(root + "/" + kFolder), static_cast<int>(kill) <= naming);
        ExpectWholeOrNoneThenRetry(root, static_cast<int>(kill) <= naming);
    }
}

// Kills at random moments of a first Save, in the middle of whatever it does then.
TEST_F(KilledSaves, FirstSaveKilledAtRandomMomentsLeavesAWholeFolderOrNone) {
    // How long a Save takes here, so the kills fall inside it.
    Clock::duration save_time;
    {
        Child child({"first-save", NewRoot("measure")});
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(child.WaitFor("ready\n"));
        const auto start = Clock::now();
        ASSERT_TRUE(child.WaitFor("done\n"));
        save_time = Clock::now() - start;
        child.Wait();
    }
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(save_time).count() * 5 / 4);
    for (int kill = 0; kill < 8; ++kill) {
        const long long after = moment(random);
        SCOPED_TRACE("killed " + std::to_string(after) + " us into the Save");
        const std::string root = NewRoot(std::to_string(kill));
        {
            Child child({"first-save", root});
            ASSERT_TRUE(child.Started());
            ASSERT_TRUE(child.WaitFor("ready\n"));
            std::this_thread::sleep_for(std::chrono::microseconds(after));
            child.Kill();
        }
        ExpectWholeOrNoneThenRetry(root, false);
    }
}

// Every writer of the station killed at its rename leaves a named temporary; the next start
// removes those in the application-data folders, the next Save of the project those in its
// folder. Files of the same folders that no writer of the station named stay.
TEST_F(KilledSaves, LeftoversGoAtStartAndSave) {
    ModalScript script;
    SaveNew();
    ASSERT_EQ(user_path, kFolder);
    const std::string project = root_ + "/" + kFolder;
    const std::string app = AppData();
    const struct {
        const char* writer;
        std::string path;
        bool at_start;  // removed at start-up, else at the project's Save
    } cases[] = {
        {"config", app + "/config/config.ini", true},
        {"user", app + "/config/user.ini", true},
        {"picture copy", app + "/icons/user.png", true},
        {"jpeg", app + "/Temp/CameraCaptureTempFile.jpg", true},
        {"Person.json", project + "/Person.json", false},
        {"Person.dat", project + "/Person.dat", false},
        {"jpeg", project + "/L1F.jpg", false},
        {"jpeg", project + "/PhotoCapture.jpg", false},
        {"jpeg", project + "/ATD-RImage.jpg", false},
    };
    // Names of a writer's own file with another ending, and names like a temporary's of files
    // that no writer here writes.
    const std::vector<std::string> foreign{"notes.txt",       "notes.txt.AbCdEf",
                                           "Person.json.bak", "config.ini.AbCdE",
                                           "L1F.jpg.AbCdEfG", "user.png.Ab-dEf"};
    std::vector<std::string> leftovers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string folder = fs::path(c.path).parent_path().string();
        // A copy from the embedded set is written only where none stands.
        if (c.writer == std::string("picture copy")) fs::remove(c.path);
        Child child({"killed-at-rename", c.writer, c.path});
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(KilledBySigkill(child.Wait()));
        const std::string prefix = fs::path(c.path).filename().string() + ".";
        const size_t before = leftovers.size();
        for (const std::string& name : Entries(folder)) {
            if (name.size() == prefix.size() + 6 && name.starts_with(prefix))
                leftovers.push_back(folder + "/" + name);
        }
        ASSERT_EQ(leftovers.size(), before + 1) << "no named temporary: is O_TMPFILE refused?";
        for (const std::string& name : foreign)
            ASSERT_TRUE(vantrel::ReplaceFile(folder + "/" + name, "x"));
    }
    // A folder named like a temporary is no writer's.
    const std::string foreign_folder = project + "/Person.json.AbCdEf";
    ASSERT_TRUE(fs::create_directory(foreign_folder));

    const auto expect_gone = [&](bool at_start, bool gone) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            if (cases[i].at_start != at_start) continue;
            EXPECT_EQ(vantrel::PathMissing(leftovers[i]), gone) << leftovers[i];
            const std::string folder = fs::path(cases[i].path).parent_path().string();
            for (const std::string& name : foreign)
                EXPECT_FALSE(vantrel::PathMissing(folder + "/" + name)) << folder << "/" << name;
        }
        EXPECT_TRUE(fs::is_directory(foreign_folder));
    };

    // A new start of the station.
    delete master_ui.Dialog;
    master_ui = MasterUI{};
    StartStation();
    UseRoot(root_);
    expect_gone(true, true);
    expect_gone(false, false);

    // The project opened again (as the browser's Open leaves it), and saved.
    user_person = ReadJsonFile(project + "/Person.json");
    user_path = kFolder;
    updatePersonUI(user_person);
    script.Answer(QMessageBox::Ok);
    SaveProjectHandler();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].text, "已儲存");
    expect_gone(false, true);
}

}  // namespace

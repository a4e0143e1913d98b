// A station process for the kill tests, which end it with SIGKILL part-way through a save. The
// profile comes from the environment (HOME), the data root from the command line:
//   save_child first-save <data root> [<step>]
//       starts the station, then New, the name ABC, Save, on 2 August 2022; prints "ready" just
//       before the Save, then one line per file step taken ("<step> <path>"), then "done"; with
//       <step>, it kills itself just before that step (counted from 0)
//   save_child killed-at-rename <writer> <path>
//       runs that writer of the station on <path> and kills itself at its rename, which leaves
//       the writer's temporary behind
#include <unistd.h>

#include <QApplication>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <opencv2/core.hpp>
#include <string>

#include "box.h"
#include "device.h"
#include "files.h"
#include "img.h"
#include "person.h"
#include "project.h"
#include "station.h"

namespace {

void Say(const std::string& line) {
    // Unbuffered: the parent times its kill from these lines, and a kill drops a buffer.
    (void)!::write(STDOUT_FILENO, line.data(), line.size());
}

bool RunWriter(const std::string& writer, const std::string& path) {
    Person person;
    person.Path = "20220802ABC";
    person.Name = "ABC";
    if (writer == "config") return Save_Config_Value("/data", "/tools", "ZH", "KT705U", "0");
    if (writer == "user") return Save_User_Value("Op", "0912", "", "A01", "台北");
    if (writer == "picture copy") {
        return !FilePathFromBox("icons", std::filesystem::path(path).filename().string()).empty();
    }
    if (writer == "jpeg") return Mat2FileJPG(cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3)), path);
    if (writer == "Person.json") return SaveJsonFromPerson(person, path);
    if (writer == "Person.dat") return SaveDatFromPerson(person, path);
    return false;
}

int FirstSave(const std::string& root, int kill_at) {
    StartStation();
    cfg_value.Path = root;
    int step = 0;
    vantrel::FileStepObserver = [&step, kill_at](vantrel::FileStep taken, const std::string& path) {
        if (step++ == kill_at) std::raise(SIGKILL);
        Say(std::to_string(static_cast<int>(taken)) + " " + path + "\n");
    };
    master_ui.NewButton->click();
    master_ui.InputName->setText("ABC");
    Say("ready\n");
    master_ui.SaveButton->click();
    vantrel::FileStepObserver = nullptr;
    Say(user_path == "20220802ABC" ? "done\n" : "refused\n");
    return 0;
}

int KilledAtRename(const std::string& writer, const std::string& target) {
    vantrel::FileStepObserver = [target](vantrel::FileStep step, const std::string& path) {
        if (step == vantrel::FileStep::Rename && path == target) std::raise(SIGKILL);
    };
    RunWriter(writer, target);
    return 3;  // not killed: the writer never reached the rename
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    QApplication app(argc, argv);
    ProjectToday = [] { return QDate(2022, 8, 2); };
    InitTempFiles();
    if (mode == "first-save" && argc <= 4)
        return FirstSave(argv[2], argc == 4 ? std::atoi(argv[3]) : -1);
    if (mode == "killed-at-rename" && argc == 4) return KilledAtRename(argv[2], argv[3]);
    return 2;
}

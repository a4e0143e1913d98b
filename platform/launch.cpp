// Detached program starts through QProcess with an argument list.
#include "launch.h"

#include <QProcess>
#include <QStringList>
#include <mutex>

namespace vantrel {
namespace {

std::mutex starter_mutex;
ProgramStarter starter;

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   std::string& error) {
    QStringList list;
    for (const std::string& arg : args) list << QString::fromStdString(arg);
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(list);
    if (process.startDetached()) return true;
    error = process.errorString().toStdString();
    if (error.empty() || error == "Unknown error") error = "cannot start " + program;
    return false;
}

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  std::string& error) {
    ProgramStarter current;
    {
        std::lock_guard<std::mutex> guard(starter_mutex);
        current = starter;
    }
    if (current) return current(program, args, error);
    return StartDetached(program, args, error);
}

void SetProgramStarter(ProgramStarter replacement) {
    std::lock_guard<std::mutex> guard(starter_mutex);
    starter = std::move(replacement);
}

const char* FileManagerProgram() {
#ifdef _WIN32
    return "explorer";
#else
    return "xdg-open";
#endif
}

bool OpenFolder(const std::string& folder, std::string& error) {
    return StartProgram(FileManagerProgram(), {folder}, error);
}

}  // namespace vantrel

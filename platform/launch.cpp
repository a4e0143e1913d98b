// Program starts through QProcess with an argument list: detached, or waited for.
#include "launch.h"

#include <QProcess>
#include <QStringList>
#include <mutex>
#include <string>

namespace vantrel {
namespace {

// Runs other programs through QProcess in two ways: StartProgram hands a program off and returns,
// RunProgram blocks until it has ended. Folders open the first way and web addresses the second.
// Only StartProgram consults the replaceable starter, which the mutex guards so that a swap and a
// start on different threads do not collide.
std::mutex starter_mutex;
ProgramStarter starter;

void Prepare(QProcess& process, const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& arg : args) list << QString::fromStdString(arg);
    process.setProgram(QString::fromStdString(program));
    process.setArguments(list);
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   std::string& error) {
    QProcess process;
    Prepare(process, program, args);
    if (process.startDetached()) return true;
    error = process.errorString().toStdString();
    // QProcess gives "Unknown error" when it has no specific cause; naming the program tells the
    // caller more.
    if (error.empty() || error == "Unknown error") error = "cannot start " + program;
    return false;
}

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  std::string& error) {
    ProgramStarter current;
    {
        // Copied under the lock but called after its release: a starter that itself calls
        // SetProgramStarter would otherwise deadlock on the non-recursive mutex.
        std::lock_guard<std::mutex> guard(starter_mutex);
        current = starter;
    }
    if (current) return current(program, args, error);
    return StartDetached(program, args, error);
}

bool RunProgram(const std::string& program, const std::vector<std::string>& args,
                std::string& error) {
    QProcess process;
    Prepare(process, program, args);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    // -1 switches off the default timeout of 30 seconds, so the calling thread stays blocked
    // however long the program runs. A crash also lands in this branch, through exitStatus.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1) ||
        process.exitStatus() != QProcess::NormalExit) {
        error = process.errorString().toStdString();
        return false;
    }
    if (process.exitCode() != 0) {
        error = "exit status " + std::to_string(process.exitCode());
        return false;
    }
    return true;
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

bool OpenWebAddress(const std::string& url, std::string& error) {
#ifdef _WIN32
    return RunProgram("rundll32", {"url.dll,FileProtocolHandler", url}, error);
#else
    return RunProgram("xdg-open", {url}, error);
#endif
}

}  // namespace vantrel

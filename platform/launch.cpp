// Program starts through QProcess with an argument list: watched without waiting, or waited for.
#include "launch.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTimer>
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

std::string StartError(const QProcess& process, const std::string& program) {
    std::string error = process.errorString().toStdString();
    if (error.empty() || error == "Unknown error") error = "cannot start " + program;
    return error;
}

#ifdef _WIN32
// The file explorer ends with status 1 also when it has opened the folder: its end says nothing.
bool StartWatched(const std::string& program, const std::vector<std::string>& args,
                  std::string& error, const StartFailure&) {
    QProcess process;
    Prepare(process, program, args);
    if (process.startDetached()) return true;
    error = StartError(process, program);
    return false;
}
#else
// An opener that finds no program for its argument says so only by its exit status, so the
// process is kept until it ends. It is never deleted while it runs: that would kill it.
bool StartWatched(const std::string& program, const std::vector<std::string>& args,
                  std::string& error, const StartFailure& failed) {
    auto* process = new QProcess;
    Prepare(*process, program, args);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(-1)) {
        error = StartError(*process, program);
        delete process;
        return false;
    }
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (!failed || (status == QProcess::NormalExit && code == 0)) return;
                         const std::string error = status == QProcess::NormalExit
                                                       ? "exit status " + std::to_string(code)
                                                       : process->errorString().toStdString();
                         // Told from the event loop, not from inside the process's signal, so
                         // the one told may run a modal box.
                         QTimer::singleShot(0, QCoreApplication::instance(),
                                            [failed, error] { failed(error); });
                     });
    return true;
}
#endif

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  std::string& error, StartFailure failed) {
    ProgramStarter current;
    {
        std::lock_guard<std::mutex> guard(starter_mutex);
        current = starter;
    }
    if (current) return current(program, args, error);
    return StartWatched(program, args, error, failed);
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

bool OpenFolder(const std::string& folder, std::string& error, StartFailure failed) {
    return StartProgram(FileManagerProgram(), {folder}, error, std::move(failed));
}

bool OpenWebAddress(const std::string& url, std::string& error) {
#ifdef _WIN32
    return RunProgram("rundll32", {"url.dll,FileProtocolHandler", url}, error);
#else
    return RunProgram("xdg-open", {url}, error);
#endif
}

}  // namespace vantrel

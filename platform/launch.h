// Starting other programs: always by program name and an argument list, never through a shell,
// so no text that reaches an argument can change what runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantrel {

// Told the error's text when a program that started ends in failure.
using StartFailure = std::function<void(const std::string& error)>;

// Starts the program without waiting for it. Returns false with the error's text when it could
// not be started. Once started, it is watched: should it end with a non-zero exit status or not
// normally (an opener that found no program for its argument), `failed` is told later, on the
// calling thread's event loop. A program still running when the station ends keeps running.
bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  std::string& error, StartFailure failed = {});

// Starts the program and waits until it has ended. Returns false with the error's text when it
// could not be started, did not end normally, or ended with a non-zero exit status.
bool RunProgram(const std::string& program, const std::vector<std::string>& args,
                std::string& error);

// Replaceable for tests: what StartProgram runs (it then reports no later failure). An empty
// function restores the real start.
using ProgramStarter = std::function<bool(
    const std::string& program, const std::vector<std::string>& args, std::string& error)>;
void SetProgramStarter(ProgramStarter starter);

// The system's file manager: "explorer" on Windows, "xdg-open" elsewhere.
const char* FileManagerProgram();
// The file manager on one folder, given as its single argument, started as StartProgram starts.
bool OpenFolder(const std::string& folder, std::string& error, StartFailure failed = {});

// The system's URL handler on one address, waiting until it has ended: "rundll32
// url.dll,FileProtocolHandler <address>" on Windows, "xdg-open <address>" elsewhere. The address
// is one argument of its own. False with the error's text as RunProgram gives it.
bool OpenWebAddress(const std::string& url, std::string& error);

}  // namespace vantrel

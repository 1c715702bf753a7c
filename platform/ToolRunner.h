#pragma once
// Runs a command-line tool to its end or to its time limit: started directly with an
// argument vector (no command interpreter, so no argument is ever re-read as shell
// syntax), its exit status and everything it wrote collected. A tool still running at
// its time limit is ended, with every process it started.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

enum class ToolEnding {
    Exited,      // the tool ran and ended by itself (or by a signal of its own)
    NotStarted,  // the tool could not be started: missing, not executable, not a program
    TimedOut,    // the tool was still running at its time limit and was ended
};

struct ToolRun {
    ToolEnding ending = ToolEnding::Exited;
    // The tool's exit status; 128 + the signal number when a signal ended it (SIGKILL
    // after a time-out); 127 when the tool could not be started at all.
    int exitStatus = 0;
    // Standard output and standard error together, in the order the tool wrote them
    // (when it could not be started: the reason).
    std::string output;
};

// Starts tool with arguments (argv[0] is the tool's path) and waits for it to end, at
// most timeLimit. The tool's standard input is empty.
ToolRun RunTool(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                std::chrono::milliseconds timeLimit);

// The osascript tool: /usr/bin/osascript on macOS; elsewhere the stand-in host's,
// built beside the program's executable. Supplied by the build's host backend.
std::filesystem::path ScriptToolPath();

}  // namespace platform

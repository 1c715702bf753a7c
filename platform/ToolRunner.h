#pragma once
// Runs a command-line tool to its end: started directly with an argument vector (no
// command interpreter, so no argument is ever re-read as shell syntax), waited for
// without a time limit, its exit status and everything it wrote collected.
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct ToolRun {
    // The tool's exit status; 128 + the signal number when a signal ended it; 127
    // when the tool could not be started at all.
    int exitStatus = 0;
    // Standard output and standard error together, in the order the tool wrote them
    // (when it could not be started: the reason).
    std::string output;
};

// Starts tool with arguments (argv[0] is the tool's path) and waits for it to end.
// The tool's standard input is empty.
ToolRun RunTool(const std::filesystem::path& tool, const std::vector<std::string>& arguments);

// The osascript tool: /usr/bin/osascript on macOS; elsewhere the stand-in host's,
// built beside the program's executable. Supplied by the build's host backend.
std::filesystem::path ScriptToolPath();

}  // namespace platform

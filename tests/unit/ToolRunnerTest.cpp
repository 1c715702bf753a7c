#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/ToolRunner.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Ample for any of these tools to start and end on a busy machine.
constexpr std::chrono::milliseconds kAmple = 20s;

platform::ToolRun Shell(const std::string& script, std::chrono::milliseconds limit = kAmple) {
    return platform::RunTool("/bin/sh", {"-c", script}, limit);
}

// Whether a process of that id is gone (or only waits for its parent to collect it).
bool Gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t state = line.rfind(')') + 2;
    return state < line.size() && (line[state] == 'Z' || line[state] == 'X');
}

TEST(ToolRunner, ArgumentsReachTheToolVerbatim) {
    // Each of these means something to a shell; started directly, none does.
    const std::vector<std::string> arguments = {"%s|", "a b", "$(echo no)", "`x`", ";",  "'\"",
                                                "*",   "",    "\\n",        "\n",  "> f"};
    const platform::ToolRun run = platform::RunTool("/usr/bin/printf", arguments, kAmple);
    EXPECT_EQ(run.ending, platform::ToolEnding::Exited);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, "a b|$(echo no)|`x`|;|'\"|*||\\n|\n|> f|");
}

TEST(ToolRunner, StatusAndOutput) {
    struct Case {
        const char* name;
        std::string script;
        int status;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"success", "printf 'true\\n'", 0, "true\n"},
        {"failure keeps its output", "printf 'true'; exit 1", 1, "true"},
        {"standard error too, in order", "printf a; printf b >&2; printf c", 0, "abc"},
        {"other status", "exit 42", 42, ""},
        {"ended by a signal", "kill -9 $$", 128 + 9, ""},
        {"input is empty", "cat; printf done", 0, "done"},
        {"closes its output, then ends", "exec >&- 2>&-; sleep 0.2; exit 3", 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ToolRun run = Shell(c.script);
        EXPECT_EQ(run.ending, platform::ToolEnding::Exited);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.output, c.output);
    }
}

TEST(ToolRunner, ReadsOutputBeyondAPipeFull) {
    const platform::ToolRun run = Shell("head -c 1000000 /dev/zero; printf end >&2");
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_EQ(run.output.size(), 1000003u);
    EXPECT_EQ(run.output.substr(1000000), "end");
}

// The program ignores SIGPIPE for itself; a tool must not inherit that, or a pipeline of
// it would run on writing into a pipe that was closed.
TEST(ToolRunner, AToolGetsTheDefaultHandlingOfABrokenPipe) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &before), 0);
    // yes ends when head has gone: by SIGPIPE (status 141), or ignoring it with status 1.
    const platform::ToolRun run = Shell("(yes; echo \" $?\" >&2) | head -c 1");
    sigaction(SIGPIPE, &before, nullptr);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, "y 141\n");
}

TEST(ToolRunner, ToolThatCannotStart) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sorvane-tools-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "not-executable") << "#!/bin/sh\nexit 0\n";
    std::ofstream(folder / "not-a-program") << "\x7F"
                                               "ELF but nothing more";
    ::chmod((folder / "not-a-program").c_str(), 0755);
    for (const std::filesystem::path& tool :
         {folder / "missing", folder / "not-executable", folder / "not-a-program", folder}) {
        SCOPED_TRACE(tool.string());
        const platform::ToolRun run = platform::RunTool(tool, {"-e", "x"}, kAmple);
        EXPECT_EQ(run.ending, platform::ToolEnding::NotStarted);
        EXPECT_EQ(run.exitStatus, 127);
        EXPECT_NE(run.output.find(tool.string() + ": "), std::string::npos) << run.output;
    }
    std::filesystem::remove_all(folder);
}

// A tool that does not end by its time limit is ended there, with everything it
// started, and what it wrote so far is kept.
TEST(ToolRunner, TimeLimitEndsTheToolAndWhatItStarted) {
    const Clock::time_point start = Clock::now();
    const platform::ToolRun run = Shell("sleep 60 & echo $!; printf started; wait", 300ms);
    const auto took = Clock::now() - start;
    EXPECT_EQ(run.ending, platform::ToolEnding::TimedOut);
    EXPECT_EQ(run.exitStatus, 128 + SIGKILL);
    ASSERT_NE(run.output.find("started"), std::string::npos) << run.output;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 30s) << "waited for the tool rather than for its limit";
    const pid_t child = std::stoi(run.output);
    for (int i = 0; i < 100 && !Gone(child); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(Gone(child)) << "the process the tool started lives on";
}

// The tool's own end decides, not the end of its output: something it left running
// may hold the output open for long.
TEST(ToolRunner, ATaskTheToolLeftBehindIsNotWaitedFor) {
    const Clock::time_point start = Clock::now();
    const platform::ToolRun run = Shell("sleep 60 & echo $!; printf done", 30s);
    const auto took = Clock::now() - start;
    EXPECT_EQ(run.ending, platform::ToolEnding::Exited);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.output.find("done"), std::string::npos) << run.output;
    EXPECT_LT(took, 25s);
    ::kill(std::stoi(run.output), SIGKILL);  // the sleep the test's tool started
}

}  // namespace

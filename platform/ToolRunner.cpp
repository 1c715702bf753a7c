#include "platform/ToolRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Closes the descriptors it holds when it goes, whatever path leaves the function.
struct Pipe {
    int fds[2] = {-1, -1};
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    void Close(int i) {
        if (fds[i] >= 0) ::close(fds[i]);
        fds[i] = -1;
    }
};

ToolRun NotStarted(const std::filesystem::path& tool, int error) {
    return {ToolEnding::NotStarted, 127, tool.string() + ": " + std::strerror(error)};
}

int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 0;
}

// Appends what one read gives; false at the end of the output (or a read error).
bool ReadSome(int fd, std::string& output) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<size_t>(got));
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        return false;
    }
}

// Starts the tool in a process group of its own, so that ending it at its time limit
// ends whatever it started too. Its standard output and error go into outputFd.
int Spawn(const std::string& program, const std::vector<std::string>& arguments, int outputFd,
          pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The program ignores SIGPIPE for itself; a tool gets the default handling, which
    // an ignored signal would otherwise pass on to it through exec.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

}  // namespace

ToolRun RunTool(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                std::chrono::milliseconds timeLimit) {
    const Clock::time_point deadline = Clock::now() + timeLimit;
    Pipe pipe;
    if (::pipe(pipe.fds) != 0) return NotStarted(tool, errno);
    // Only the copies made for the tool's output may reach it.
    for (int fd : pipe.fds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);

    const std::string program = tool.string();
    pid_t pid = 0;
    if (const int spawned = Spawn(program, arguments, pipe.fds[1], pid); spawned != 0)
        return NotStarted(tool, spawned);
    pipe.Close(1);

    // Reads while the output is open and waits while the tool runs. The output can
    // stay open after the tool has ended (something it started holds it): the tool's
    // own end decides, so the waits are short enough to notice it.
    ToolRun run;
    bool outputOpen = true;
    int waitStatus = 0;
    useconds_t pause = 100;  // between looks at a tool whose output has closed
    for (;;) {
        const pid_t ended = ::waitpid(pid, &waitStatus, WNOHANG);
        if (ended == pid) break;
        if (ended < 0 && errno != EINTR)
            return {ToolEnding::Exited, 127, run.output + program + ": " + std::strerror(errno)};
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
            }
            run.ending = ToolEnding::TimedOut;
            run.exitStatus = 128 + SIGKILL;
            return run;
        }
        const int slice = static_cast<int>(std::min<long long>(left, 50));
        if (outputOpen) {
            pollfd watched = {pipe.fds[0], POLLIN, 0};
            if (::poll(&watched, 1, slice) > 0) outputOpen = ReadSome(pipe.fds[0], run.output);
        } else {
            // The tool is usually ending this very moment: look again soon, then less often.
            ::usleep(std::min<useconds_t>(pause, static_cast<useconds_t>(slice) * 1000));
            pause = std::min<useconds_t>(pause * 2, 5000);
        }
    }
    // Whatever the tool wrote before it ended is in the pipe now; what anything it
    // started writes later is not waited for.
    if (outputOpen) {
        ::fcntl(pipe.fds[0], F_SETFL, O_NONBLOCK);
        while (ReadSome(pipe.fds[0], run.output)) {
        }
    }
    run.exitStatus = StatusOf(waitStatus);
    return run;
}

}  // namespace platform

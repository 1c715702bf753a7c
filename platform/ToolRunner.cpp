#include "platform/ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {
namespace {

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
    return {127, tool.string() + ": " + std::strerror(error)};
}

}  // namespace

ToolRun RunTool(const std::filesystem::path& tool, const std::vector<std::string>& arguments) {
    Pipe pipe;
    if (::pipe(pipe.fds) != 0) return NotStarted(tool, errno);
    // Only the copies made for the tool's output may reach it.
    for (int fd : pipe.fds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe.fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe.fds[1], STDERR_FILENO);

    std::string program = tool.string();
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return NotStarted(tool, spawned);
    pipe.Close(1);

    ToolRun run;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(pipe.fds[0], buffer, sizeof buffer);
        if (got > 0) {
            run.output.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return {127, run.output + program + ": " + std::strerror(errno)};
    }
    if (WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.exitStatus = 128 + WTERMSIG(status);
    }
    return run;
}

}  // namespace platform

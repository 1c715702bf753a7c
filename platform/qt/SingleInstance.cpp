// The single-instance claim on POSIX systems: a lock file held with flock(2) and a Unix
// socket beside it that the holder listens on, watched from Qt's event loop.
//
// The lock is the kernel's: it goes with the process however the process ends, so a
// crash leaves no lock that could block the next start (the lock file itself stays; its
// presence means nothing). The socket only carries the request to come to the front.
// It is plain POSIX rather than QLocalServer so that the program does not load Qt
// Network and the libraries behind it at every start.
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kLockName = "Instance.lock";
constexpr const char* kSocketName = "Instance.socket";
// What the running instance answers once its window is in front.
constexpr char kShown[] = "shown\n";
// How long a later start pauses before it looks again at an instance that is starting
// or ending.
constexpr auto kRetryPause = 25ms;

std::string Reason(const char* what, const fs::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// FNV-1a: a stable name for a folder, the same in every build of the program.
uint64_t Hash(const std::string& text) {
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (const unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ULL;
    return hash;
}

// The socket beside the lock, or, when that path is too long for a socket address, a
// name of its own for the folder in the user's runtime folder.
fs::path SocketPath(const fs::path& folder) {
    const fs::path beside = folder / kSocketName;
    if (beside.native().size() < sizeof(sockaddr_un::sun_path)) return beside;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path base =
        runtime && runtime[0] == '/' ? fs::path(runtime) : fs::temp_directory_path();
    char name[48];
    std::snprintf(name, sizeof name, "Sorvane-%u-%016llx.socket", static_cast<unsigned>(getuid()),
                  static_cast<unsigned long long>(Hash(folder.native())));
    return base / name;
}

bool Address(const fs::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof address.sun_path) return false;
    text.copy(address.sun_path, text.size());
    return true;
}

int Milliseconds(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

enum class Asked { Shown, Gone, NoAnswer };

// Asks the instance listening at path to come to the front and waits for its answer
// until deadline. Gone: nobody listens, or the instance closed the connection without
// showing a window (it is starting or ending).
Asked AskToFront(const fs::path& path, Clock::time_point deadline) {
    sockaddr_un address;
    if (!Address(path, address)) return Asked::Gone;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Asked::Gone;
    Asked result = Asked::Gone;
    // A full queue (EAGAIN) counts as not listening yet: looked at again after a pause.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        pollfd wait{fd, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&wait, 1, Milliseconds(deadline));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            result = Asked::NoAnswer;
        } else {
            char answer[sizeof kShown] = {};
            const ssize_t n = ::recv(fd, answer, sizeof answer - 1, 0);
            const bool shown = n == ssize_t(sizeof kShown - 1) && std::strcmp(answer, kShown) == 0;
            result = shown ? Asked::Shown : Asked::Gone;
        }
    }
    ::close(fd);
    return result;
}

class PosixSingleInstance : public SingleInstance {
  public:
    ~PosixSingleInstance() override {
        notifier_.reset();
        if (listenFd_ >= 0) {
            ::close(listenFd_);
            ::unlink(socketPath_.c_str());
        }
        // Closing the lock file releases the lock; the file stays for the next start.
        if (lockFd_ >= 0) ::close(lockFd_);
    }

    Start Claim(const fs::path& folder, BringToFront bringToFront,
                std::chrono::milliseconds limit) override {
        const Clock::time_point deadline = Clock::now() + limit;
        if (!OpenLock(folder / kLockName)) return Start::Unguarded;
        socketPath_ = SocketPath(folder);
        while (true) {
            if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
                Listen(std::move(bringToFront));
                return Start::First;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                problem_ = Reason("cannot lock", folder / kLockName, errno);
                return Start::Unguarded;
            }
            switch (AskToFront(socketPath_, deadline)) {
                case Asked::Shown:
                    return Start::HandedOver;
                case Asked::NoAnswer:
                    return NoAnswer(limit);
                case Asked::Gone:
                    break;
            }
            if (Clock::now() + kRetryPause >= deadline) return NoAnswer(limit);
            std::this_thread::sleep_for(kRetryPause);
        }
    }

    std::string Problem() const override { return problem_; }

  private:
    // Opened without blocking and checked to be a plain file: a FIFO or a device at the
    // path must neither hang the start nor be taken for the lock.
    bool OpenLock(const fs::path& path) {
        lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        if (lockFd_ < 0) {
            problem_ = Reason("cannot open", path, errno);
            return false;
        }
        struct stat info;
        if (::fstat(lockFd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            problem_ = "not a regular file: " + path.string();
            ::close(lockFd_);
            lockFd_ = -1;
            return false;
        }
        return true;
    }

    Start NoAnswer(std::chrono::milliseconds limit) {
        problem_ =
            "the running instance did not answer within " + std::to_string(limit.count()) + " ms";
        return Start::NoAnswer;
    }

    // Holding the lock, this process owns the socket path: whatever is there was left by
    // an instance that ended without removing it.
    void Listen(BringToFront bringToFront) {
        bringToFront_ = std::move(bringToFront);
        sockaddr_un address;
        if (!Address(socketPath_, address)) {
            problem_ = "socket path too long: " + socketPath_.string();
            return;
        }
        ::unlink(socketPath_.c_str());
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listenFd_ < 0 ||
            ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listenFd_, 8) != 0) {
            problem_ = Reason("cannot listen at", socketPath_, errno);
            if (listenFd_ >= 0) ::close(listenFd_);
            listenFd_ = -1;
            return;
        }
        notifier_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Answer(); });
    }

    // Each waiting start gets "shown" once the window is in front, or a closed
    // connection when there is no window to show. The answer fits any socket buffer, so
    // the send never waits for the asking process.
    void Answer() {
        while (true) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            if (bringToFront_ && bringToFront_()) {
                ::send(fd, kShown, sizeof kShown - 1, MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }

    int lockFd_ = -1;
    int listenFd_ = -1;
    fs::path socketPath_;
    BringToFront bringToFront_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::string problem_;
};

}  // namespace

std::unique_ptr<SingleInstance> NewSingleInstance() {
    return std::make_unique<PosixSingleInstance>();
}

}  // namespace platform

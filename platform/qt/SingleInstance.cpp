// The single-instance claim on POSIX systems: lock files held with flock(2) and a Unix
// socket that the holder listens on, watched from Qt's event loop.
//
// The locks are the kernel's: they go with the process however it ends, so a crash
// leaves no lock that could block the next start (the lock files themselves stay; their
// presence means nothing). A claim has three locks, the claimed folder itself, a lock
// file in it and one in the user's runtime folder, and a start takes every one of them
// it can open. Starts that share the folder always meet at the folder itself, whatever
// stands at its lock file's path (a folder or a link in its place, another user's file)
// and whatever runtime folder each has (two login sessions); the lock files hold where
// the folder cannot serve as a lock (a link to it, another user's folder).
//
// The holder listens at every place a later start asks, beside the text and in the
// runtime folder, so that a start that finds the claim busy reaches it even when one of
// them is gone (a cache cleaner removes the folder, socket and all, under a running
// instance). Without a runtime folder nothing of the claim would be left then: the
// holder makes the folder again at once, with its claim in it.
//
// The socket only carries the request to come to the front. It is plain POSIX rather
// than QLocalServer so that the program does not load Qt Network and the libraries
// behind it at every start.
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Files.h"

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
// How often the holder tries again for its folder made again while another start holds
// one of its locks (a start of the same session lets go as soon as it finds the claim).
constexpr auto kClaimAgainPause = 100ms;

std::string Reason(const char* what, const fs::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

void Append(std::string& reasons, const std::string& reason) {
    if (!reasons.empty()) reasons += "; ";
    reasons += reason;
}

// FNV-1a: a stable name for a folder, the same in every build of the program.
uint64_t Hash(const std::string& text) {
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (const unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ULL;
    return hash;
}

// The user's runtime folder when it can hold files that no one else can tamper with:
// an absolute path to a folder of this user's that no one else may enter. nullopt
// otherwise, with why.
std::optional<fs::path> RuntimeFolder(std::string& why) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') {
        why = "no runtime folder: XDG_RUNTIME_DIR is not an absolute path";
        return std::nullopt;
    }
    struct stat info;
    if (::stat(runtime, &info) != 0) {
        why = Reason("no runtime folder:", runtime, errno);
        return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 07777) != 0700) {
        why = std::string("the runtime folder is not a folder of this user's alone (0700): ") +
              runtime;
        return std::nullopt;
    }
    return fs::path(runtime);
}

// The folder's file with extension among the other folders' in the runtime folder. Named
// from the folder's real path, so that every spelling of it (through a link, with "..")
// gives the same name.
fs::path InRuntime(const fs::path& runtime, const fs::path& folder, const char* extension) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(folder, error);
    if (error) real = folder.lexically_normal();
    char name[64];
    std::snprintf(name, sizeof name, "Sorvane-%u-%016llx%s", static_cast<unsigned>(::geteuid()),
                  static_cast<unsigned long long>(Hash(real.native())), extension);
    return runtime / name;
}

bool Address(const fs::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof address.sun_path) return false;
    text.copy(address.sun_path, text.size());
    return true;
}

// The folder itself as a lock: flock(2) takes a folder's descriptor as well as a
// file's. Only this user's folder serves, and only the folder, not a link to one; it is
// made the user's alone. -1 when it cannot serve, with why.
int OpenFolderLock(const fs::path& folder, std::string& why) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = Reason("cannot open", folder, errno);
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        why = "not a folder of this user's: " + folder.string();
        ::close(fd);
        return -1;
    }
    // A folder an earlier version made 0755 could be opened by another user, who could
    // hold its lock at will and keep every start waiting. Through the descriptor, so
    // that it is this folder and not whatever stands at the path by now.
    platform::MakeUsersAlone(fd);
    return fd;
}

// The lock file at path, created when missing. Only a regular file of this user's
// serves: a link is not followed (a dangling one would create its target elsewhere), a
// FIFO or a device is neither opened to be looked at nor waited on, and another user's
// file could be held by that user at will. -1 when it cannot serve, with why.
int OpenLockFile(const fs::path& path, std::string& why) {
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        why = "not a regular file: " + path.string();
        return -1;
    }
    // Checked again on the open file: the path may have changed in between.
    const int fd = ::open(path.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = Reason("cannot open", path, errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        why = "not a regular file of this user's: " + path.string();
        ::close(fd);
        return -1;
    }
    return fd;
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

struct Lock {
    int fd;
    fs::path path;
};
enum class Locked { All, Busy, Dropped };

// Takes every lock, in the same order in every start. One that another start holds
// gives back those taken so far: two starts that could each open only some of the
// files must not each keep a part. A lock the system refuses outright is dropped,
// with its reason added to unusable.
Locked LockAll(std::vector<Lock>& locks, std::string& unusable) {
    for (size_t i = 0; i < locks.size(); ++i) {
        if (::flock(locks[i].fd, LOCK_EX | LOCK_NB) == 0) continue;
        const int error = errno;
        for (size_t j = 0; j < i; ++j) ::flock(locks[j].fd, LOCK_UN);
        if (error == EWOULDBLOCK || error == EINTR) return Locked::Busy;
        Append(unusable, Reason("cannot lock", locks[i].path, error));
        ::close(locks[i].fd);
        locks.erase(locks.begin() + static_cast<std::ptrdiff_t>(i));
        return Locked::Dropped;
    }
    return Locked::All;
}

class PosixSingleInstance : public SingleInstance {
  public:
    PosixSingleInstance() {
        claimAgain_.setInterval(kClaimAgainPause);
        QObject::connect(&claimAgain_, &QTimer::timeout, [this] { ClaimFolderAgain(); });
    }

    ~PosixSingleInstance() override {
        watcher_.reset();
        for (Listener& listener : listeners_) Close(listener);
        // Closing a lock file releases its lock; the file stays for the next start.
        for (const Lock& lock : locks_) ::close(lock.fd);
    }

    Start Claim(const fs::path& folder, BringToFront bringToFront,
                std::chrono::milliseconds limit) override {
        const Clock::time_point deadline = Clock::now() + limit;
        folder_ = folder;
        std::string unusable = OpenPlaces(folder);
        while (true) {
            if (locks_.empty()) {
                problem_ = unusable;
                return Start::Unguarded;
            }
            switch (LockAll(locks_, unusable)) {
                case Locked::All:
                    Listen(std::move(bringToFront));
                    WatchFolder();
                    return Start::First;
                case Locked::Dropped:
                    continue;
                case Locked::Busy:
                    break;
            }
            switch (AskEverySocket(deadline)) {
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
    struct Listener {
        int fd;
        fs::path path;
        dev_t device;
        ino_t inode;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    // Opens the locks and lists the socket's places, the folder's first; returns why a
    // lock cannot be had.
    std::string OpenPlaces(const fs::path& folder) {
        std::string unusable, why;
        if (const int fd = OpenFolderLock(folder, why); fd >= 0) {
            locks_.push_back({fd, folder});
        } else {
            Append(unusable, why);
        }
        std::vector<fs::path> lockPaths{folder / kLockName};
        const fs::path beside = folder / kSocketName;
        sockaddr_un address;
        if (Address(beside, address)) socketPaths_.push_back(beside);
        if (const std::optional<fs::path> runtime = RuntimeFolder(why)) {
            lockPaths.push_back(InRuntime(*runtime, folder, ".lock"));
            const fs::path socket = InRuntime(*runtime, folder, ".socket");
            if (Address(socket, address)) socketPaths_.push_back(socket);
        } else {
            Append(unusable, why);
        }
        for (const fs::path& path : lockPaths) {
            const int fd = OpenLockFile(path, why);
            if (fd >= 0) {
                locks_.push_back({fd, path});
            } else {
                Append(unusable, why);
            }
        }
        return unusable;
    }

    // The holder listens at every place it could; a socket left by an earlier holder at
    // a place this one could not take has no one behind it and counts as Gone.
    Asked AskEverySocket(Clock::time_point deadline) const {
        for (const fs::path& path : socketPaths_) {
            const Asked asked = AskToFront(path, deadline);
            if (asked != Asked::Gone) return asked;
        }
        return Asked::Gone;
    }

    Start NoAnswer(std::chrono::milliseconds limit) {
        problem_ =
            "the running instance did not answer within " + std::to_string(limit.count()) + " ms";
        return Start::NoAnswer;
    }

    // Holding the locks, this process owns the socket paths: whatever is there was left
    // by an instance that ended without removing it. One place that cannot listen is
    // enough for no problem: a later start asks at each.
    void Listen(BringToFront bringToFront) {
        bringToFront_ = std::move(bringToFront);
        std::string failures;
        for (const fs::path& path : socketPaths_) {
            if (!ListenAt(path)) Append(failures, Reason("cannot listen at", path, errno));
        }
        if (listeners_.empty()) problem_ = failures.empty() ? "no place for the socket" : failures;
    }

    // Notes the folder as claimed and watches for its removal.
    void WatchFolder() {
        struct stat info;
        if (::stat(folder_.c_str(), &info) != 0) return;
        folderDevice_ = info.st_dev;
        folderInode_ = info.st_ino;
        if (!watcher_) {
            watcher_ = std::make_unique<QFileSystemWatcher>();
            QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged,
                             [this] { ClaimAgainIfRemoved(); });
        }
        // The folder's parent tells of its removal at once; the folder itself only once
        // the last descriptor of it is closed, and this instance holds one as its lock.
        // Watched anew each time: a watch on a folder removed and made again under the
        // same path still watches the removed one.
        if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
        watcher_->addPaths({QString::fromStdString(folder_.string()),
                            QString::fromStdString(folder_.parent_path().string())});
    }

    // The folder removed, or removed and made again: the locks and the socket in it are
    // gone with it, and a later start would find nothing of the claim there.
    void ClaimAgainIfRemoved() {
        struct stat info;
        if (::stat(folder_.c_str(), &info) == 0 && info.st_dev == folderDevice_ &&
            info.st_ino == folderInode_)
            return;
        LetGoOfFolder();
        ClaimFolderAgain();
    }

    // What this instance held in the removed folder: no start reaches it there any more.
    // The claim in the runtime folder stays.
    void LetGoOfFolder() {
        const fs::path lockFile = folder_ / kLockName;
        const auto inFolder = [&](const Lock& lock) {
            return lock.path == folder_ || lock.path == lockFile;
        };
        for (const Lock& lock : locks_)
            if (inFolder(lock)) ::close(lock.fd);
        std::erase_if(locks_, inFolder);
        const fs::path beside = folder_ / kSocketName;
        for (Listener& listener : listeners_)
            if (listener.path == beside) Close(listener);
        std::erase_if(listeners_,
                      [&](const Listener& listener) { return listener.path == beside; });
    }

    // Makes the folder again and takes its locks. While another start holds one of them
    // this tries again: that start lets go once it finds the claim, and the holder must
    // end up with the folder's locks, or a start of another session (which does not meet
    // it in the runtime folder) would find them free.
    void ClaimFolderAgain() {
        platform::CreatePrivateFolder(folder_);
        const std::optional<std::vector<Lock>> taken = TakeFolderLocks();
        if (!taken) {
            claimAgain_.start();
            return;
        }
        claimAgain_.stop();
        locks_.insert(locks_.end(), taken->begin(), taken->end());
        // The socket beside the text is the holder's to replace only.
        sockaddr_un address;
        if (!taken->empty() && Address(folder_ / kSocketName, address))
            ListenAt(folder_ / kSocketName);
        WatchFolder();
    }

    // The folder's locks that can serve, all taken; nullopt, with none kept, while
    // another start holds one of them.
    std::optional<std::vector<Lock>> TakeFolderLocks() const {
        std::string why;
        std::vector<Lock> locks = {{OpenFolderLock(folder_, why), folder_},
                                   {OpenLockFile(folder_ / kLockName, why), folder_ / kLockName}};
        std::erase_if(locks, [](const Lock& lock) { return lock.fd < 0; });
        Locked locked;
        do {
            locked = LockAll(locks, why);
        } while (locked == Locked::Dropped);
        if (locked == Locked::All) return locks;
        for (const Lock& lock : locks) ::close(lock.fd);
        return std::nullopt;
    }

    // False with errno when nothing can listen at path.
    bool ListenAt(const fs::path& path) {
        sockaddr_un address;
        Address(path, address);
        ::unlink(path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        struct stat info;
        if (fd < 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 8) != 0 || ::lstat(path.c_str(), &info) != 0) {
            const int error = errno;
            if (fd >= 0) ::close(fd);
            errno = error;
            return false;
        }
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, fd] { Answer(fd); });
        listeners_.push_back({fd, path, info.st_dev, info.st_ino, std::move(notifier)});
        return true;
    }

    // Only its own socket is removed: another instance may have made one at the path
    // since (the folder removed and made again, with no runtime folder to meet in).
    static void Close(Listener& listener) {
        listener.notifier.reset();
        ::close(listener.fd);
        struct stat info;
        if (::lstat(listener.path.c_str(), &info) == 0 && info.st_dev == listener.device &&
            info.st_ino == listener.inode)
            ::unlink(listener.path.c_str());
    }

    // Each waiting start gets "shown" once the window is in front, or a closed
    // connection when there is no window to show. The answer fits any socket buffer, so
    // the send never waits for the asking process.
    void Answer(int listenFd) {
        while (true) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            if (bringToFront_ && bringToFront_()) {
                ::send(fd, kShown, sizeof kShown - 1, MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }

    std::vector<Lock> locks_;
    std::vector<fs::path> socketPaths_;
    std::vector<Listener> listeners_;
    BringToFront bringToFront_;
    fs::path folder_;
    // The folder as it was claimed, to tell when it has been removed.
    dev_t folderDevice_ = 0;
    ino_t folderInode_ = 0;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    // Runs while the folder made again is held by another start.
    QTimer claimAgain_;
    std::string problem_;
};

}  // namespace

std::unique_ptr<SingleInstance> NewSingleInstance() {
    return std::make_unique<PosixSingleInstance>();
}

}  // namespace platform

// Termination signals through a self-pipe watched by a QSocketNotifier, the session
// manager's request to save through QGuiApplication::commitDataRequest and its message
// that the session is over through the Quit event it becomes, an exit from inside
// through an atexit handler.
#include "platform/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScopedValueRollback>
#include <QSessionManager>
#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace platform {
namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

// The self-pipe: made once and never closed, so that a handler still running on another
// thread while a watch ends can never write into a descriptor the process has reused
// for something else. Both ends are non-blocking: a full pipe already holds a wake-up.
std::atomic<int> gPipeRead{-1};
std::atomic<int> gPipeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads it");

// Runs inside the signal: nothing but write(), which is async-signal-safe.
void OnTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    const ssize_t ignored = write(gPipeWrite.load(std::memory_order_relaxed), &byte, 1);
    (void)ignored;
    errno = saved;
}

// The pipe's read end; -1 when it cannot be made (the reason said on stderr).
int SignalPipe() {
    if (gPipeRead.load() >= 0) return gPipeRead.load();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "Sorvane: a termination signal will end the program at once: %s\n",
                     std::strerror(errno));
        return -1;
    }
    gPipeWrite.store(ends[1]);
    gPipeRead.store(ends[0]);
    return ends[0];
}

void DrainSignalPipe(int fd) {
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
}

class QtSessionEnd;
std::atomic<QtSessionEnd*> gWatch{nullptr};

// Qt turns the session manager's message that the session is over ("die", handled
// from its socket notifier) into a Quit event sent to the application object as an
// application termination (seen in Qt 6.4.2), whose own handling closes
// the windows that let it and ends the event loop with 0: a window that refuses (its
// text cannot be kept) or that is closing already (its message box shows) is passed
// over, and the program ends without it. The event is taken here instead. QApplication's
// quit() sends the same event.
class QuitEventFilter final : public QObject {
  public:
    explicit QuitEventFilter(std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {
        qApp->installEventFilter(this);
    }

  private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != qApp || event->type() != QEvent::Quit) return false;
        onQuit_();
        return true;
    }

    const std::function<void()> onQuit_;
};

class QtSessionEnd final : public SessionEnd {
  public:
    explicit QtSessionEnd(SessionEndHandlers handlers) : handlers_(std::move(handlers)) {
        WatchSignals();
        QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &context_,
                         [this](QSessionManager& manager) {
                             // Not kept: tell the session manager, whose session would
                             // otherwise end over the text the program could not keep.
                             if (!Save()) manager.cancel();
                         });
        // exit() runs the atexit handlers and the destructors of statics in the reverse
        // order of their making: registered once the application object exists, the
        // handler runs before anything made up to now is destroyed.
        static const bool registered = std::atexit(AtExit) == 0;
        if (!registered) std::fprintf(stderr, "Sorvane: atexit failed\n");
        gWatch.store(this);
    }

    ~QtSessionEnd() override {
        gWatch.store(nullptr);
        for (size_t i = 0; i < kSignals.size(); ++i) {
            if (handled_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
        }
    }

    bool SignalWaiting() const override {
        int waiting = 0;
        const int fd = gPipeRead.load();
        return fd >= 0 && ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
    }

  private:
    void WatchSignals() {
        const int fd = SignalPipe();
        if (fd < 0) return;
        // Signals that came while no watch lived were meant for a program that has
        // since been told to end in another way.
        DrainSignalPipe(fd);
        notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, &context_, [this, fd] {
            DrainSignalPipe(fd);
            Request();
        });
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls (a file being written) go on by themselves.
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < kSignals.size(); ++i) {
            struct sigaction current {};
            sigaction(kSignals[i], nullptr, &current);
            // A signal ignored when the program started (nohup, a shell's background
            // job) stays ignored: whoever started it asked for that.
            if (current.sa_handler == SIG_IGN) continue;
            handled_[i] = sigaction(kSignals[i], &action, &previous_[i]) == 0;
        }
    }

    // True when everything has been kept; the program stays open.
    bool Save() {
        if (ending_) return true;
        if (handling_) return false;
        const QScopedValueRollback<bool> handling(handling_, true);
        return !handlers_.SaveRequested || handlers_.SaveRequested();
    }

    // Even from inside a request under way: the session does not wait for it.
    void EndNow() {
        if (ending_) return;
        ending_ = true;
        QCoreApplication::exit(handlers_.EndNow ? handlers_.EndNow() : 0);
    }

    // True when the program is ending.
    bool Request() {
        if (ending_) return true;
        if (handling_) return false;
        const QScopedValueRollback<bool> handling(handling_, true);
        // The session may have ended meanwhile (EndNow, from inside a message box).
        if (handlers_.EndRequested && handlers_.EndRequested()) ending_ = true;
        return ending_;
    }

    static void AtExit() {
        QtSessionEnd* watch = gWatch.load();
        if (!watch || std::this_thread::get_id() != watch->uiThread_) return;
        gWatch.store(nullptr);
        if (watch->handlers_.EndingFromInside) watch->handlers_.EndingFromInside();
    }

    const SessionEndHandlers handlers_;
    const std::thread::id uiThread_ = std::this_thread::get_id();
    QObject context_;
    QuitEventFilter quitFilter_{[this] { EndNow(); }};
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::array<bool, kSignals.size()> handled_{};
    bool handling_ = false;
    bool ending_ = false;
};

}  // namespace

void IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGPIPE, &ignore, nullptr) != 0)
        std::fprintf(stderr, "Sorvane: a closed pipe may end the program: %s\n",
                     std::strerror(errno));
}

std::unique_ptr<SessionEnd> WatchSessionEnd(SessionEndHandlers handlers) {
    return std::make_unique<QtSessionEnd>(std::move(handlers));
}

}  // namespace platform

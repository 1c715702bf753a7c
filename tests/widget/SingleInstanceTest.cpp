// The single-instance claim: the first start holds it and answers, a later start hands
// over or waits a bounded time, and nothing left by an ended instance blocks the next.
// Each "process" here is a claim object; a later start runs on a thread of its own while
// this thread runs the event loop the first one answers from, as in two processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/SingleInstance.h"
#include "tests/fakes/TempXdgFolders.h"
#include "tests/fakes/UnwritableFolder.h"

namespace platform {
// Names the start in a failed expectation.
void PrintTo(SingleInstance::Start start, std::ostream* out) {
    constexpr const char* kNames[] = {"First", "HandedOver", "NoAnswer", "Unguarded"};
    *out << kNames[static_cast<int>(start)];
}
}  // namespace platform

namespace {

using namespace std::chrono_literals;
using Start = platform::SingleInstance::Start;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct LaterStart {
    Start start;
    std::chrono::milliseconds took;
    // For a later start that became the first: what a start after it got, with no one
    // answering (the later start's thread runs no event loop).
    std::optional<Start> next;
};

// A later start on a thread of its own (which runs no event loop); this thread runs the
// event loop meanwhile, and runs whileWaiting once after the later start has had time
// to ask. The claim ends on its thread.
LaterStart ClaimAside(const fs::path& folder, std::chrono::milliseconds limit,
                      const std::function<void()>& whileWaiting = {}) {
    LaterStart result{};
    std::unique_ptr<QThread> later(QThread::create([&result, folder, limit] {
        const auto begin = Clock::now();
        auto claim = platform::NewSingleInstance();
        result.start = claim->Claim(
            folder, [] { return true; }, limit);
        result.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
        if (result.start == Start::First) {
            result.next = platform::NewSingleInstance()->Claim(
                folder, [] { return true; }, 200ms);
        }
    }));
    later->start();
    const auto asked = Clock::now() + 200ms;
    bool ran = !whileWaiting;
    while (!later->wait(5)) {
        QCoreApplication::processEvents();
        if (!ran && Clock::now() >= asked) {
            whileWaiting();
            ran = true;
        }
    }
    return result;
}

// The same from another login session of the user's: with no runtime folder, it meets
// the first only in the claimed folder.
LaterStart ClaimAsideFromAnotherSession(const fs::path& folder, std::chrono::milliseconds limit) {
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    const LaterStart later = ClaimAside(folder, limit);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return later;
}

// The descriptors this process has open.
std::ptrdiff_t OpenDescriptors() {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

// Tells when anything opens a folder or a file in it: the claim opening its locks there.
class OpenWatch {
  public:
    explicit OpenWatch(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_OPEN), 0);
    }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool Opened() {
        alignas(inotify_event) char events[4096];
        return ::read(fd_, events, sizeof events) > 0;
    }

  private:
    int fd_;
};

class SingleInstanceTest : public ::testing::Test {
  protected:
    TempXdgFolders xdg;
    fs::path folder = xdg.cache;

    void SetUp() override { fs::create_directories(folder); }

    // The first start, counting the requests to come to the front; showing tells
    // whether it has a window to show.
    std::unique_ptr<platform::SingleInstance> First(int& requests, bool showing = true) {
        auto claim = platform::NewSingleInstance();
        EXPECT_EQ(claim->Claim(
                      folder,
                      [&requests, showing] {
                          ++requests;
                          return showing;
                      },
                      1s),
                  Start::First);
        EXPECT_EQ(claim->Problem(), "");
        return claim;
    }

    // Makes folder one that cannot serve as a lock, with a lock file that cannot either:
    // a link to a folder, with a folder in place of its lock file. Only the runtime
    // folder can hold a claim for it.
    void UnusableFolder() {
        const fs::path real = xdg.cache / "real";
        fs::create_directories(real / "Instance.lock");
        folder = xdg.cache / "linked";
        fs::create_directory_symlink(real, folder);
    }
};

TEST_F(SingleInstanceTest, ALaterStartBringsTheFirstToTheFrontAndEnds) {
    int requests = 0;
    auto first = First(requests);
    const LaterStart later = ClaimAside(folder, 3s);
    EXPECT_EQ(later.start, Start::HandedOver);
    EXPECT_EQ(requests, 1);
    EXPECT_LT(later.took, 1s);
    // Once more: the first keeps answering.
    EXPECT_EQ(ClaimAside(folder, 3s).start, Start::HandedOver);
    EXPECT_EQ(requests, 2);
}

TEST_F(SingleInstanceTest, ALaterStartWhileTheFirstIsClosingWaitsAndThenTakesOver) {
    int requests = 0;
    auto first = First(requests, /*showing=*/false);
    const LaterStart later = ClaimAside(folder, 3s, [&] { first.reset(); });
    EXPECT_GE(requests, 1);
    EXPECT_EQ(later.start, Start::First);
    EXPECT_GE(later.took, 150ms);
    EXPECT_LT(later.took, 2s);
    // The new holder keeps the claim: a start after it finds it taken.
    EXPECT_EQ(later.next, Start::NoAnswer);
}

TEST_F(SingleInstanceTest, AFirstThatDoesNotAnswerStopsALaterStartAtTheLimit) {
    int requests = 0;
    auto first = First(requests);
    // This thread runs no event loop: the first start is as good as hung.
    auto later = std::async(std::launch::async, [this] {
        const auto begin = Clock::now();
        auto claim = platform::NewSingleInstance();
        const Start start = claim->Claim(
            folder, [] { return true; }, 300ms);
        return std::make_pair(start, Clock::now() - begin);
    });
    ASSERT_EQ(later.wait_for(5s), std::future_status::ready) << "the later start hangs";
    const auto [start, took] = later.get();
    EXPECT_EQ(start, Start::NoAnswer);
    EXPECT_GE(took, 290ms);
    EXPECT_LT(took, 2s);
    EXPECT_EQ(requests, 0);
}

TEST_F(SingleInstanceTest, FilesLeftByAnEndedInstanceDoNotBlockTheNextStart) {
    // What a killed instance leaves: the lock file, and its socket with nobody behind it.
    std::ofstream(folder / "Instance.lock") << "12345\n";
    ASSERT_TRUE(MakeSocketFile(folder / "Instance.socket"));
    int requests = 0;
    auto first = First(requests);
    EXPECT_EQ(ClaimAside(folder, 3s).start, Start::HandedOver);
    EXPECT_EQ(requests, 1);
}

TEST_F(SingleInstanceTest, ClaimsInOtherFoldersDoNotSeeEachOther) {
    int requests = 0;
    auto first = First(requests);
    const fs::path other = xdg.root / "other";
    fs::create_directories(other);
    const LaterStart later = ClaimAside(other, 1s);
    EXPECT_EQ(later.start, Start::First);
    EXPECT_EQ(requests, 0);
}

TEST_F(SingleInstanceTest, AFolderTooDeepForASocketAddressStillWorks) {
    folder = xdg.cache / std::string(120, 'd');
    fs::create_directories(folder);
    int requests = 0;
    auto first = First(requests);
    EXPECT_EQ(ClaimAside(folder, 3s).start, Start::HandedOver);
    EXPECT_EQ(requests, 1);
}

TEST_F(SingleInstanceTest, ALaterStartFindsTheFirstAfterItsFolderWasRemoved) {
    // A cache cleaner removes the folder under the running instance; the later start
    // makes it again, or finds it missing.
    for (const bool madeAgain : {true, false}) {
        SCOPED_TRACE(madeAgain ? "made again" : "missing");
        fs::create_directories(folder);
        int requests = 0;
        auto first = First(requests);
        fs::remove_all(folder);
        if (madeAgain) fs::create_directories(folder);
        const LaterStart later = ClaimAside(folder, 3s);
        EXPECT_EQ(later.start, Start::HandedOver);
        EXPECT_EQ(requests, 1);
        EXPECT_LT(later.took, 1s);
    }
    // With no runtime folder to meet in, the first makes its folder again, claim and
    // all, before the later start comes.
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::create_directories(folder);
    int requests = 0;
    auto first = First(requests);
    fs::remove_all(folder);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(folder / "Instance.socket"); }))
        << "the folder was not made again";
    EXPECT_EQ(ClaimAside(folder, 3s).start, Start::HandedOver);
    EXPECT_EQ(requests, 1);
    ::setenv("XDG_RUNTIME_DIR", xdg.runtime.c_str(), 1);
}

TEST_F(SingleInstanceTest, TheFirstLetsGoOfWhatItHeldInARemovedFolder) {
    // A cache cleaner may remove the folder again and again under a strip that runs for
    // weeks: each time the first claims the new folder, and keeps nothing of the old.
    int requests = 0;
    auto first = First(requests);
    const std::ptrdiff_t before = OpenDescriptors();
    for (int removal = 1; removal <= 10; ++removal) {
        SCOPED_TRACE("removal " + std::to_string(removal));
        fs::remove_all(folder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(folder / "Instance.socket"); }))
            << "the folder was not claimed again";
        EXPECT_EQ(ClaimAsideFromAnotherSession(folder, 3s).start, Start::HandedOver);
        EXPECT_EQ(requests, removal);
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

TEST_F(SingleInstanceTest, TheFirstClaimsItsFolderAgainOnceAnotherStartLetsGoOfIt) {
    // Another start holds locks of the folder made again at the moment the first claims
    // it: a start of the same session does so while it takes its locks in turn, before
    // it finds the runtime lock taken and lets go. Then the folder is let go, or removed
    // once more. The removed folder is kept open (a shell in it), so that its going
    // tells the first nothing more once the first lets go of it.
    struct Case {
        const char* what;
        bool folderLock, lockFile, removedAgain;
    };
    for (const Case& c :
         {Case{"the folder", true, false, false}, Case{"its lock file", false, true, false},
          Case{"both", true, true, false},
          Case{"both, and the folder removed again", true, true, true}}) {
        SCOPED_TRACE(c.what);
        fs::create_directories(folder);
        int requests = 0;
        auto first = First(requests);
        const int removed = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fs::remove_all(folder);
        // The user's alone, as it is made: no change of its mode tells the first of it.
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        std::vector<int> held;
        if (c.folderLock)
            held.push_back(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (c.lockFile)
            held.push_back(
                ::open((folder / "Instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        for (const int fd : held) ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        OpenWatch opens(folder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return opens.Opened(); }))
            << "the first did not try the folder's locks";
        if (c.removedAgain) {
            fs::remove_all(folder);
        } else {
            for (const int fd : held) ::close(fd);
            held.clear();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(folder / "Instance.socket"); }))
            << "the first does not listen in its folder";
        // Not a second strip, nor a start that waits for an answer that never comes.
        EXPECT_EQ(ClaimAsideFromAnotherSession(folder, 3s).start, Start::HandedOver);
        EXPECT_EQ(requests, 1);
        for (const int fd : held) ::close(fd);
        ::close(removed);
    }
}

TEST_F(SingleInstanceTest, TheClaimedFolderIsMadeTheUsersAlone) {
    // A folder an earlier version made, that another user could open to hold its lock;
    // one reached through a link is not the lock, and its target is left as it is.
    struct Case {
        const char* what;
        bool linked;
        fs::perms after;
    };
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    for (const Case& c : {Case{"the folder itself", false, fs::perms::owner_all},
                          Case{"a link to the folder", true, open}}) {
        SCOPED_TRACE(c.what);
        const fs::path real = xdg.cache / c.what;
        fs::create_directories(real);
        fs::permissions(real, open);
        folder = real;
        if (c.linked) {
            folder = xdg.cache / "link";
            fs::create_directory_symlink(real, folder);
        }
        int requests = 0;
        auto first = First(requests);
        EXPECT_EQ(fs::status(real).permissions(), c.after);
    }
}

TEST_F(SingleInstanceTest, AFolderWhoseLockFileCannotServeIsStillClaimedForEveryStart) {
    // Whatever a case leaves that must outlast the claims: a file kept unwritable, the
    // lock another user holds.
    std::optional<UnwritableFile> unwritable;
    int othersLock = -1;
    const fs::path otherRuntime = xdg.root / "other runtime";
    fs::create_directory(otherRuntime);
    fs::permissions(otherRuntime, fs::perms::owner_all);
    struct Case {
        const char* what;
        // Makes what stands at path; elsewhere is a path no claim may create.
        std::function<void(const fs::path& path, const fs::path& elsewhere)> make;
        bool rootOnly = false;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const fs::path& p, const fs::path&) { fs::create_directory(p); }},
        {"a FIFO",
         [](const fs::path& p, const fs::path&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a socket", [](const fs::path& p, const fs::path&) { ASSERT_TRUE(MakeSocketFile(p)); }},
        // Opening it as a lock would create the file it names.
        {"a dangling link",
         [](const fs::path& p, const fs::path& elsewhere) { fs::create_symlink(elsewhere, p); }},
        {"a link to a file",
         [](const fs::path& p, const fs::path& elsewhere) {
             std::ofstream(elsewhere) << "someone's file";
             fs::create_symlink(elsewhere, p);
         }},
        // Without permission for anyone but root; root is stopped by the immutable flag.
        {"a file this process cannot open",
         [&](const fs::path& p, const fs::path&) {
             std::ofstream(p) << "";
             ASSERT_EQ(::chmod(p.c_str(), 0), 0);
             if (::geteuid() == 0) {
                 ASSERT_TRUE(unwritable.emplace(p).Usable());
             }
         }},
        // One that this user could open and lock, but that its owner can hold at will.
        {"a file another user holds",
         [&](const fs::path& p, const fs::path&) {
             std::ofstream(p) << "";
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
             ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
             othersLock = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
             ASSERT_EQ(::flock(othersLock, LOCK_EX | LOCK_NB), 0);
         },
         /*rootOnly=*/true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && ::geteuid() != 0) continue;
        folder = xdg.cache / c.what;
        fs::create_directories(folder);
        const fs::path elsewhere = xdg.root / (std::string(c.what) + " target");
        c.make(folder / "Instance.lock", elsewhere);
        const bool existed = fs::exists(elsewhere);
        // The later start in the same session, and in another one: a runtime folder of
        // its own shares nothing with the first's.
        for (const fs::path& runtime : {xdg.runtime, otherRuntime}) {
            SCOPED_TRACE(runtime.string());
            int requests = 0;
            auto first = First(requests);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const LaterStart later = ClaimAside(folder, 3s);
            ::setenv("XDG_RUNTIME_DIR", xdg.runtime.c_str(), 1);
            EXPECT_EQ(later.start, Start::HandedOver);
            EXPECT_EQ(requests, 1);
        }
        // Nothing holds the claim any more.
        int requests = 0;
        First(requests);
        EXPECT_EQ(fs::exists(elsewhere), existed) << "the link was followed";
        unwritable.reset();
        if (othersLock >= 0) ::close(othersLock);
        othersLock = -1;
    }
}

TEST_F(SingleInstanceTest, AFolderOfAnotherUsersDoesNotServeAsTheLock) {
    // Its owner could hold it at will and keep every start of this user's from opening.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
    const int othersLock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(othersLock, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    int requests = 0;
    auto first = First(requests);
    EXPECT_EQ(ClaimAside(folder, 3s).start, Start::HandedOver);
    EXPECT_EQ(requests, 1);
    ::close(othersLock);
}

TEST_F(SingleInstanceTest, StartsMeetWhateverTheLockFileBecomesBetweenThem) {
    // The first start and a later one find different things at the folder's lock path:
    // each still finds the other.
    const fs::path lock = folder / "Instance.lock";
    for (const bool usableFirst : {true, false}) {
        SCOPED_TRACE(usableFirst ? "usable, then a folder" : "a folder, then usable");
        fs::remove_all(lock);
        if (!usableFirst) fs::create_directory(lock);
        int requests = 0;
        auto first = First(requests);
        fs::remove_all(lock);
        if (usableFirst) fs::create_directory(lock);
        EXPECT_EQ(ClaimAside(folder, 3s).start, Start::HandedOver);
        EXPECT_EQ(requests, 1);
    }
}

TEST_F(SingleInstanceTest, AFolderThatCannotBeMadeIsStillClaimed) {
    // As when the autosave folder cannot be made: the claim and the answer both live in
    // the runtime folder.
    folder = xdg.root / "missing" / "com.velmora.sorvane";
    int requests = 0;
    auto first = First(requests);
    EXPECT_EQ(ClaimAside(folder, 3s).start, Start::HandedOver);
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(fs::exists(xdg.root / "missing"));
}

TEST_F(SingleInstanceTest, WhereNoPlaceCanHoldTheClaimTheStartIsUnguarded) {
    // The folder and its lock path cannot serve in every case, and the runtime folder
    // cannot take a lock either.
    UnusableFolder();
    const fs::path runtime = xdg.runtime;
    const fs::path here = fs::current_path();
    fs::current_path(runtime.parent_path());
    const auto privateFolder = [&] {
        return fs::create_directory(runtime) && ::chmod(runtime.c_str(), 0700) == 0;
    };
    struct Case {
        const char* what;
        std::function<bool()> make;  // false when it could not be made
        const char* variable;        // XDG_RUNTIME_DIR, unset when null
        bool rootOnly = false;
    };
    const std::vector<Case> cases = {
        {"no runtime folder", [] { return true; }, nullptr},
        // Taken from the current folder, which is the runtime folder's parent here.
        {"a relative path", privateFolder, "runtime"},
        {"a missing folder", [] { return true; }, runtime.c_str()},
        {"a file", [&] { return std::ofstream(runtime).good(); }, runtime.c_str()},
        {"a folder others may enter",
         [&] { return privateFolder() && ::chmod(runtime.c_str(), 0711) == 0; }, runtime.c_str()},
        // Only root can give a folder away.
        {"another user's folder",
         [&] { return privateFolder() && ::chown(runtime.c_str(), 65534, 65534) == 0; },
         runtime.c_str(), /*rootOnly=*/true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && ::geteuid() != 0) continue;
        fs::remove_all(runtime);
        if (c.variable) {
            ::setenv("XDG_RUNTIME_DIR", c.variable, 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        if (!c.make()) {
            ADD_FAILURE() << "cannot be made";
            continue;
        }
        auto claim = platform::NewSingleInstance();
        EXPECT_EQ(claim->Claim(
                      folder, [] { return true; }, 1s),
                  Start::Unguarded);
        EXPECT_NE(claim->Problem().find((folder / "Instance.lock").string()), std::string::npos)
            << claim->Problem();
        EXPECT_NE(claim->Problem().find("runtime folder"), std::string::npos) << claim->Problem();
        EXPECT_NE(claim->Problem().find("cannot open " + folder.string() + ":"), std::string::npos)
            << claim->Problem();
    }
    fs::current_path(here);
}

TEST_F(SingleInstanceTest, LinksInTheRuntimeFolderAreNotFollowed) {
    UnusableFolder();
    // The files a claim makes in the runtime folder, found by making them once.
    platform::NewSingleInstance()->Claim(
        folder, [] { return true; }, 1s);
    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(xdg.runtime)) made.push_back(entry.path());
    ASSERT_FALSE(made.empty());
    const fs::path elsewhere = xdg.root / "elsewhere";
    for (const fs::path& file : made) {
        fs::remove(file);
        fs::create_symlink(elsewhere / file.filename(), file);
    }
    fs::create_directory(elsewhere);

    auto claim = platform::NewSingleInstance();
    EXPECT_EQ(claim->Claim(
                  folder, [] { return true; }, 1s),
              Start::Unguarded);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace

// One strip per user on a real X server: a second start hands over to the running strip
// and ends, the first keeps its text to the end, and neither a killed instance nor a
// hung one nor a lock file that cannot be used makes a start lose or overwrite text.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/e2e/Harness.h"
#include "tests/fakes/FileText.h"

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

e2e::fs::path AutoSaveFile(const e2e::Program& program) {
    return e2e::AutoSaveFileIn(program.CacheHome());
}

// Ends the strip with a click on its picture, as the user does; its status.
std::optional<int> Close(const e2e::XServer& x, e2e::Program& program, const std::string& window) {
    e2e::ClickPicture(x, window);
    return program.WaitForExit(10s);
}

TEST(Instance, ASecondStartBringsTheRunningStripToTheFrontAndEnds) {
    struct Case {
        const char* what;
        // Done to the first strip's folders before the second start.
        bool removeAutoSaveFolder;
        bool runtimeFolder = true;
    };
    for (const Case& c : {Case{"as it is", false},
                          // As a cache cleaner does under the running strip.
                          Case{"its autosave folder removed", true},
                          Case{"its autosave folder removed, no runtime folder", true, false}}) {
        SCOPED_TRACE(c.what);
        e2e::Env session;
        if (!c.runtimeFolder) session["XDG_RUNTIME_DIR"] = "none";
        e2e::XServer x;
        e2e::Program first(x, session);
        const std::string window = e2e::FindWindow(x, first.Pid());
        ASSERT_FALSE(window.empty()) << first.Stderr();
        e2e::Focus(x, window);
        e2e::Type(x, "typed in the first");
        // Another user's strip opens (nothing of the first is shared with it) on the
        // same place, over the first.
        e2e::Program other(x);
        const std::string otherWindow = e2e::FindWindow(x, other.Pid());
        ASSERT_FALSE(otherWindow.empty()) << other.Stderr();
        const e2e::fs::path folder = AutoSaveFile(first).parent_path();
        if (c.removeAutoSaveFolder) e2e::fs::remove_all(folder);
        // With nothing of the claim left elsewhere, the strip makes its folder again
        // with the claim in it.
        if (!c.runtimeFolder) {
            ASSERT_TRUE(
                e2e::WaitFor(5s, [&] { return e2e::fs::exists(folder / "Instance.socket"); }))
                << "the folder was not made again: " << first.Stderr();
        }

        e2e::Env user = first.SameUser();
        for (const auto& [name, value] : session) user[name] = value;
        const auto begin = Clock::now();
        e2e::Program second(x, user);
        const std::optional<int> status = second.WaitForExit(10s);
        ASSERT_TRUE(status.has_value()) << "the second start keeps running";
        EXPECT_EQ(*status, 0) << second.Stderr();
        EXPECT_LT(Clock::now() - begin, 3s) << "the second start took its time";

        // The first strip is in front again: the click on the picture reaches it, not
        // the other one it lay under.
        ASSERT_TRUE(first.Running());
        EXPECT_EQ(Close(x, first, window), 0) << first.Stderr();
        EXPECT_EQ(ReadTextIfExists(AutoSaveFile(first)), "typed in the first");
        EXPECT_TRUE(other.Running());
    }
}

// Whether the X server shows the window: mapped, and every window it lies in too.
bool Viewable(const e2e::XServer& x, const std::string& window) {
    const e2e::CommandResult r = e2e::Run({"xwininfo", "-id", window}, x.ClientEnv(), 5s);
    return r.status == 0 && r.output.find("Map State: IsViewable") != std::string::npos;
}

TEST(Instance, ASecondStartShowsAMinimizedOrWithdrawnStripAgain) {
    // What takes the strip off the screen: the window manager's minimizing, and
    // another program withdrawing it.
    for (const char* command : {"windowminimize", "windowunmap"}) {
        SCOPED_TRACE(command);
        e2e::XServer x;
        e2e::WindowManager wm(x);
        e2e::Program first(x);
        const std::string window = e2e::FindWindow(x, first.Pid());
        ASSERT_FALSE(window.empty()) << first.Stderr();
        e2e::Focus(x, window);
        e2e::Type(x, "typed before");
        const e2e::Geometry place = e2e::WindowGeometry(x, window);
        e2e::Run({"xdotool", command, window}, x.ClientEnv());
        ASSERT_TRUE(e2e::WaitFor(5s, [&] { return !Viewable(x, window); })) << "still shown";

        e2e::Program second(x, first.SameUser());
        EXPECT_EQ(second.WaitForExit(10s), 0) << second.Stderr();
        ASSERT_TRUE(e2e::WaitFor(5s, [&] { return Viewable(x, window); }))
            << "the strip stays off the screen";
        EXPECT_TRUE(e2e::WaitFor(5s, [&] { return e2e::WindowGeometry(x, window) == place; }))
            << "moved to " << e2e::WindowGeometry(x, window) << " from " << place;
        e2e::ScreenshotScreen(x, std::string("instance-shown-again-after-") + command);
        // It is the active window again, and takes typing as it comes.
        EXPECT_TRUE(e2e::WaitFor(5s, [&] {
            return e2e::Run({"xdotool", "getactivewindow"}, x.ClientEnv(), 5s).output ==
                   window + "\n";
        })) << "not activated";
        e2e::Type(x, ", typed after");
        ASSERT_TRUE(first.Running());
        EXPECT_EQ(Close(x, first, window), 0) << first.Stderr();
        EXPECT_EQ(ReadTextIfExists(AutoSaveFile(first)), "typed before, typed after");
    }
}

TEST(Instance, AKilledInstanceDoesNotBlockTheNextStart) {
    e2e::XServer x;
    auto killed = std::make_unique<e2e::Program>(x);
    ASSERT_FALSE(e2e::FindWindow(x, killed->Pid()).empty()) << killed->Stderr();
    const e2e::Env user = killed->SameUser();
    ::kill(killed->Pid(), SIGKILL);
    ASSERT_EQ(killed->WaitForExit(5s), 128 + SIGKILL);

    e2e::Program next(x, user);
    const std::string window = e2e::FindWindow(x, next.Pid());
    ASSERT_FALSE(window.empty()) << next.Stderr();
    // The next one answers in turn, in place of the killed one.
    e2e::Program third(x, user);
    EXPECT_EQ(third.WaitForExit(10s), 0) << third.Stderr();
    EXPECT_TRUE(next.Running());
    EXPECT_EQ(Close(x, next, window), 0) << next.Stderr();
}

TEST(Instance, AStartBesideAHungStripOpensNoStripOfItsOwn) {
    e2e::XServer x;
    e2e::Program first(x);
    const std::string window = e2e::FindWindow(x, first.Pid());
    ASSERT_FALSE(window.empty()) << first.Stderr();
    e2e::Focus(x, window);
    e2e::Type(x, "kept while stopped");
    ::kill(first.Pid(), SIGSTOP);

    const auto begin = Clock::now();
    e2e::Program second(x, first.SameUser());
    // Past its wait the second start says so in a message box of its own, and ends when
    // it is dismissed, with a failure status.
    const std::string box = e2e::FindWindow(x, second.Pid(), 15s);
    ASSERT_FALSE(box.empty()) << second.Stderr();
    EXPECT_GE(Clock::now() - begin, 4s);
    e2e::Focus(x, box);
    e2e::Key(x, "Return");
    EXPECT_EQ(second.WaitForExit(10s), 1) << second.Stderr();

    ::kill(first.Pid(), SIGCONT);
    EXPECT_EQ(Close(x, first, window), 0) << first.Stderr();
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile(first)), "kept while stopped");
}

// The user's folders with the autosave folder made beforehand, a folder in place of
// its lock file.
e2e::Env WithLockFolder(const e2e::TempDir& dir) {
    const e2e::fs::path cache = dir.path() / "cache";
    e2e::fs::create_directories(e2e::AutoSaveFileIn(cache).parent_path() / "Instance.lock");
    return {{"XDG_CACHE_HOME", cache.string()}};
}

TEST(Instance, ALockFileThatCannotBeUsedStillKeepsToOneStrip) {
    // The second start in the first one's session, and in another login session of the
    // same user: a runtime folder of its own.
    for (const bool otherSession : {false, true}) {
        SCOPED_TRACE(otherSession ? "another session" : "the same session");
        e2e::XServer x;
        e2e::TempDir dir;
        e2e::Program first(x, WithLockFolder(dir));
        const std::string window = e2e::FindWindow(x, first.Pid());
        ASSERT_FALSE(window.empty()) << first.Stderr();
        e2e::Focus(x, window);
        e2e::Type(x, "the only strip");

        e2e::Env user = first.SameUser();
        user["XDG_CACHE_HOME"] = (dir.path() / "cache").string();
        if (otherSession) {
            const e2e::fs::path runtime = dir.path() / "other runtime";
            e2e::fs::create_directory(runtime);
            e2e::fs::permissions(runtime, e2e::fs::perms::owner_all);
            user["XDG_RUNTIME_DIR"] = runtime.string();
        }
        e2e::Program second(x, user);
        EXPECT_EQ(second.WaitForExit(10s), 0) << "a second strip opened: " << second.Stderr();
        e2e::ScreenshotScreen(x, otherSession ? "instance-lock-folder-one-strip-other-session"
                                              : "instance-lock-folder-one-strip");

        ASSERT_TRUE(first.Running());
        EXPECT_EQ(Close(x, first, window), 0) << first.Stderr();
        EXPECT_EQ(ReadTextIfExists(e2e::AutoSaveFileIn(dir.path() / "cache")), "the only strip");
    }
}

// A visible window of program's other than window; empty when there is none.
std::string OtherWindow(const e2e::XServer& x, const e2e::Program& program,
                        const std::string& window) {
    for (const std::string& other : e2e::VisibleWindows(x, program.Pid()))
        if (other != window) return other;
    return {};
}

TEST(Instance, WhereNoLockCanBeTakenTheUserIsToldAndTheStripOpens) {
    e2e::XServer x;
    e2e::TempDir dir;
    // The autosave folder a link to a folder (not taken as the lock) with a folder in
    // place of its lock file, and no runtime folder.
    const e2e::fs::path cache = dir.path() / "cache";
    const e2e::fs::path real = dir.path() / "real";
    e2e::fs::create_directories(real / "Instance.lock");
    e2e::fs::create_directories(cache);
    e2e::fs::create_directory_symlink(real, e2e::AutoSaveFileIn(cache).parent_path());
    e2e::Env env{{"XDG_CACHE_HOME", cache.string()}};
    env["XDG_RUNTIME_DIR"] = "not/an/absolute/path";
    e2e::Program program(x, env);
    // The message comes first, in a box of its own; the strip opens once it is read.
    const std::string box = e2e::FindWindow(x, program.Pid());
    ASSERT_FALSE(box.empty()) << program.Stderr();
    e2e::Screenshot(x, box, "instance-unguarded-message");
    EXPECT_EQ(e2e::FindWindowNamed(x, "Sorvane"), box) << "not the message box";
    e2e::Focus(x, box);
    e2e::Key(x, "Return");

    std::string window;
    ASSERT_TRUE(e2e::WaitFor(15s, [&] { return !(window = OtherWindow(x, program, box)).empty(); }))
        << "no strip after the message: " << program.Stderr();
    e2e::Focus(x, window);
    e2e::Type(x, "still typed");
    EXPECT_EQ(Close(x, program, window), 0) << program.Stderr();
    EXPECT_EQ(ReadTextIfExists(e2e::AutoSaveFileIn(dir.path() / "cache")), "still typed");
}

}  // namespace

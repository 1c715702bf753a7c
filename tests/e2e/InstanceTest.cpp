// One strip per user on a real X server: a second start hands over to the running strip
// and ends, the first keeps its text to the end, and neither a killed instance nor a
// hung one makes a start lose or overwrite text.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>

#include "tests/e2e/Harness.h"
#include "tests/fakes/FileText.h"

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

e2e::fs::path AutoSaveFile(const e2e::Program& program) {
    return program.CacheHome() / "com.velmora.sorvane" / "AutoSave.txt";
}

// Ends the strip with a click on its picture, as the user does; its status.
std::optional<int> Close(const e2e::XServer& x, e2e::Program& program, const std::string& window) {
    e2e::ClickPicture(x, window);
    return program.WaitForExit(10s);
}

TEST(Instance, ASecondStartBringsTheRunningStripToTheFrontAndEnds) {
    e2e::XServer x;
    e2e::Program first(x);
    const std::string window = e2e::FindWindow(x, first.Pid());
    ASSERT_FALSE(window.empty()) << first.Stderr();
    e2e::Focus(x, window);
    e2e::Type(x, "typed in the first");
    // Another user's strip opens (nothing of the first is shared with it) on the same
    // place, over the first.
    e2e::Program other(x);
    const std::string otherWindow = e2e::FindWindow(x, other.Pid());
    ASSERT_FALSE(otherWindow.empty()) << other.Stderr();

    const auto begin = Clock::now();
    e2e::Program second(x, first.SameUser());
    const std::optional<int> status = second.WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "the second start keeps running";
    EXPECT_EQ(*status, 0) << second.Stderr();
    EXPECT_LT(Clock::now() - begin, 3s) << "the second start took its time";

    // The first strip is in front again: the click on the picture reaches it, not the
    // other one it lay under.
    ASSERT_TRUE(first.Running());
    EXPECT_EQ(Close(x, first, window), 0) << first.Stderr();
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile(first)), "typed in the first");
    EXPECT_TRUE(other.Running());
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

}  // namespace

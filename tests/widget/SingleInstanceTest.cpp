// The single-instance claim: the first start holds it and answers, a later start hands
// over or waits a bounded time, and nothing left by an ended instance blocks the next.
// Each "process" here is a claim object; a later start runs on a thread of its own while
// this thread runs the event loop the first one answers from, as in two processes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/SingleInstance.h"
#include "tests/fakes/TempXdgFolders.h"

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

TEST_F(SingleInstanceTest, AFolderThatCannotHoldTheClaimLeavesTheStartUnguarded) {
    // A FIFO at the lock's path must not hang the start; a missing folder is no claim.
    ASSERT_EQ(::mkfifo((folder / "Instance.lock").c_str(), 0600), 0);
    for (const fs::path& where : {folder, xdg.root / "missing"}) {
        auto claim = platform::NewSingleInstance();
        const auto begin = Clock::now();
        EXPECT_EQ(claim->Claim(
                      where, [] { return true; }, 1s),
                  Start::Unguarded)
            << where;
        EXPECT_LT(Clock::now() - begin, 500ms);
        EXPECT_NE(claim->Problem().find((where / "Instance.lock").string()), std::string::npos)
            << claim->Problem();
    }
}

}  // namespace

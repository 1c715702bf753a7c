// Termination signals reach the program as a request to end, made from the event loop
// on the user-interface thread, never from inside the signal handler.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "platform/SessionEnd.h"

namespace {

// Waits (at most five seconds) until requests reaches count.
bool WaitForRequests(const int& requests, int count) {
    return QTest::qWaitFor([&] { return requests >= count; }, 5000);
}

// Waits (at most five seconds) until the event loop has taken every signal that has
// arrived: each has then made its request or been dropped, so a count read afterwards
// is final, not merely early.
bool WaitUntilTaken(const platform::SessionEnd& watch) {
    return QTest::qWaitFor([&] { return !watch.SignalWaiting(); }, 5000);
}

TEST(SessionEnd, SignalsBecomeOneRequestFromTheEventLoop) {
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(number));
        int requests = 0;
        const auto watch = platform::WatchSessionEnd({[&] {
                                                          ++requests;
                                                          return false;
                                                      },
                                                      {}});
        // Two that arrive together ask once.
        ASSERT_EQ(raise(number), 0);
        ASSERT_EQ(raise(number), 0);
        EXPECT_EQ(requests, 0) << "asked from inside the signal handler";
        ASSERT_TRUE(WaitForRequests(requests, 1)) << "the signal was never turned into a request";
        ASSERT_TRUE(WaitUntilTaken(*watch));
        EXPECT_EQ(requests, 1);
    }
}

TEST(SessionEnd, ASignalWhileTheFirstIsHandledIsDroppedAndTheNextOneAsksAgain) {
    int requests = 0;
    bool takenWhileHandled = false;
    platform::SessionEnd* watching = nullptr;
    const auto watch = platform::WatchSessionEnd({[&] {
                                                      ++requests;
                                                      if (requests == 1) {
                                                          // As while the closing shows a
                                                          // message box: events are handled.
                                                          raise(SIGTERM);
                                                          takenWhileHandled =
                                                              WaitUntilTaken(*watching);
                                                      }
                                                      return false;
                                                  },
                                                  {}});
    watching = watch.get();
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(WaitForRequests(requests, 1));
    EXPECT_TRUE(takenWhileHandled) << "the second signal waited for the first one's end";
    EXPECT_EQ(requests, 1) << "a second signal re-entered the closing";
    // The program stayed open (the request returned false): a later signal asks again,
    // and only it does.
    ASSERT_EQ(raise(SIGHUP), 0);
    ASSERT_TRUE(WaitForRequests(requests, 2));
    ASSERT_TRUE(WaitUntilTaken(*watch));
    EXPECT_EQ(requests, 2) << "the dropped signal asked after all";
}

TEST(SessionEnd, OnceTheProgramIsEndingLaterSignalsAskNothing) {
    int requests = 0;
    const auto watch = platform::WatchSessionEnd({[&] {
                                                      ++requests;
                                                      return true;
                                                  },
                                                  {}});
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(WaitForRequests(requests, 1));
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(WaitUntilTaken(*watch)) << "the later signal was never taken";
    EXPECT_EQ(requests, 1);
}

// The session manager's message that the session is over reaches the program as Qt's
// Quit event. It ends the event loop with the status its handler gives, also from inside
// a request under way (whose message box shows), and once only.
TEST(SessionEnd, TheSessionsEndEndsTheLoopWithItsStatusEvenFromInsideARequest) {
    const auto sendQuit = [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    };
    int ends = 0;
    platform::SessionEndHandlers handlers;
    handlers.EndRequested = [&] {
        sendQuit();
        sendQuit();
        return false;  // as a text that cannot be kept: its box was showing
    };
    handlers.EndNow = [&] {
        ++ends;
        return 7;
    };
    const auto watch = platform::WatchSessionEnd(handlers);
    QTimer::singleShot(0, [] { raise(SIGTERM); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_EQ(ends, 1);
}

TEST(SessionEnd, AnIgnoredSignalStaysIgnoredAndTheOthersGetTheirHandlingBack) {
    struct sigaction termBefore {};
    sigaction(SIGTERM, nullptr, &termBefore);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction hupBefore {};
    sigaction(SIGHUP, &ignore, &hupBefore);

    int requests = 0;
    {
        const auto watch = platform::WatchSessionEnd({[&] {
                                                          ++requests;
                                                          return false;
                                                      },
                                                      {}});
        struct sigaction now {};
        sigaction(SIGHUP, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        ASSERT_EQ(raise(SIGHUP), 0);
        ASSERT_TRUE(WaitUntilTaken(*watch));
        EXPECT_EQ(requests, 0) << "an ignored SIGHUP asked to end";
        // A watched signal after it arrives.
        ASSERT_EQ(raise(SIGTERM), 0);
        EXPECT_TRUE(WaitForRequests(requests, 1)) << "SIGTERM is not watched";
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, termBefore.sa_handler);
    sigaction(SIGHUP, &hupBefore, nullptr);
}

}  // namespace

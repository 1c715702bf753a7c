// The application object the widget tests run on: its exception boundary, its quit
// rule for the tool window, the About panel and bringing the program to the front.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <vector>

#include "app/App.h"
#include "app/General.h"
#include "app/Window1.h"
#include "tests/fakes/MsgBoxRecorder.h"

namespace {

// Every test reaches the application through this. When App::Instance() gives null it throws
// logic_error, so the test fails instead of dereferencing null.
App& TheApp() {
    App* app = App::Instance();
    if (!app) throw std::logic_error("the widget tests must run on an App");
    return *app;
}

TEST(App, VersionData) {
    EXPECT_EQ(std::string(App::Version), "1.2.0");
    EXPECT_EQ(App::MajorVersion, 1);
    EXPECT_EQ(App::MinorVersion, 2);
    EXPECT_EQ(App::BugVersion, 0);
    EXPECT_EQ(App::NonReleaseVersion, 106);
    EXPECT_EQ(App::StageCode, 0);
    EXPECT_EQ(TheApp().applicationVersion(), "1.2.0");
}

TEST(App, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn) {
    MsgBoxRecorder boxes;
    Window1 window;
    window.show();
    window.TextArea1()->SetText("typed text");
    int failures = 0;
    // The handler counts its calls. Calls one and two throw a runtime_error that carries text.
    // Call three throws an int, which has no what() and so takes the boundary's fallback wording.
    window.Canvas1()->MouseDown = [&](platform::DesktopCanvas&, int, int) -> bool {
        if (++failures > 2) throw 42;  // not a std::exception: no text of its own
        throw std::runtime_error("picture handler failed");
    };
    // The exception must be caught at the App's boundary before it leaves Qt's event dispatch, so
    // the click returns normally.
    QTest::mouseClick(window.Canvas1(), Qt::LeftButton, {}, QPoint(5, 5));
    // A second failure before the first message is shown adds no second box.
    QTest::mouseClick(window.Canvas1(), Qt::LeftButton, {}, QPoint(5, 5));
    // Two clicks give two throws, yet only one box is expected below, because the second failure
    // comes while the first report is still waiting to be shown.
    EXPECT_EQ(failures, 2);
    EXPECT_TRUE(boxes.shown.empty()) << "shown from inside the failed handler";
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() == size_t(1); }));
    EXPECT_EQ(boxes.shown[0],
              "予期しないエラーが発生しました。テキストは変更されていません。\n"
              "picture handler failed");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.TextArea1()->Text(), "typed text");

    // The boundary stays armed after a report.
    QTest::mouseClick(window.Canvas1(), Qt::LeftButton, {}, QPoint(5, 5));
    // This third click makes failures 3, so the int is thrown; with no message of its own, the
    // second line is the boundary's fixed text for an unknown error.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() == size_t(2); }));
    EXPECT_EQ(boxes.shown[1],
              "予期しないエラーが発生しました。テキストは変更されていません。\n"
              "原因のわからないエラーです。");
}

TEST(App, RunOpensTheStripAndEndsWhenItCloses) {
    App& app = TheApp();
    app.SetAllowAutoQuit(false);  // the Opening event must turn it on
    ASSERT_EQ(Window1::Existing(), nullptr);
    bool stripShown = false;
    // Fires 100 ms into Run's event loop: the strip is looked up through Window1::Existing, its
    // visibility is recorded, and then it is closed, which must end the loop.
    QTimer::singleShot(100, &app, [&] {
        Window1* strip = Window1::Existing();
        if (!strip) return;
        stripShown = strip->isVisible();
        strip->close();
    });
    // If closing the strip does not end the loop within 2 s, exit(-1) makes Run return -1, so the
    // test fails rather than hangs.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(2000);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(stripShown);
    EXPECT_TRUE(app.AllowAutoQuit());
    EXPECT_EQ(Window1::Existing(), nullptr);
    // Auto-quit is switched off again because the App is shared by every test in the binary.
    app.SetAllowAutoQuit(false);
}

// Runs the event loop until it quits or a second passes; the loop's exit status,
// or -1 when nothing ended it.
int RunLoop() {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    // The guard is a local, so returning destroys it and its pending timeout cannot end a later
    // loop.
    guard.start(1000);
    return QCoreApplication::exec();
}

TEST(App, ClosingTheOnlyToolWindowEndsTheProgram) {
    App& app = TheApp();
    app.SetAllowAutoQuit(true);
    Window1 window;
    window.show();
    app.WatchWindow(&window);
    ASSERT_TRUE(window.windowFlags().testFlag(Qt::Tool));
    // A 0 ms timer fires only after RunLoop has entered exec; a result of 0 means the quit rule
    // ended the loop, and -1 means the guard did.
    QTimer::singleShot(0, &window, [&] { window.close(); });
    EXPECT_EQ(RunLoop(), 0);
    app.SetAllowAutoQuit(false);
}

TEST(App, TheProgramLastsWhileAWindowIsOpenOrAutoQuitIsOff) {
    App& app = TheApp();
    app.SetAllowAutoQuit(true);
    Window1 first;
    Window1 second;
    first.show();
    second.show();
    app.WatchWindow(&first);
    app.WatchWindow(&second);
    bool secondClosed = false;
    QTimer::singleShot(0, &first, [&] { first.close(); });
    // At 200 ms the loop must still be running; secondClosed being set here proves the close at 0
    // ms did not quit while this window was open.
    QTimer::singleShot(200, &second, [&] {
        secondClosed = true;
        second.close();
    });
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_TRUE(secondClosed) << "quit while a window was still open";

    // With auto-quit off, closing the last watched window leaves the loop running, so only the
    // guard ends it and RunLoop returns -1.
    app.SetAllowAutoQuit(false);
    Window1 third;
    third.show();
    app.WatchWindow(&third);
    QTimer::singleShot(0, &third, [&] { third.close(); });
    EXPECT_EQ(RunLoop(), -1);
}

TEST(App, AboutShowsNameVersionAndCopyright) {
    TheApp().ShowAbout();
    QMessageBox* box = nullptr;
    // The panel is found as a visible top-level QMessageBox, and it must be modeless so it does
    // not block the rest of the program.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->windowTitle().toStdString(),
              (QCoreApplication::applicationName() + QStringLiteral(" について")).toStdString());
    const QString text = box->text();
    EXPECT_TRUE(text.contains(QCoreApplication::applicationName())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("バージョン 1.2.0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(App::Copyright)));
    // Asking again shows the same panel, not a second one.
    TheApp().ShowAbout();
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++shown;
    EXPECT_EQ(shown, 1);
    box->close();
}

TEST(App, ALaterStartShowsTheOpenStripAsANormalWindowInFront) {
    struct Case {
        const char* what;
        std::function<void(Window1&)> leave;
    };
    // Each case leaves the open strip in another state; ShowOpenWindowsInFront must find it and
    // bring it back visible, not minimized, and active.
    const std::vector<Case> cases = {
        {"as it is", [](Window1&) {}},
        {"minimized", [](Window1& w) { w.showMinimized(); }},
        {"hidden", [](Window1& w) { w.hide(); }},
        {"minimized, then hidden",
         [](Window1& w) {
             w.showMinimized();
             w.hide();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window1 window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        c.leave(window);
        EXPECT_TRUE(TheApp().ShowOpenWindowsInFront());
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
}

TEST(App, ALaterStartFindsNoStripBeforeItOpensOrAfterItCloses) {
    Window1 window;
    // A Window1 that was never shown, and one shown and then closed, are not the open strip: the
    // call returns false and shows neither.
    EXPECT_FALSE(TheApp().ShowOpenWindowsInFront());
    EXPECT_FALSE(window.isVisible()) << "shown before its opening";
    window.show();
    window.close();
    EXPECT_FALSE(TheApp().ShowOpenWindowsInFront());
    EXPECT_FALSE(window.isVisible()) << "shown again after its closing";
}

TEST(General, BringFrontmostMeActivatesTheProgramsWindow) {
    Window1 window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    General::BringFrontmostMe();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    // Once more changes nothing.
    General::BringFrontmostMe();
    EXPECT_TRUE(window.isActiveWindow());
}

}  // namespace

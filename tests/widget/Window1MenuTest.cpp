// The menu bar in the program itself: the App and the strip share one bar, and its
// shortcuts act in the strip's text area and end the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/App.h"
#include "app/MainMenuBar.h"
#include "app/Window1.h"
#include "platform/SpecialFolder.h"
#include "tests/fakes/FileText.h"
#include "tests/fakes/MsgBoxRecorder.h"
#include "tests/fakes/TempXdgFolders.h"

namespace {

using namespace std::chrono_literals;

App& TheApp() {
    App* app = App::Instance();
    if (!app) throw std::logic_error("the widget tests must run on an App");
    return *app;
}

// The strip the running App opened, active, with its text area focused; nullptr when
// there is none.
Window1* FocusedStrip() {
    Window1* strip = Window1::Existing();
    if (!strip) return nullptr;
    strip->activateWindow();
    (void)QTest::qWaitForWindowActive(strip);
    strip->TextArea1()->setFocus();
    return strip;
}

// App::Run's exit status; -1 when it has not quit within limit.
int RunTheApp(std::chrono::milliseconds limit) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(limit);
    return TheApp().Run();
}

class Window1Menu : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<Window1>();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->TextArea1()->setFocus();
        QApplication::processEvents();
    }
    std::unique_ptr<Window1> window;
};

TEST_F(Window1Menu, TheAppAndTheStripHoldTheSameMenuBar) {
    ASSERT_NE(TheApp().MenuBar(), nullptr);
    EXPECT_EQ(TheApp().MenuBar(), GetMainMenuBar());
    ASSERT_EQ(window->MenuBar(), TheApp().MenuBar());
    // The strip's item accessors reach the rows of that bar.
    EXPECT_EQ(window->FileClose(), GetMainMenuBar()->Child("FileMenu")->Child("FileClose"));
    EXPECT_EQ(window->EditFind()->Shortcut(), "Cmd+F");
    EXPECT_EQ(window->FileQuit()->Text(), "Quit");
    EXPECT_EQ(window->UntitledSeparator()->Text(), "-");
    EXPECT_EQ(window->EditMenu()->Count(), 10);
}

TEST_F(Window1Menu, EditShortcutsActOnTheTextArea) {
    platform::DesktopTextArea* area = window->TextArea1();
    QTest::keyClicks(area, "typed");
    ASSERT_EQ(area->toPlainText(), "typed");
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(area->toPlainText(), "");
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(area->toPlainText(), "typed");
    // Nothing left to redo: the item is disabled when the key comes again.
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(window->EditRedo()->Enabled());
    EXPECT_EQ(area->toPlainText(), "typed");
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(area->textCursor().selectedText(), "typed");
}

// Close and Quit by their shortcuts end App::Run; the strip's closing runs.
class Window1Ending : public ::testing::TestWithParam<Qt::Key> {};

TEST_P(Window1Ending, ShortcutEndsTheProgram) {
    App& app = TheApp();
    ASSERT_EQ(Window1::Existing(), nullptr);
    bool typed = false;
    QTimer::singleShot(100, &app, [&] {
        Window1* strip = FocusedStrip();
        if (!strip) return;
        QTest::keyClicks(strip->TextArea1(), "bye");
        typed = strip->TextArea1()->toPlainText() == "bye";
        QTest::keyClick(strip->TextArea1(), GetParam(), Qt::ControlModifier);
    });
    EXPECT_EQ(RunTheApp(3s), 0);
    EXPECT_TRUE(typed);
    EXPECT_EQ(Window1::Existing(), nullptr);
    app.SetAllowAutoQuit(false);
}

INSTANTIATE_TEST_SUITE_P(CloseAndQuit, Window1Ending, ::testing::Values(Qt::Key_W, Qt::Key_Q));

// Quit while the strip cannot keep its text: it refuses once, in one message, and the
// program goes on with the text; once the text can be kept, closing ends the program.
TEST(Window1Quit, AStripThatCannotKeepItsTextRefusesOnceAndTheProgramStays) {
    App& app = TheApp();
    ASSERT_EQ(Window1::Existing(), nullptr);
    TempXdgFolders xdg;
    platform::SpecialFolder::SetExecutableFileForTesting(SORVANE_BUNDLE_EXECUTABLE);
    const std::filesystem::path autosave = xdg.cache / "com.velmora.sorvane" / "AutoSave.txt";
    WriteText(autosave.parent_path(), "in the way");  // the autosave folder cannot be made
    MsgBoxRecorder boxes;
    size_t boxesAfterQuit = 0;
    bool stayed = false;
    // Runs only while the program goes on after the Quit.
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&] {
        Window1* strip = Window1::Existing();
        stayed =
            strip && strip->isVisible() && strip->TextArea1()->Text() == QStringLiteral("残す文");
        std::filesystem::remove(autosave.parent_path());
        if (strip) strip->close();
    });
    QTimer::singleShot(100, &app, [&] {
        Window1* strip = FocusedStrip();
        if (!strip) return;
        strip->TextArea1()->SetText(QStringLiteral("残す文"));
        QTest::keyClick(strip->TextArea1(), Qt::Key_Q, Qt::ControlModifier);
        boxesAfterQuit = boxes.shown.size();
        later.start(300);
    });
    EXPECT_EQ(RunTheApp(5s), 0);
    EXPECT_EQ(boxesAfterQuit, 1u);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(ReadTextIfExists(autosave), "残す文");
    EXPECT_EQ(Window1::Existing(), nullptr);
    app.SetAllowAutoQuit(false);
}

}  // namespace

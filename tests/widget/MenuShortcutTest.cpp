// The menu bar in a window: its shortcuts reach the action items, which act on the
// text area and the window through the responder chain; menus realised in Qt follow
// the model's state.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <map>
#include <memory>

#include "app/MainMenuBar.h"
#include "platform/MenuItem.h"
#include "platform/qt/Menus.h"
#include "platform/qt/Responders.h"
#include "tests/fakes/ScopedMenuBar.h"

namespace {

using platform::DesktopMenuItem;
using platform::NSObject;

// A strip-like window: a text area in a window, both responders, the menu bar
// installed on the application and the window.
class MenuWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new QPlainTextEdit(window);
        area->setMinimumSize(1, 1);
        layout->addWidget(area);
        window->resize(600, 38);
        platform::qt::AttachWindowResponder(*window);
        platform::qt::AttachTextAreaResponder(*area);
        bar = std::make_shared<MainMenuBar>();
        appBar = std::make_unique<fakes::ScopedApplicationMenuBar>(bar);
        platform::qt::InstallMenuBar(*window, bar);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        area->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), area);
    }
    void TearDown() override {
        delete window;
        appBar.reset();
    }

    std::shared_ptr<DesktopMenuItem> Item(const char* menu, const char* name) {
        return bar->Child(menu)->Child(name);
    }

    QWidget* window = nullptr;
    QPlainTextEdit* area = nullptr;
    std::shared_ptr<MainMenuBar> bar;
    std::unique_ptr<fakes::ScopedApplicationMenuBar> appBar;
};

TEST_F(MenuWindow, UndoAndRedoShortcutsUndoAndRedoTyping) {
    QTest::keyClicks(area, "abc");
    ASSERT_EQ(area->toPlainText(), "abc");
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(area->toPlainText(), "");
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(area->toPlainText(), "abc");
}

TEST_F(MenuWindow, ShortcutsGoThroughTheMenuItemsNotTheTextAreasOwnKeys) {
    // Replace the text area's actions with counters: the keys must reach them.
    auto& responder = *platform::qt::WidgetResponder::Of(area);
    std::map<std::string, int> sent;
    for (const char* action : {"undo:", "redo:", "selectAll:"})
        responder.implement(action, [&sent, action](NSObject*) { ++sent[action]; });
    // Two undo steps, one of them undone: both undo and redo are possible.
    QTextCursor cursor = area->textCursor();
    cursor.insertText("one");
    cursor.beginEditBlock();
    cursor.insertText(" two");
    cursor.endEditBlock();
    area->undo();
    ASSERT_EQ(area->toPlainText(), "one");

    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(sent, (std::map<std::string, int>{{"undo:", 1}, {"redo:", 1}, {"selectAll:", 1}}));
    EXPECT_EQ(area->toPlainText(), "one");
    EXPECT_FALSE(area->textCursor().hasSelection());
}

TEST_F(MenuWindow, RedoShortcutDoesNothingWhenThereIsNothingToRedo) {
    auto& responder = *platform::qt::WidgetResponder::Of(area);
    int redos = 0;
    responder.implement("redo:", [&](NSObject*) { ++redos; });
    QTest::keyClicks(area, "abc");
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(redos, 0);
    EXPECT_FALSE(Item("EditMenu", "EditRedo")->Enabled());
}

TEST_F(MenuWindow, SelectAllSelectsTheWholeText) {
    QTest::keyClicks(area, "one two");
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(area->textCursor().selectedText(), "one two");
}

TEST_F(MenuWindow, CloseShortcutClosesTheWindow) {
    QTest::keyClick(area, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MenuWindow, TheStripDrawsNoMenuRowAndTheBarCanBeRemoved) {
    EXPECT_EQ(platform::qt::InstalledMenuBar(*window), bar);
    // The menu bar object is made once the event loop runs.
    QCoreApplication::sendPostedEvents();
    for (QMenuBar* menuBar : window->findChildren<QMenuBar*>())
        EXPECT_TRUE(menuBar->isNativeMenuBar());
    EXPECT_EQ(window->height(), 38);
    EXPECT_EQ(area->geometry(), window->rect());

    platform::qt::InstallMenuBar(*window, nullptr);
    EXPECT_EQ(platform::qt::InstalledMenuBar(*window), nullptr);
    QTest::keyClick(area, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MenuWindow, FindShowsAFindFieldThatSearchesTheText) {
    area->setPlainText("alpha beta alpha");
    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier);
    QLineEdit* field = platform::qt::FindField(*area);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("検索"));
    QTest::keyClicks(field, "beta");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(area->textCursor().selectedText(), "beta");
    EXPECT_EQ(area->textCursor().selectionStart(), 6);
    QTest::keyClick(field, Qt::Key_Return);  // wraps to the only other match
    EXPECT_EQ(area->textCursor().selectionStart(), 6);
    field->setText("alpha");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(area->textCursor().selectionStart(), 11);

    window->close();  // the field goes with its window
    EXPECT_FALSE(field->isVisible());
}

TEST_F(MenuWindow, RealisedEditMenuShowsTheStateBeforeItOpens) {
    std::unique_ptr<QMenuBar> menuBar(platform::qt::BuildMenuBar(bar));
    ASSERT_EQ(menuBar->actions().size(), 2);
    QMenu* edit = menuBar->actions()[1]->menu();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->title(), "Edit");
    const QList<QAction*> actions = edit->actions();
    ASSERT_EQ(actions.size(), 10);
    QAction* undo = actions[0];
    QAction* redo = actions[1];
    QAction* selectAll = actions[7];
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(undo->text(), "&Undo");
    EXPECT_EQ(redo->shortcut(), QKeySequence("Ctrl+Shift+Z"));

    QTest::keyClicks(area, "abc");
    emit edit->aboutToShow();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    area->undo();
    emit edit->aboutToShow();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());

    area->setPlainText("all of it");
    selectAll->trigger();
    EXPECT_EQ(area->textCursor().selectedText(), "all of it");

    // Delete has no handler of the program: as a standard edit item it removes the
    // selection of the focused text area, and is disabled without one.
    QAction* clear = actions[6];
    EXPECT_EQ(clear->text(), "Delete");
    emit edit->aboutToShow();
    ASSERT_TRUE(clear->isEnabled());
    clear->trigger();
    EXPECT_EQ(area->toPlainText(), "");
    emit edit->aboutToShow();
    EXPECT_FALSE(clear->isEnabled());
}

TEST(Shortcuts, ShortcutTextsBecomeKeySequences) {
    struct Case {
        const char* text;
        QKeySequence expected;
    };
    for (const Case& c : std::vector<Case>{
             {"Cmd+W", QKeySequence(Qt::CTRL | Qt::Key_W)},
             {"Cmd+Shift+Z", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
             {"cmd+a", QKeySequence(Qt::CTRL | Qt::Key_A)},
             {"Option+F", QKeySequence(Qt::ALT | Qt::Key_F)},
             {"Ctrl+K", QKeySequence(Qt::META | Qt::Key_K)},
             {"", QKeySequence()},
             {"Hyper+X", QKeySequence()},
             {"Cmd+", QKeySequence()},
         }) {
        EXPECT_EQ(platform::qt::KeySequenceFromShortcut(c.text), c.expected) << c.text;
    }
}

TEST(ContextualMenu, ChoicesReachTheirHandlerOrTheFallbackWithTheirTag) {
    QMenu menu;
    auto base = std::make_shared<DesktopMenuItem>();
    auto plain = std::make_shared<DesktopMenuItem>("Plain", 7);
    plain->SetHasCheckMark(true);
    auto off = std::make_shared<DesktopMenuItem>("Off", 8);
    off->SetEnabled(false);
    auto sub = std::make_shared<DesktopMenuItem>("Sub");
    auto inner = std::make_shared<DesktopMenuItem>("Inner", 14);
    sub->AddMenu(inner);
    auto handled = std::make_shared<DesktopMenuItem>("Handled", 9);
    int handledRuns = 0;
    handled->SetMenuItemSelectedHandler([&](DesktopMenuItem&) {
        ++handledRuns;
        return true;
    });
    int prepared = 0;
    plain->SetMenuBarSelectedHandler([&](DesktopMenuItem&) { ++prepared; });
    for (auto& item : {plain, off, std::make_shared<DesktopMenuItem>("-"), sub, handled})
        base->AddMenu(item);

    std::vector<std::int64_t> chosen;
    platform::qt::AppendMenuItems(menu, base, [&](DesktopMenuItem& item) {
        chosen.push_back(item.Tag());
        return false;
    });
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_FALSE(actions[1]->isEnabled());  // kept as given, no auto-enabling here
    EXPECT_TRUE(actions[2]->isSeparator());
    ASSERT_NE(actions[3]->menu(), nullptr);

    emit menu.aboutToShow();
    EXPECT_EQ(prepared, 1);
    EXPECT_FALSE(actions[1]->isEnabled());

    // The chosen QAction leads back to its item.
    EXPECT_EQ(platform::qt::MenuItemFor(actions[3]->menu()->actions()[0]), inner);
    EXPECT_EQ(platform::qt::MenuItemFor(actions[0]), plain);
    QAction stranger;
    EXPECT_EQ(platform::qt::MenuItemFor(&stranger), nullptr);

    actions[0]->trigger();
    actions[3]->menu()->actions()[0]->trigger();
    actions[4]->trigger();
    EXPECT_EQ(chosen, (std::vector<std::int64_t>{7, 14}));
    EXPECT_EQ(handledRuns, 1);
}

// Closing the only window, or quitting, by the shortcut ends the event loop.
class MenuQuit : public ::testing::TestWithParam<Qt::Key> {};

TEST_P(MenuQuit, ShortcutOnTheOnlyWindowEndsTheProgram) {
    auto* window = new QWidget;
    auto* area = new QPlainTextEdit(window);
    (new QVBoxLayout(window))->addWidget(area);
    platform::qt::AttachWindowResponder(*window);
    platform::qt::AttachTextAreaResponder(*area);
    auto bar = std::make_shared<MainMenuBar>();
    fakes::ScopedApplicationMenuBar appBar(bar);
    platform::qt::InstallMenuBar(*window, bar);
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(true);
    window->show();

    bool timedOut = false;
    // Both timers belong to the window: one left waiting when the test ends goes with
    // it, and cannot end another test's event loop or write to this one's locals.
    QTimer::singleShot(0, window, [&] {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
        area->setFocus();
        QTest::keyClick(area, GetParam(), Qt::ControlModifier);
    });
    QTimer::singleShot(5000, window, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    const int rc = QApplication::exec();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(window->isVisible());
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
    // The last window's closing posts Qt's own Quit as well; Quit's exit() ends the loop
    // before it comes, and a later test's event loop or session watch would take it.
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    delete window;
}

INSTANTIATE_TEST_SUITE_P(CloseAndQuit, MenuQuit, ::testing::Values(Qt::Key_W, Qt::Key_Q));

}  // namespace

// The native-menu and responder-chain model the action menu items work on, and the
// native menu that mirrors the application's menu bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/MenuItem.h"
#include "platform/NativeMenu.h"

namespace {

using platform::NSApplication;
using platform::NSMenu;
using platform::NSMenuItem;
using platform::NSObject;
using platform::NSResponder;

// Links the text responder to the window and then to the shared application. The application's
// first responder is read through a provider lambda that returns the `first` field, so a test
// moves the focus just by assigning `first`.
class ChainTest : public ::testing::Test {
  protected:
    // The provider captures `this` and reads `first` at each lookup, not once at set-up time.
    void SetUp() override {
        text.setNextResponder(&window);
        window.setNextResponder(app);
        app->setFirstResponderProvider([this] { return first; });
    }
    // The application object is shared by all tests, so the provider capturing this fixture and
    // any terminate: handler are cleared here. Otherwise a later test could call into a destroyed
    // fixture.
    void TearDown() override {
        app->setFirstResponderProvider(nullptr);
        app->implement("terminate:", nullptr);
    }

    // Not owned by the fixture; TearDown removes what the tests bind on it.
    NSApplication* app = NSApplication::sharedApplication();
    NSResponder text;
    NSResponder window;
    // Where the chain walk begins when no explicit target is given.
    NSResponder* first = &text;
    // Records handler calls in the order they happen, to show which responder handled each action.
    std::vector<std::string> log;
};

// Each action goes to the nearest responder, counted from the focus, that implements it. undo: is
// implemented by both the text and the window but goes to the text, which comes first. selectAll:
// is implemented by no one, so it gives a null target and sendAction returns false.
TEST_F(ChainTest, TheFirstObjectAlongTheChainThatImplementsTheActionReceivesIt) {
    text.implement("undo:", [this](NSObject*) { log.push_back("text undo"); });
    window.implement("undo:", [this](NSObject*) { log.push_back("window undo"); });
    window.implement("performClose:", [this](NSObject*) { log.push_back("window close"); });
    app->implement("terminate:", [this](NSObject*) { log.push_back("app terminate"); });

    struct Case {
        std::string action;
        NSObject* expected;
    };
    for (const Case& c : std::vector<Case>{{"undo:", &text},
                                           {"performClose:", &window},
                                           {"terminate:", app},
                                           {"selectAll:", nullptr}}) {
        // A null target and null sender make the search start at the first responder.
        EXPECT_EQ(app->targetForAction(c.action, nullptr, nullptr), c.expected) << c.action;
    }

    // sendAction returns true only when a receiver was found and called; the log afterwards shows
    // the window's undo: handler never ran.
    EXPECT_TRUE(app->sendAction("undo:", nullptr, nullptr));
    EXPECT_TRUE(app->sendAction("performClose:", nullptr, nullptr));
    EXPECT_TRUE(app->sendAction("terminate:", nullptr, nullptr));
    EXPECT_FALSE(app->sendAction("selectAll:", nullptr, nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"text undo", "window close", "app terminate"}));
}

TEST_F(ChainTest, TheChainStartsWhereTheFocusIsAndAnExplicitTargetSkipsIt) {
    text.implement("undo:", [this](NSObject*) { log.push_back("text"); });
    window.implement("undo:", [this](NSObject*) { log.push_back("window"); });

    // The text still implements undo:, but the walk starts at the window and never goes back to
    // the text.
    first = &window;  // focus left the text area
    EXPECT_EQ(app->targetForAction("undo:", nullptr, nullptr), &window);

    first = nullptr;  // nothing focused: only the application is asked
    // The window's undo: handler is not reached, because the walk begins at the missing focus and
    // only the application, which lacks undo:, is asked.
    EXPECT_EQ(app->targetForAction("undo:", nullptr, nullptr), nullptr);

    // A target is used as it is, wherever the focus is, and passes the sender on.
    NSMenuItem sender("Undo");
    // Set by the handler, to show that sendAction passes its third argument on as the sender.
    NSObject* seen = nullptr;
    text.implement("undo:", [&](NSObject* s) { seen = s; });
    EXPECT_EQ(app->targetForAction("undo:", &text, nullptr), &text);
    EXPECT_TRUE(app->sendAction("undo:", &text, &sender));
    EXPECT_EQ(seen, &sender);
    // The explicit target lacks redo:, and no other responder implements it either, so the result
    // is null and the send fails.
    EXPECT_EQ(app->targetForAction("redo:", &text, nullptr), nullptr);
    EXPECT_FALSE(app->sendAction("redo:", &text, &sender));
}

// validateMenuItem: and undoManager are reported only after a validator or an undo manager is set;
// validateUserInterfaceItem: stays false either way.
TEST_F(ChainTest, ResponderAnswersForItsValidationAndUndoManagerOnlyWhenItHasThem) {
    EXPECT_FALSE(text.respondsToSelector("validateMenuItem:"));
    EXPECT_FALSE(text.respondsToSelector("validateUserInterfaceItem:"));
    EXPECT_FALSE(text.respondsToSelector("undoManager"));
    EXPECT_EQ(text.undoManager(), nullptr);

    // An undo manager with fixed answers, so canRedo() shows that the returned pointer is the one
    // that was set.
    struct Redoable : platform::NSUndoManager {
        bool canUndo() const override { return false; }
        bool canRedo() const override { return true; }
    };
    // Accepts only items tagged 7; the fresh item "X" fails until its tag is set.
    text.setMenuItemValidator([](NSMenuItem* item) { return item && item->tag() == 7; });
    text.setUndoManager(std::make_shared<Redoable>());
    EXPECT_TRUE(text.respondsToSelector("validateMenuItem:"));
    EXPECT_FALSE(text.respondsToSelector("validateUserInterfaceItem:"));
    ASSERT_NE(text.undoManager(), nullptr);
    EXPECT_TRUE(text.undoManager()->canRedo());

    NSMenuItem item("X");
    EXPECT_FALSE(text.validateMenuItem(&item));
    item.setTag(7);
    EXPECT_TRUE(text.validateMenuItem(&item));
}

// Titles on native items are compared exactly: case matters, and the ampersand is kept, so "AB" is
// not found. Of two "Copy" items, the first one added is returned. Index 3 is past the three items
// and gives null.
TEST(NativeMenu, ItemWithTitleFindsTheFirstExactMatch) {
    NSMenu menu;
    NSMenuItem* first = menu.addItemWithTitle("Copy");
    NSMenuItem* second = menu.addItemWithTitle("Copy");
    menu.addItemWithTitle("A&B");
    ASSERT_NE(first, second);
    EXPECT_EQ(menu.itemWithTitle("Copy"), first);
    EXPECT_EQ(menu.itemWithTitle("copy"), nullptr);
    EXPECT_EQ(menu.itemWithTitle("AB"), nullptr);
    EXPECT_NE(menu.itemWithTitle("A&B"), nullptr);
    EXPECT_EQ(menu.itemAtIndex(3), nullptr);
}

// Only the first ampersand is removed, so "&A&B" and "A&&B" both show "A&B". A lone "&" shows as
// an empty title.
TEST(MenuModel, DisplayTitleDropsOnlyTheFirstAmpersand) {
    struct Case {
        std::string text, shown;
    };
    for (const Case& c : std::vector<Case>{{"&Undo", "Undo"},
                                           {"Sa&ve", "Save"},
                                           {"A&&B", "A&B"},
                                           {"&A&B", "A&B"},
                                           {"Plain", "Plain"},
                                           {"&", ""},
                                           {"", ""}}) {
        EXPECT_EQ(platform::DisplayTitle(c.text), c.shown) << c.text;
    }
}

// A null child is ignored, so the count is 2, and indexes outside 0..1 on either side give null.
// Child returns the first child with that name; once it is removed, the second one is found.
TEST(MenuModel, ChildrenAreReachedByIndexAndByName) {
    platform::DesktopMenuItem menu("Edit");
    auto a = std::make_shared<platform::DesktopMenuItem>("Cut");
    a->SetName("EditCut");
    auto b = std::make_shared<platform::DesktopMenuItem>("Cut again");
    b->SetName("EditCut");
    menu.AddMenu(a);
    menu.AddMenu(nullptr);  // ignored
    menu.AddMenu(b);
    EXPECT_EQ(menu.Count(), 2);
    EXPECT_EQ(menu.MenuAt(0), a);
    EXPECT_EQ(menu.MenuAt(1), b);
    EXPECT_EQ(menu.MenuAt(2), nullptr);
    EXPECT_EQ(menu.MenuAt(-1), nullptr);
    EXPECT_EQ(menu.Child("EditCut"), a);  // the first of that name
    EXPECT_EQ(menu.Child("Nothing"), nullptr);
    menu.RemoveMenuAt(0);
    EXPECT_EQ(menu.Child("EditCut"), b);
}

// The native main menu is built from the desktop bar using display titles, so "&Edit" is found as
// "Edit". The "-" child still counts as one of Edit's two items, and Undo has no children, so it
// gets no submenu.
TEST(MenuModel, TheMainMenuMirrorsTheApplicationMenuBarAndFollowsItsChanges) {
    auto bar = std::make_shared<platform::DesktopMenuBar>();
    auto edit = std::make_shared<platform::DesktopMenuItem>("&Edit");
    auto undo = std::make_shared<platform::DesktopMenuItem>("&Undo");
    edit->AddMenu(undo);
    edit->AddMenu(std::make_shared<platform::DesktopMenuItem>("-"));
    bar->AddMenu(edit);
    platform::SetApplicationMenuBar(bar);
    auto* app = NSApplication::sharedApplication();

    NSMenu* main = app->mainMenu();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->numberOfItems(), 1);
    NSMenuItem* editItem = main->itemWithTitle("Edit");
    ASSERT_NE(editItem, nullptr);
    ASSERT_NE(editItem->submenu(), nullptr);
    EXPECT_EQ(editItem->submenu()->numberOfItems(), 2);
    NSMenuItem* undoItem = editItem->submenu()->itemWithTitle("Undo");
    ASSERT_NE(undoItem, nullptr);
    EXPECT_EQ(undoItem->submenu(), nullptr);

    // Unchanged bar: the same native objects, with what was bound on them.
    undoItem->setTag(42);
    // Asking for the main menu again returns the same native item, with its tag 42 still set.
    EXPECT_EQ(app->mainMenu()->itemWithTitle("Edit")->submenu()->itemWithTitle("Undo")->tag(), 42);

    // Changing a child's text makes the next read rebuild the submenu: the old title is gone and
    // the new display title is found.
    undo->SetText("&Undo Typing");
    NSMenu* rebuilt = app->mainMenu()->itemWithTitle("Edit")->submenu();
    EXPECT_EQ(rebuilt->itemWithTitle("Undo"), nullptr);
    EXPECT_NE(rebuilt->itemWithTitle("Undo Typing"), nullptr);

    // Clearing the bar clears both the stored bar and the native main menu.
    platform::SetApplicationMenuBar(nullptr);
    EXPECT_EQ(platform::ApplicationMenuBar(), nullptr);
    EXPECT_EQ(app->mainMenu(), nullptr);
}

}  // namespace

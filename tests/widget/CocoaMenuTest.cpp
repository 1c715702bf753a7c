// The action menu items: finding an item's parent and native counterpart, binding,
// enabling by the receiver, and sending the action. The native menu here is made by
// hand, so the title match is checked against titles the test chose.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CocoaMenu.h"
#include "platform/MenuItem.h"
#include "platform/NativeMenu.h"
#include "tests/fakes/ScopedMenuBar.h"

namespace CocoaMenu {
// Only forwards to CocoaMenuItem's static lookups for parent, native menu and native item, so the
// tests below can call them; it sits in namespace CocoaMenu beside them.
struct CocoaMenuAccess {
    static platform::DesktopMenuItem* GetParentOf(const platform::DesktopMenuItem* item) {
        return CocoaMenuItem::GetParentOf(item);
    }
    static platform::NSMenu* GetNSMenu(const platform::DesktopMenuItem* item) {
        return CocoaMenuItem::GetNSMenu(item);
    }
    static platform::NSMenuItem* GetNSMenuItem(const platform::DesktopMenuItem* item) {
        return CocoaMenuItem::GetNSMenuItem(item);
    }
};
}  // namespace CocoaMenu

namespace {

using CocoaMenu::CocoaMenuAccess;
using platform::DesktopMenuBar;
using platform::DesktopMenuItem;
using platform::NSApplication;
using platform::NSMenu;
using platform::NSMenuItem;
using platform::NSObject;
using platform::NSResponder;

template <class T = DesktopMenuItem>
std::shared_ptr<T> Item(const std::string& text) {
    auto item = std::make_shared<T>();
    item->SetText(text);
    return item;
}

// Records what EnableMenu was given, after the base rule ran.
template <class Base>
class Recording : public Base {
  public:
    bool enableMenuRan = false;
    // Starts at the non-null value 1, which is never dereferenced, so a test can tell EnableMenu
    // being given null apart from it never having run.
    NSObject* enableMenuReceiver = reinterpret_cast<NSObject*>(1);

  protected:
    // Records first and then runs the base rule, so the item's enabled state afterwards is still
    // the one the rule under test produced.
    void Event_EnableMenu(NSObject* receiver) override {
        enableMenuRan = true;
        enableMenuReceiver = receiver;
        Base::Event_EnableMenu(receiver);
    }
};

// canUndo is always false and canRedo is fixed at construction, so each Redo case sets the one
// answer it needs.
class UndoState : public platform::NSUndoManager {
  public:
    explicit UndoState(bool redo) : redo_(redo) {}
    bool canUndo() const override { return false; }
    bool canRedo() const override { return redo_; }

  private:
    bool redo_;
};

class CocoaMenuTest : public ::testing::Test {
  protected:
    // The chain most tests use is text, then window, then the application, with text as first
    // responder until a test swaps the provider.
    void SetUp() override {
        text.setNextResponder(&window);
        window.setNextResponder(app);
        app->setFirstResponderProvider([this] { return &text; });
    }
    void TearDown() override {
        // The bar scope goes first so the earlier application bar is back before the next test,
        // and the provider is cleared so no lambda outlives this fixture's text.
        appBar.reset();
        app->setFirstResponderProvider(nullptr);
    }

    // A bar holding File (with the given items) and Edit; its native main menu made
    // by hand with the given titles under "File".
    void Install(const std::vector<std::shared_ptr<DesktopMenuItem>>& fileItems,
                 const std::vector<std::string>& nativeTitles) {
        bar = std::make_shared<DesktopMenuBar>();
        file = Item("&File");
        for (const auto& item : fileItems) file->AddMenu(item);
        bar->AddMenu(file);
        edit = Item("Edit");
        bar->AddMenu(edit);
        appBar.reset();  // the previous one is restored first
        appBar = std::make_unique<fakes::ScopedApplicationMenuBar>(bar);

        // The native side mirrors the bar's top-level titles without their ampersand, and the File
        // submenu holds exactly nativeTitles in that order, so any duplicates and decoys come from
        // the test.
        auto main = std::make_shared<NSMenu>();
        auto fileMenu = std::make_shared<NSMenu>("File");
        for (const auto& title : nativeTitles) fileMenu->addItemWithTitle(title);
        main->addItemWithTitle("File")->setSubmenu(fileMenu);
        main->addItemWithTitle("Edit")->setSubmenu(std::make_shared<NSMenu>("Edit"));
        nativeFile = fileMenu.get();
        app->setMainMenu(main);
    }

    NSApplication* app = NSApplication::sharedApplication();
    NSResponder text;
    NSResponder window;
    std::shared_ptr<DesktopMenuBar> bar;
    std::shared_ptr<DesktopMenuItem> file;
    std::shared_ptr<DesktopMenuItem> edit;
    NSMenu* nativeFile = nullptr;
    std::unique_ptr<fakes::ScopedApplicationMenuBar> appBar;
};

TEST_F(CocoaMenuTest, ParentSearchClimbsToTheBarAndMatchesTheSameObjectOnly) {
    auto close = Item<CocoaMenu::CocoaMenuItemClose>("Close");
    auto sub = Item("More");
    auto deep = Item("Deep");
    sub->AddMenu(deep);
    Install({close, sub}, {"Close", "More"});

    // The parent search walks the bar held by the application bar scope: the File item's parent is
    // the bar, the bar has none, and a nested item's parent is its submenu item.
    EXPECT_EQ(CocoaMenuAccess::GetParentOf(close.get()), file.get());
    EXPECT_EQ(CocoaMenuAccess::GetParentOf(file.get()), bar.get());
    EXPECT_EQ(CocoaMenuAccess::GetParentOf(bar.get()), nullptr);
    EXPECT_EQ(CocoaMenuAccess::GetParentOf(deep.get()), sub.get());
    EXPECT_EQ(CocoaMenuAccess::GetParentOf(nullptr), nullptr);

    // Matching is by object identity: an item of the same type and text that is not in the bar has
    // neither a parent nor a native item.
    auto lookalike = Item<CocoaMenu::CocoaMenuItemClose>("Close");  // same title, not in bar
    EXPECT_EQ(CocoaMenuAccess::GetParentOf(lookalike.get()), nullptr);
    EXPECT_EQ(CocoaMenuAccess::GetNSMenuItem(lookalike.get()), nullptr);

    // The bar maps to the application's main menu, and each item below it maps to the native item
    // of the same title in its parent's native menu.
    EXPECT_EQ(CocoaMenuAccess::GetNSMenu(bar.get()), app->mainMenu());
    EXPECT_EQ(CocoaMenuAccess::GetNSMenu(file.get()), nativeFile);  // "&File" -> "File"
    EXPECT_EQ(CocoaMenuAccess::GetNSMenuItem(close.get()), nativeFile->itemWithTitle("Close"));
    // "More" has no native submenu here: its child cannot be found.
    EXPECT_EQ(CocoaMenuAccess::GetNSMenuItem(deep.get()), nullptr);

    // With the application bar replaced by null for this scope, nothing resolves, even items that
    // the fixture's bar still holds.
    fakes::ScopedApplicationMenuBar none(nullptr);
    EXPECT_EQ(CocoaMenuAccess::GetParentOf(close.get()), nullptr);
    EXPECT_EQ(CocoaMenuAccess::GetNSMenuItem(close.get()), nullptr);
}

TEST_F(CocoaMenuTest, NativeItemIsFoundByTheTitleWithItsFirstAmpersandRemoved) {
    struct Case {
        std::string text;
        std::string nativeTitle;  // expected match, "" for none
    };
    // Only the first ampersand is dropped: "&A&B" becomes "A&B" and matches, "A&&B" also becomes
    // "A&B", while "AB" matches none of the four native titles.
    const std::vector<Case> cases{
        {"&Undo", "Undo"}, {"Sa&ve", "Save"}, {"A&&B", "A&B"}, {"&A&B", "A&B"}, {"AB", ""}};
    for (const Case& c : cases) {
        auto item = Item<CocoaMenu::CocoaMenuItemUndo>(c.text);
        Install({item}, {"Undo", "Save", "A&B", "&Undo"});
        NSMenuItem* found = CocoaMenuAccess::GetNSMenuItem(item.get());
        if (c.nativeTitle.empty()) {
            EXPECT_EQ(found, nullptr) << c.text;
        } else {
            ASSERT_NE(found, nullptr) << c.text;
            EXPECT_EQ(found, nativeFile->itemWithTitle(c.nativeTitle)) << c.text;
        }
    }
}

TEST_F(CocoaMenuTest, SameTitleSiblingsBothBindTheFirstNativeItem) {
    auto first = Item<CocoaMenu::CocoaMenuItemSelectAll>("Select");
    auto second = Item<CocoaMenu::CocoaMenuItemFind>("Select");
    Install({first, second}, {"Select", "Select"});
    // Both items resolve to index 0, so whichever was selected last decides that native item's
    // action and tag, and index 1 is never bound.
    NSMenuItem* nativeFirst = nativeFile->itemAtIndex(0);
    NSMenuItem* nativeSecond = nativeFile->itemAtIndex(1);

    EXPECT_EQ(CocoaMenuAccess::GetNSMenuItem(first.get()), nativeFirst);
    EXPECT_EQ(CocoaMenuAccess::GetNSMenuItem(second.get()), nativeFirst);

    // Find binds performFindPanelAction: with tag 1; SelectAll then rebinds selectAll: and puts
    // the tag back to 0.
    second->MenuBarSelected();
    EXPECT_EQ(nativeFirst->action(), "performFindPanelAction:");
    EXPECT_EQ(nativeFirst->tag(), 1);
    EXPECT_EQ(nativeSecond->action(), "");
    first->MenuBarSelected();
    EXPECT_EQ(nativeFirst->action(), "selectAll:");
    EXPECT_EQ(nativeFirst->tag(), 0);
}

TEST_F(CocoaMenuTest, BindsTargetActionAndTagOnTheNativeItem) {
    auto close = Item<CocoaMenu::CocoaMenuItemClose>("Close");
    Install({close}, {"Close"});
    NSMenuItem* native = nativeFile->itemWithTitle("Close");
    // Target and tag are preset so the test sees MenuBarSelected overwrite target, action and tag
    // together.
    native->setTarget(&text);
    native->setTag(9);

    close->MenuBarSelected();
    EXPECT_EQ(native->target(), nullptr);  // the responder chain
    EXPECT_EQ(native->action(), "performClose:");
    EXPECT_EQ(native->tag(), 0);
    EXPECT_EQ(close->ActionSelector(), "performClose:");
}

TEST_F(CocoaMenuTest, ValidationMatrix) {
    struct Case {
        const char* name;
        int menuItem;  // -1: not implemented, else the answer
        int userInterfaceItem;
        bool enabled;
        std::vector<std::string> asked;
    };
    // The rows give the rule: with no validator the item is enabled; otherwise each implemented
    // validator is asked, menu first, and a single yes enables the item.
    const std::vector<Case> cases{
        {"neither", -1, -1, true, {}},
        {"menu false, ui true", 0, 1, true, {"menu", "ui"}},
        {"menu true, ui false: both asked", 1, 0, true, {"menu", "ui"}},
        {"both false", 0, 0, false, {"menu", "ui"}},
        {"menu only, true", 1, -1, true, {"menu"}},
        {"menu only, false", 0, -1, false, {"menu"}},
        {"ui only, false", -1, 0, false, {"ui"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto undo = std::make_shared<Recording<CocoaMenu::CocoaMenuItemUndo>>();
        undo->SetText("Undo");
        Install({undo}, {"Undo"});
        NSMenuItem* native = nativeFile->itemWithTitle("Undo");

        NSResponder receiver;
        receiver.implement("undo:", [](NSObject*) {});
        std::vector<std::string> asked;
        std::vector<NSMenuItem*> senders;
        if (c.menuItem >= 0)
            receiver.setMenuItemValidator([&, c](NSMenuItem* item) {
                asked.push_back("menu");
                senders.push_back(item);
                return c.menuItem == 1;
            });
        if (c.userInterfaceItem >= 0)
            receiver.setUserInterfaceItemValidator([&, c](NSMenuItem* item) {
                asked.push_back("ui");
                senders.push_back(item);
                return c.userInterfaceItem == 1;
            });
        app->setFirstResponderProvider([&] { return &receiver; });

        undo->SetEnabled(!c.enabled);
        undo->MenuBarSelected();
        EXPECT_EQ(undo->Enabled(), c.enabled);
        EXPECT_EQ(asked, c.asked);
        for (NSMenuItem* sender : senders) EXPECT_EQ(sender, native);
        EXPECT_TRUE(undo->enableMenuRan);
        EXPECT_EQ(undo->enableMenuReceiver, &receiver);
        // Cleared before the next case, since the lambda refers to receiver, which the loop
        // destroys at the end of each pass.
        app->setFirstResponderProvider(nullptr);
    }
}

TEST_F(CocoaMenuTest, NoReceiverDisablesTheItemAndStillRaisesEnableMenuWithNull) {
    auto selectAll = std::make_shared<Recording<CocoaMenu::CocoaMenuItemSelectAll>>();
    selectAll->SetText("Select All");
    Install({selectAll}, {"Select All"});
    selectAll->SetEnabled(true);
    // With no receiver for selectAll: in the chain, the item ends disabled and EnableMenu still
    // runs, given null.
    selectAll->MenuBarSelected();
    EXPECT_FALSE(selectAll->Enabled());
    EXPECT_TRUE(selectAll->enableMenuRan);
    EXPECT_EQ(selectAll->enableMenuReceiver, nullptr);
}

TEST_F(CocoaMenuTest, RedoFollowsTheUndoManagerWhateverTheValidationSays) {
    struct Case {
        const char* name;
        bool hasReceiver;
        bool validates;
        int canRedo;  // -1: no undo manager
        bool enabled;
    };
    // With a receiver for redo:, Enabled follows canRedo even against the validators; without an
    // undo manager, or when redo: is not implemented, the item is disabled.
    const std::vector<Case> cases{
        {"can redo, validation says no", true, false, 1, true},
        {"cannot redo, validation says yes", true, true, 0, false},
        {"no undo manager, validation says yes", true, true, -1, false},
        {"no receiver", false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto redo = Item<CocoaMenu::CocoaMenuItemRedo>("Redo");
        Install({redo}, {"Redo"});
        NSResponder receiver;
        // In the "no receiver" row redo: is not implemented, so the validators that say yes and
        // the undo manager this responder still carries do not enable the item.
        if (c.hasReceiver) receiver.implement("redo:", [](NSObject*) {});
        receiver.setMenuItemValidator([c](NSMenuItem*) { return c.validates; });
        receiver.setUserInterfaceItemValidator([c](NSMenuItem*) { return c.validates; });
        if (c.canRedo >= 0) receiver.setUndoManager(std::make_shared<UndoState>(c.canRedo == 1));
        app->setFirstResponderProvider([&] { return &receiver; });

        redo->SetEnabled(!c.enabled);
        redo->MenuBarSelected();
        EXPECT_EQ(redo->Enabled(), c.enabled);
        app->setFirstResponderProvider(nullptr);
    }
}

TEST_F(CocoaMenuTest, FindPutsTagOneOnItsNativeItemBeforeSendingIt) {
    auto find = Item<CocoaMenu::CocoaMenuItemFind>("Find...");
    Install({find}, {"Find..."});
    NSMenuItem* native = nativeFile->itemWithTitle("Find...");
    // The tag is reset to 0 so the 1 seen in the handler must have been set by MenuItemSelected
    // before the send.
    native->setTag(0);

    NSObject* sender = nullptr;
    std::int64_t tagSeen = -1;
    text.implement("performFindPanelAction:", [&](NSObject* s) {
        sender = s;
        if (auto* item = dynamic_cast<NSMenuItem*>(s)) tagSeen = item->tag();
    });
    // true means a responder received the action; text, as first responder, gets the bound native
    // item as sender.
    EXPECT_TRUE(find->MenuItemSelected());
    EXPECT_EQ(sender, native);
    EXPECT_EQ(tagSeen, 1);
}

TEST_F(CocoaMenuTest, ItemOutsideTheBarIsEnabledByTheChainAndSendsWithoutSender) {
    auto close = Item<CocoaMenu::CocoaMenuItemClose>("Close");
    Install({}, {"Close"});  // a native "Close" exists, but the item is not in the bar
    NSMenuItem* native = nativeFile->itemWithTitle("Close");

    NSObject* sender = reinterpret_cast<NSObject*>(1);
    int closes = 0;
    window.implement("performClose:", [&](NSObject* s) {
        sender = s;
        ++closes;
    });
    // Because the item is not in the bar, nothing is bound on the native "Close"; MenuBarSelected
    // still enables it because window, which is in the chain, implements performClose:.
    close->SetEnabled(false);
    close->MenuBarSelected();
    EXPECT_TRUE(close->Enabled());
    EXPECT_EQ(native->action(), "");  // nothing bound

    // With no native item the action goes out with a null sender; sender starts at 1 to tell null
    // apart from never set.
    EXPECT_TRUE(close->MenuItemSelected());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(sender, nullptr);

    // Validation still applies, asked with no item.
    window.setUserInterfaceItemValidator([](NSMenuItem* item) { return item != nullptr; });
    close->MenuBarSelected();
    EXPECT_FALSE(close->Enabled());
}

TEST_F(CocoaMenuTest, AChoiceNoOneReceivesYieldsFalse) {
    auto undo = Item<CocoaMenu::CocoaMenuItemUndo>("Undo");
    Install({undo}, {"Undo"});
    // With no receiver for undo:, MenuItemSelected returns false and leaves the native tag at 0.
    EXPECT_FALSE(undo->MenuItemSelected());
    EXPECT_EQ(nativeFile->itemWithTitle("Undo")->tag(), 0);

    // The base item names no action: nothing can receive it.
    auto bare = Item<CocoaMenu::CocoaMenuItem>("Bare");
    // This handler would fail the test if called, so the false below also shows the empty selector
    // is never delivered to text.
    text.implement("", [](NSObject*) { FAIL() << "an empty action was delivered"; });
    EXPECT_EQ(bare->ActionSelector(), "");
    EXPECT_FALSE(bare->MenuItemSelected());
}

// An item whose Action handler takes the choice sends nothing.
class Intercepting : public CocoaMenu::CocoaMenuItemUndo {
  protected:
    // Returning true takes the choice: the test below expects MenuItemSelected then to return
    // false and undo: never to reach text.
    bool Event_Action() override { return true; }
};

TEST_F(CocoaMenuTest, ActionHandlerThatTakesTheChoiceStopsTheSend) {
    auto undo = std::make_shared<Intercepting>();
    undo->SetText("Undo");
    Install({undo}, {"Undo"});
    int undos = 0;
    text.implement("undo:", [&](NSObject*) { ++undos; });
    EXPECT_FALSE(undo->MenuItemSelected());
    EXPECT_EQ(undos, 0);
}

}  // namespace

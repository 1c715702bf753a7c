/*
 * Each DesktopMenuItem is matched to its native NSMenuItem without storing a pointer. GetParentOf
 * walks the program's menu bar to find the item's parent, GetNSMenu climbs from that parent up to
 * the main menu and comes back down by displayed title, and GetNSMenuItem takes the item by title
 * from its parent's native menu. Event_MenuBarSelected binds the native item, finds the object
 * that would receive the action and enables the item by that object's validation.
 * Event_MenuItemSelected sends the action. The Redo item replaces the enabling with its receiver's
 * undo manager.
 */
#include "app/CocoaMenu.h"

#include <vector>

namespace CocoaMenu {

using platform::DesktopMenuItem;
using platform::NSMenu;
using platform::NSMenuItem;
using platform::NSObject;
using platform::NSSelectorFromString;

platform::NSApplication* CocoaMenuItem::NSApp() {
    return platform::NSApplication::sharedApplication();
}

NSMenu* CocoaMenuItem::MainMenu() {
    return NSApp()->mainMenu();
}

// Returns null for a null item, when there is no menu bar, and for the bar itself, because only
// children are compared against item.
DesktopMenuItem* CocoaMenuItem::GetParentOf(const DesktopMenuItem* item) {
    auto bar = platform::ApplicationMenuBar();
    if (!item || !bar) return nullptr;
    // Depth first: the menu pushed last is searched next. Only the same object
    // counts; an item with an equal title elsewhere is not the one sought.
    std::vector<DesktopMenuItem*> stack{bar.get()};
    while (!stack.empty()) {
        DesktopMenuItem* menu = stack.back();
        stack.pop_back();
        for (int i = 0; i < menu->Count(); ++i) {
            auto child = menu->MenuAt(i);
            if (!child) continue;
            if (child.get() == item) return menu;
            // Only children that have items of their own are searched further, so leaf rows are
            // never pushed.
            if (child->Count() > 0) stack.push_back(child.get());
        }
    }
    return nullptr;
}

// The recursion ends at the bar, which maps to the main menu, or at the first ancestor with no
// native menu. Submenus are matched by their displayed title, not by identity.
NSMenu* CocoaMenuItem::GetNSMenu(const DesktopMenuItem* item) {
    if (!item) return nullptr;
    if (item == platform::ApplicationMenuBar().get()) return MainMenu();
    NSMenu* parent = GetNSMenu(GetParentOf(item));
    if (!parent) return nullptr;
    NSMenuItem* native = parent->itemWithTitle(platform::DisplayTitle(item->Text()));
    return native ? native->submenu() : nullptr;
}

NSMenuItem* CocoaMenuItem::GetNSMenuItem(const DesktopMenuItem* item) {
    NSMenu* parent = GetNSMenu(GetParentOf(item));
    if (!parent) return nullptr;
    return parent->itemWithTitle(platform::DisplayTitle(item->Text()));
}

platform::Selector CocoaMenuItem::ActionSelector() {
    return NSSelectorFromString(Event_ActionSelectorName());
}

void CocoaMenuItem::Event_MenuBarSelected() {
    NSMenuItem* ns = GetNSMenuItem(this);
    if (ns) {
        // Target, action and tag are set again on every showing, so a subclass's current values
        // reach the native item before it is validated.
        ns->setTarget(Target(ns));
        ns->setAction(ActionSelector());
        ns->setTag(Event_CocoaTag());
    }

    NSObject* receiver = Target(ns);
    // With no explicit target, the application is asked which object in the responder chain would
    // take the action. Passing a null native item is allowed.
    if (!receiver) receiver = NSApp()->targetForAction(ActionSelector(), nullptr, ns);

    if (!receiver) {
        SetEnabled(false);
    } else {
        const bool a = receiver->respondsToSelector(NSSelectorFromString("validateMenuItem:"));
        const bool b =
            receiver->respondsToSelector(NSSelectorFromString("validateUserInterfaceItem:"));
        if (a || b) {
            // Both are asked when both exist, even when the first already enables.
            const bool va = a && receiver->validateMenuItem(ns);
            const bool vb = b && receiver->validateUserInterfaceItem(ns);
            SetEnabled(va || vb);
        } else {
            SetEnabled(true);
        }
    }

    // This runs after SetEnabled, so an override, as in Redo, has the last word on enabling.
    Event_EnableMenu(receiver);
}

bool CocoaMenuItem::Event_MenuItemSelected() {
    NSMenuItem* ns = GetNSMenuItem(this);
    // The tag is set before the action is sent, so the receiver can read it from the sender.
    if (ns) ns->setTag(Event_CocoaTag());
    // When Event_Action returns true, the action is held back and false is returned as if no
    // object had received it.
    if (Event_Action()) return false;
    return NSApp()->sendAction(ActionSelector(), Target(ns), ns);
}

void CocoaMenuItemRedo::Event_EnableMenu(NSObject* receiver) {
    // The receiver is checked for undoManager before it is called. A missing manager disables the
    // item.
    if (receiver && receiver->respondsToSelector(NSSelectorFromString("undoManager"))) {
        platform::NSUndoManager* undo = receiver->undoManager();
        SetEnabled(undo && undo->canRedo());
    } else {
        SetEnabled(false);
    }
}

}  // namespace CocoaMenu

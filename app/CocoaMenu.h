#pragma once
// Menu items that perform a standard action instead of a handler of the program: the
// item binds its native menu item to an action selector, enables itself by the object
// that would receive the action, and when chosen sends the action along the
// responder chain with the native item as sender.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/MenuItem.h"
#include "platform/NativeMenu.h"

namespace CocoaMenu {

class CocoaMenuItem : public platform::DesktopMenuItem {
  public:
    using platform::DesktopMenuItem::DesktopMenuItem;

    void MenuBarSelected() override { Event_MenuBarSelected(); }
    bool MenuItemSelected() override { return Event_MenuItemSelected(); }
    bool HasSelectionHandler() const override { return true; }

    // Chosen: binds the tag, then sends the action unless Action keeps it back; true
    // when some object received it.
    virtual bool Event_MenuItemSelected();
    // About to be shown or chosen: binds target, action and tag on the native item,
    // then enables the item by its receiver and raises EnableMenu.
    virtual void Event_MenuBarSelected();
    virtual platform::Selector ActionSelector();

  protected:
    // The events; a subclass supplies one by overriding it. The defaults are what
    // raising an event without a handler yields.
    // True keeps the item from sending its action.
    virtual bool Event_Action() { return false; }
    virtual std::string Event_ActionSelectorName() { return ""; }
    virtual std::int64_t Event_CocoaTag() { return 0; }
    // Runs last when the item is about to be shown, with the receiver (or null).
    virtual void Event_EnableMenu(platform::NSObject* /*receiver*/) {}
    // The object to receive the action; null means the responder chain.
    virtual platform::NSObject* Event_Target(platform::NSMenuItem* /*native*/) { return nullptr; }

  private:
    platform::NSObject* Target(platform::NSMenuItem* native) { return Event_Target(native); }
    static platform::NSApplication* NSApp();
    static platform::NSMenu* MainMenu();

    // Exposed to the tests through CocoaMenuAccess.
    friend struct CocoaMenuAccess;
    static platform::DesktopMenuItem* GetParentOf(const platform::DesktopMenuItem* item);
    static platform::NSMenu* GetNSMenu(const platform::DesktopMenuItem* item);
    static platform::NSMenuItem* GetNSMenuItem(const platform::DesktopMenuItem* item);
};

class CocoaMenuItemSelectAll : public CocoaMenuItem {
  public:
    using CocoaMenuItem::CocoaMenuItem;

  protected:
    std::string Event_ActionSelectorName() override { return "selectAll:"; }
};

class CocoaMenuItemFindAbstract : public CocoaMenuItem {
  public:
    using CocoaMenuItem::CocoaMenuItem;

  protected:
    std::string Event_ActionSelectorName() override { return "performFindPanelAction:"; }
};

// Tag 1 asks the receiver of the find-panel action to show its find interface.
class CocoaMenuItemFind : public CocoaMenuItemFindAbstract {
  public:
    using CocoaMenuItemFindAbstract::CocoaMenuItemFindAbstract;

  protected:
    std::int64_t Event_CocoaTag() override { return 1; }
};

class CocoaMenuItemClose : public CocoaMenuItem {
  public:
    using CocoaMenuItem::CocoaMenuItem;

  protected:
    std::string Event_ActionSelectorName() override { return "performClose:"; }
};

class CocoaMenuItemUndo : public CocoaMenuItem {
  public:
    using CocoaMenuItem::CocoaMenuItem;

  protected:
    std::string Event_ActionSelectorName() override { return "undo:"; }
};

// Enabled exactly when the receiver's undo manager can redo, whatever the receiver's
// validation said.
class CocoaMenuItemRedo : public CocoaMenuItem {
  public:
    using CocoaMenuItem::CocoaMenuItem;

  protected:
    std::string Event_ActionSelectorName() override { return "redo:"; }
    void Event_EnableMenu(platform::NSObject* receiver) override;
};

}  // namespace CocoaMenu

#pragma once
// A small model of the native menu and the responder chain that menu items with a
// standard action work on: native menus and items (title, submenu, target, action,
// tag), responders that implement actions by selector name, validation and an undo
// manager, and the shared application that finds and sends an action along the
// chain (focus first, then its containers, then the application).
//
// Selectors are their names, colon included ("undo:", "performClose:"). Nothing here
// owns a responder: the objects that stand for widgets live with those widgets.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using Selector = std::string;

// A selector from its name; the name is kept as it is, an empty name included.
inline Selector NSSelectorFromString(const std::string& name) {
    return name;
}

class NSMenuItem;
class NSUndoManager;

// The messages the menu logic sends to a receiver. An object that does not implement
// one answers false or null, as a message to an object without it would.
class NSObject {
  public:
    virtual ~NSObject() = default;
    virtual bool respondsToSelector(const Selector& selector) const;
    virtual bool validateMenuItem(NSMenuItem* /*item*/) { return false; }
    virtual bool validateUserInterfaceItem(NSMenuItem* /*item*/) { return false; }
    virtual NSUndoManager* undoManager() const { return nullptr; }
};

class NSMenu;

class NSMenuItem : public NSObject {
  public:
    explicit NSMenuItem(std::string title = "") : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    NSMenu* submenu() const { return submenu_.get(); }
    void setSubmenu(std::shared_ptr<NSMenu> submenu) { submenu_ = std::move(submenu); }
    NSObject* target() const { return target_; }
    void setTarget(NSObject* target) { target_ = target; }
    const Selector& action() const { return action_; }
    void setAction(Selector action) { action_ = std::move(action); }
    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }

  private:
    std::string title_;
    std::shared_ptr<NSMenu> submenu_;
    NSObject* target_ = nullptr;
    Selector action_;
    std::int64_t tag_ = 0;
};

class NSMenu : public NSObject {
  public:
    explicit NSMenu(std::string title = "") : title_(std::move(title)) {}
    const std::string& title() const { return title_; }
    NSMenuItem* addItemWithTitle(const std::string& title);
    int numberOfItems() const { return static_cast<int>(items_.size()); }
    NSMenuItem* itemAtIndex(int index) const;
    // The first item whose title equals title exactly, or null.
    NSMenuItem* itemWithTitle(const std::string& title) const;

  private:
    std::string title_;
    std::vector<std::unique_ptr<NSMenuItem>> items_;
};

class NSUndoManager {
  public:
    virtual ~NSUndoManager() = default;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
};

// A responder answers respondsToSelector: for the actions registered on it and for
// "validateMenuItem:", "validateUserInterfaceItem:" and "undoManager" when it has
// them. Subclasses that stand for widgets register what the widget can do.
class NSResponder : public NSObject {
  public:
    using Action = std::function<void(NSObject* sender)>;
    using Validator = std::function<bool(NSMenuItem* item)>;

    bool respondsToSelector(const Selector& selector) const override;

    // The next object along the chain, or null at its end.
    virtual NSResponder* nextResponder() const { return next_; }
    void setNextResponder(NSResponder* next) { next_ = next; }

    // Runs the action when this object implements it; false when it does not.
    bool tryToPerform(const Selector& action, NSObject* sender);

    bool validateMenuItem(NSMenuItem* item) override;
    bool validateUserInterfaceItem(NSMenuItem* item) override;
    NSUndoManager* undoManager() const override;

    void implement(const Selector& action, Action perform);
    void setMenuItemValidator(Validator validator) { menuValidator_ = std::move(validator); }
    void setUserInterfaceItemValidator(Validator validator) { uiValidator_ = std::move(validator); }
    void setUndoManager(std::shared_ptr<NSUndoManager> undo) { undo_ = std::move(undo); }

  private:
    NSResponder* next_ = nullptr;
    std::map<Selector, Action> actions_;
    Validator menuValidator_;
    Validator uiValidator_;
    std::shared_ptr<NSUndoManager> undo_;
};

class NSApplication : public NSResponder {
  public:
    static NSApplication* sharedApplication();

    // The native main menu that shows the application's menu bar, or null.
    NSMenu* mainMenu();
    void setMainMenu(std::shared_ptr<NSMenu> menu);
    // Where the main menu comes from when the application's menu bar changes.
    void setMainMenuProvider(std::function<std::shared_ptr<NSMenu>()> provider);

    // The start of the chain: the object with the keyboard focus, or null.
    void setFirstResponderProvider(std::function<NSResponder*()> provider);
    NSResponder* firstResponder() const;

    // With a null target: the first object along the chain (first responder, its
    // next responders, then this application) that implements action, or null. A
    // target that implements it is returned as it is.
    NSObject* targetForAction(const Selector& action, NSObject* target, NSObject* sender);
    // Sends action to target, or along the chain when target is null, passing
    // sender; true when some object received it.
    bool sendAction(const Selector& action, NSObject* target, NSObject* sender);

  private:
    std::shared_ptr<NSMenu> mainMenu_;
    std::function<std::shared_ptr<NSMenu>()> mainMenuProvider_;
    std::function<NSResponder*()> firstResponder_;
};

}  // namespace platform

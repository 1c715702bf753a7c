#pragma once
// The menu-item model: menu bars, menus, items and separators are all DesktopMenuItem
// objects arranged in a tree. The model knows nothing about widgets; platform/qt turns
// a tree into QMenuBar/QMenu/QAction objects and raises the two events on it.
//
// Items are shared by reference (a menu holds its children, a menu bar may be held by
// the application and a window at once). A title of "-" makes a separator; "&" in a
// title marks the mnemonic, and only the first one is dropped from the shown title.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class DesktopMenuItem {
  public:
    DesktopMenuItem() = default;
    explicit DesktopMenuItem(std::string text, std::int64_t tag = 0);
    virtual ~DesktopMenuItem() = default;
    DesktopMenuItem(const DesktopMenuItem&) = delete;
    DesktopMenuItem& operator=(const DesktopMenuItem&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // The caption as set, "&" included.
    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    bool IsSeparator() const { return text_ == "-"; }
    std::int64_t Tag() const { return tag_; }
    void SetTag(std::int64_t tag) { tag_ = tag; }
    bool HasCheckMark() const { return checked_; }
    void SetHasCheckMark(bool checked) { checked_ = checked; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // An auto-enabled item that has something to do when chosen is enabled before
    // MenuBarSelected runs; MenuBarSelected may still change that.
    bool AutoEnabled() const { return autoEnabled_; }
    void SetAutoEnabled(bool autoEnabled) { autoEnabled_ = autoEnabled; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    // Modifier names and the key joined by "+": "Cmd+W", "Cmd+Shift+Z". "" is none.
    const std::string& Shortcut() const { return shortcut_; }
    void SetShortcut(std::string shortcut) { shortcut_ = std::move(shortcut); }

    // Appends child at the end of this item's children.
    void AddMenu(std::shared_ptr<DesktopMenuItem> child);
    // Removes the child at index (nothing when out of range).
    void RemoveMenuAt(int index);
    int Count() const { return static_cast<int>(children_.size()); }
    // The child at index 0..Count()-1, or null outside that range.
    std::shared_ptr<DesktopMenuItem> MenuAt(int index) const;
    // The first direct child whose Name is name, or null.
    std::shared_ptr<DesktopMenuItem> Child(const std::string& name) const;

    // Raised before the item can be shown or chosen (menu about to open, shortcut
    // pressed). The default runs the handler set with SetMenuBarSelectedHandler.
    virtual void MenuBarSelected();
    // Raised when the user chooses the item; true when the choice was handled. The
    // default runs the handler set with SetMenuItemSelectedHandler, or yields false.
    virtual bool MenuItemSelected();
    // Whether choosing the item does something of the program's (a handler or an
    // overriding subclass); the platform auto-enables only such items.
    virtual bool HasSelectionHandler() const { return static_cast<bool>(selectedHandler_); }

    void SetMenuBarSelectedHandler(std::function<void(DesktopMenuItem&)> handler) {
        barSelectedHandler_ = std::move(handler);
    }
    void SetMenuItemSelectedHandler(std::function<bool(DesktopMenuItem&)> handler) {
        selectedHandler_ = std::move(handler);
    }

    // Bumped whenever any item's children or title change, so that platform copies of
    // a tree know when to rebuild.
    static std::uint64_t StructureRevision();

  private:
    std::string name_;
    std::string text_;
    std::int64_t tag_ = 0;
    bool checked_ = false;
    bool enabled_ = true;
    bool autoEnabled_ = true;
    bool visible_ = true;
    std::string shortcut_;
    std::vector<std::shared_ptr<DesktopMenuItem>> children_;
    std::function<void(DesktopMenuItem&)> barSelectedHandler_;
    std::function<bool(DesktopMenuItem&)> selectedHandler_;
};

// A menu bar: its children are the menus.
class DesktopMenuBar : public DesktopMenuItem {
  public:
    using DesktopMenuItem::DesktopMenuItem;
};

// An item of the application menu (where the system has one).
class DesktopApplicationMenuItem : public DesktopMenuItem {
  public:
    using DesktopMenuItem::DesktopMenuItem;
};

// The quit item: unless a handler takes the choice, choosing it quits the application.
class DesktopQuitMenuItem : public DesktopApplicationMenuItem {
  public:
    using DesktopApplicationMenuItem::DesktopApplicationMenuItem;
    bool HasSelectionHandler() const override { return true; }
};

// The title under which an item is shown: text with its first "&" removed.
std::string DisplayTitle(const std::string& text);

// The application's menu bar (null until one is installed). Installing one also makes
// the application's native main menu show it.
std::shared_ptr<DesktopMenuBar> ApplicationMenuBar();
void SetApplicationMenuBar(std::shared_ptr<DesktopMenuBar> bar);

}  // namespace platform

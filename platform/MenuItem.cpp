/*
 * Keeps the menu-item tree and the installed menu bar, and mirrors that bar into the shared
 * NSApplication's main menu. Every title or child-list change bumps one atomic counter shared by
 * all items. The provider handed to NSApplication rebuilds the NSMenu tree only when that counter
 * differs from the revision it last built from, and it holds the bar weakly.
 */
#include "platform/MenuItem.h"

#include <atomic>

#include "platform/NativeMenu.h"

namespace platform {
namespace {
// One counter serves all items, so a change in any tree marks every built native menu as stale.
std::atomic<std::uint64_t> revision{0};

std::shared_ptr<DesktopMenuBar>& InstalledBar() {
    static std::shared_ptr<DesktopMenuBar> bar;
    return bar;
}

// One native item per child, titled as the child is shown; a child with children of
// its own gets a submenu that shows them.
std::shared_ptr<NSMenu> BuildNativeMenu(const DesktopMenuItem& menu) {
    auto native = std::make_shared<NSMenu>(DisplayTitle(menu.Text()));
    for (int i = 0; i < menu.Count(); ++i) {
        auto child = menu.MenuAt(i);
        if (!child) continue;
        // Separators get an empty title; only titles and submenus are copied, so each native
        // item's target, action and tag keep their defaults.
        NSMenuItem* item =
            native->addItemWithTitle(child->IsSeparator() ? "" : DisplayTitle(child->Text()));
        if (child->Count() > 0) item->setSubmenu(BuildNativeMenu(*child));
    }
    return native;
}
}  // namespace

DesktopMenuItem::DesktopMenuItem(std::string text, std::int64_t tag)
    : text_(std::move(text)), tag_(tag) {}

void DesktopMenuItem::SetText(std::string text) {
    text_ = std::move(text);
    // Titles are shown natively, so a new title counts as a structural change.
    ++revision;
}

void DesktopMenuItem::AddMenu(std::shared_ptr<DesktopMenuItem> child) {
    // A null child is dropped, leaving the list and the revision as they were.
    if (!child) return;
    children_.push_back(std::move(child));
    ++revision;
}

void DesktopMenuItem::RemoveMenuAt(int index) {
    if (index < 0 || index >= Count()) return;
    children_.erase(children_.begin() + index);
    ++revision;
}

std::shared_ptr<DesktopMenuItem> DesktopMenuItem::MenuAt(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

// Searches only direct children, by Name rather than Text; when names repeat, the first one wins.
std::shared_ptr<DesktopMenuItem> DesktopMenuItem::Child(const std::string& name) const {
    for (const auto& child : children_)
        if (child && child->Name() == name) return child;
    return nullptr;
}

void DesktopMenuItem::MenuBarSelected() {
    if (barSelectedHandler_) barSelectedHandler_(*this);
}

bool DesktopMenuItem::MenuItemSelected() {
    return selectedHandler_ ? selectedHandler_(*this) : false;
}

std::uint64_t DesktopMenuItem::StructureRevision() {
    return revision.load();
}

std::string DisplayTitle(const std::string& text) {
    std::string title = text;
    // Only the first "&" is removed: "Save &As" gives "Save As", and "R&&D" gives "R&D".
    if (auto amp = title.find('&'); amp != std::string::npos) title.erase(amp, 1);
    return title;
}

std::shared_ptr<DesktopMenuBar> ApplicationMenuBar() {
    return InstalledBar();
}

void SetApplicationMenuBar(std::shared_ptr<DesktopMenuBar> bar) {
    InstalledBar() = std::move(bar);
    auto* app = NSApplication::sharedApplication();
    if (!InstalledBar()) {
        app->setMainMenuProvider(nullptr);
        app->setMainMenu(nullptr);
        return;
    }
    // The native menu follows the bar: it is rebuilt when some title or child list
    // changed since it was built, and kept (with what was bound on it) otherwise.
    std::weak_ptr<DesktopMenuBar> weak = InstalledBar();
    app->setMainMenuProvider(
        [weak, built = std::uint64_t{0}, menu = std::shared_ptr<NSMenu>{}]() mutable {
            auto bar = weak.lock();
            if (!bar) return std::shared_ptr<NSMenu>{};
            // A rebuild makes new NSMenuItem objects, so anything set on the old ones is gone;
            // when nothing has changed, the same menu is returned.
            if (!menu || built != DesktopMenuItem::StructureRevision()) {
                built = DesktopMenuItem::StructureRevision();
                menu = BuildNativeMenu(*bar);
            }
            return menu;
        });
}

}  // namespace platform

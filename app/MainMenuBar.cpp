/*
 * The bar is built as a tree. Each top-level menu is added to the bar first, and then its rows are
 * appended one by one, finding the menu by name through Child. That order is required: AddRow
 * drops a row silently when its menu is not found. GetMainMenuBar builds the bar on its first call
 * and afterwards hands out the same object, so every installer shares one tree.
 */
#include "app/MainMenuBar.h"

#include <optional>
#include <string>

#include "app/CocoaMenu.h"
#include "app/LocalizedMenu.h"

namespace {

// One row: created, named, auto-enabled, titled, made visible and given its shortcut,
// in that order. Separators leave their shortcut as it was made.
template <class Item>
std::shared_ptr<Item> MakeRow(const std::string& name, const std::string& text,
                              std::optional<std::string> shortcut) {
    // The item type must be default-constructible, since only its setters give it a name and
    // title.
    auto item = std::make_shared<Item>();
    item->SetName(name);
    item->SetAutoEnabled(true);
    item->SetText(text);
    item->SetVisible(true);
    // An empty string is still set as a shortcut, which is what the top-level menus pass. Only
    // nullopt leaves the shortcut untouched.
    if (shortcut) item->SetShortcut(*shortcut);
    return item;
}

// Items go at the end of their menu, looked up afresh by name each time.
template <class Item>
void AddRow(platform::DesktopMenuBar& bar, const std::string& menu, const std::string& name,
            const std::string& text, std::optional<std::string> shortcut) {
    auto item = MakeRow<Item>(name, text, std::move(shortcut));
    // When no child has this menu name, the item is discarded without an error.
    if (auto parent = bar.Child(menu)) parent->AddMenu(item);
}

}  // namespace

MainMenuBar::MainMenuBar() {
    Constructor();
}

void MainMenuBar::Constructor() {
    Untitled0();
    Untitled1();
}

void MainMenuBar::Untitled0() {
    using namespace CocoaMenu;
    // Top-level menus go straight onto the bar. Their rows below find them by the name "FileMenu".
    AddMenu(MakeRow<platform::DesktopMenuItem>("FileMenu", LocalizedMenu::kFile(), ""));
    AddRow<CocoaMenuItemClose>(*this, "FileMenu", "FileClose", LocalizedMenu::kFileClose(),
                               "Cmd+W");
    // A row titled "-" is a separator, so it gets no shortcut.
    AddRow<platform::DesktopApplicationMenuItem>(*this, "FileMenu", "FileSeparator1", "-",
                                                 std::nullopt);
    AddRow<platform::DesktopQuitMenuItem>(*this, "FileMenu", "FileQuit", "Quit", "Cmd+Q");
}

void MainMenuBar::Untitled1() {
    using namespace CocoaMenu;
    using platform::DesktopMenuItem;
    // The Edit menu is added only after the File menu, so it follows File on the bar.
    AddMenu(MakeRow<DesktopMenuItem>("EditMenu", LocalizedMenu::kEdit(), ""));
    AddRow<CocoaMenuItemUndo>(*this, "EditMenu", "EditUndo", "&Undo", "Cmd+Z");
    AddRow<CocoaMenuItemRedo>(*this, "EditMenu", "EditRedo", "Redo", "Cmd+Shift+Z");
    AddRow<DesktopMenuItem>(*this, "EditMenu", "EditSeparator1", "-", std::nullopt);
    AddRow<DesktopMenuItem>(*this, "EditMenu", "EditCut", LocalizedMenu::kCut(), "Cmd+X");
    AddRow<DesktopMenuItem>(*this, "EditMenu", "EditCopy", LocalizedMenu::kCopy(), "Cmd+C");
    AddRow<DesktopMenuItem>(*this, "EditMenu", "EditPaste", LocalizedMenu::kPaste(), "Cmd+V");
    AddRow<DesktopMenuItem>(*this, "EditMenu", "EditClear", LocalizedMenu::kDelete(), "");
    AddRow<CocoaMenuItemSelectAll>(*this, "EditMenu", "EditSelectAll", LocalizedMenu::kSelectAll(),
                                   "Cmd+A");
    AddRow<DesktopMenuItem>(*this, "EditMenu", "UntitledSeparator", "-", std::nullopt);
    AddRow<CocoaMenuItemFind>(*this, "EditMenu", "EditFind", LocalizedMenu::kFind(), "Cmd+F");
}

// The function-local static keeps the bar alive for the program's lifetime. Later calls return the
// same shared object without building it again.
std::shared_ptr<MainMenuBar> GetMainMenuBar() {
    static std::shared_ptr<MainMenuBar> instance;
    if (!instance) instance = std::make_shared<MainMenuBar>();
    return instance;
}

#pragma once
// Qt realisation of the menu-item model (platform/MenuItem.h).
//
// A model tree becomes QMenu/QAction objects. Before a menu opens, every item in it is
// prepared (auto-enabled when it has something to do, then MenuBarSelected) and its
// action takes the item's title, enabled state, check mark and visibility. Choosing an
// action raises MenuItemSelected. A menu bar installed on a window also gives the
// window its items' shortcuts, whether or not a menu row is drawn; a shortcut prepares
// its item the same way and only chooses it when the item then is enabled.
#include <QKeySequence>
#include <functional>
#include <memory>
#include <string>

#include "platform/MenuItem.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace platform::qt {

// "Cmd+Shift+Z" -> Ctrl+Shift+Z. Cmd is Qt's Control modifier, Option/Alt the Alt
// modifier, Ctrl the Meta modifier, Shift is Shift. "" and texts that name no key give
// an empty sequence.
QKeySequence KeySequenceFromShortcut(const std::string& text);

// Called with a chosen item of a contextual menu when no handler of the item took it;
// its result is what the choice yields.
using UnhandledChoice = std::function<bool(DesktopMenuItem& item)>;

// Appends the children of base to menu (a fresh QMenu or a widget's standard one).
// Items keep the Enabled and check state they were given; MenuBarSelected still runs
// before the menu opens. The tree is kept alive as long as menu.
void AppendMenuItems(QMenu& menu, std::shared_ptr<DesktopMenuItem> base,
                     UnhandledChoice unhandled = {});

// The model item that a QAction built here shows, or null (another action, or an item
// that is gone). For code that is handed the chosen QAction of a menu.
std::shared_ptr<DesktopMenuItem> MenuItemFor(const QAction* action);

// A QMenuBar (owned by parent, which may be null) showing bar's menus.
QMenuBar* BuildMenuBar(std::shared_ptr<DesktopMenuBar> bar, QWidget* parent = nullptr);

// Makes bar the window's menu bar: the window gets the shortcuts of its items. A
// second call replaces the first; a null bar removes it. The strip draws no menu row.
void InstallMenuBar(QWidget& window, std::shared_ptr<DesktopMenuBar> bar);
// The menu bar last installed on window, or null.
std::shared_ptr<DesktopMenuBar> InstalledMenuBar(const QWidget& window);

// What the quit item does: closes every window, then ends the event loop with status 0
// unless a window refused to close (it could not keep its text). True when it ends.
bool QuitApplication();

// Prepares item as the platform does before it is shown or chosen, then chooses it
// when it is enabled and visible. What a menu-bar shortcut does; also for tests.
bool PrepareAndChoose(DesktopMenuItem& item);

}  // namespace platform::qt

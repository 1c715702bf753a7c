#include "platform/qt/Menus.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <map>
#include <vector>

#include "platform/NativeMenu.h"

namespace platform::qt {
namespace {

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

// The standard edit items: without a handler of their own, an item with one of these
// names sends the matching action along the responder chain.
Selector StandardEditAction(const DesktopMenuItem& item) {
    static const std::map<std::string, Selector> actions{{"EditCut", "cut:"},
                                                         {"EditCopy", "copy:"},
                                                         {"EditPaste", "paste:"},
                                                         {"EditClear", "delete:"}};
    auto found = actions.find(item.Name());
    return found == actions.end() ? Selector{} : found->second;
}

bool StandardEditEnabled(const Selector& action) {
    auto* app = NSApplication::sharedApplication();
    NSObject* receiver = app->targetForAction(action, nullptr, nullptr);
    if (!receiver) return false;
    NSMenuItem probe;
    probe.setAction(action);
    if (receiver->respondsToSelector("validateUserInterfaceItem:"))
        return receiver->validateUserInterfaceItem(&probe);
    if (receiver->respondsToSelector("validateMenuItem:"))
        return receiver->validateMenuItem(&probe);
    return true;
}

// Every action built from a model item, for MenuItemFor; an action leaves the table
// when it is destroyed.
std::map<const QAction*, std::weak_ptr<DesktopMenuItem>>& ActionItems() {
    static std::map<const QAction*, std::weak_ptr<DesktopMenuItem>> items;
    return items;
}

void Remember(QAction* action, const std::shared_ptr<DesktopMenuItem>& item) {
    auto [it, added] = ActionItems().insert_or_assign(action, item);
    (void)it;
    if (added)
        QObject::connect(action, &QObject::destroyed, [action] { ActionItems().erase(action); });
}

enum class Kind { MenuBar, Contextual };

void Prepare(DesktopMenuItem& item, Kind kind) {
    if (kind == Kind::MenuBar && item.AutoEnabled() && !item.IsSeparator() && item.Count() == 0) {
        const Selector standard = StandardEditAction(item);
        item.SetEnabled(item.HasSelectionHandler() ||
                        (!standard.empty() && StandardEditEnabled(standard)));
    }
    item.MenuBarSelected();
}

bool Choose(DesktopMenuItem& item, const UnhandledChoice& unhandled) {
    if (item.MenuItemSelected()) return true;
    if (dynamic_cast<DesktopQuitMenuItem*>(&item)) {
        QuitApplication();
        return true;
    }
    if (const Selector standard = StandardEditAction(item); !standard.empty())
        return NSApplication::sharedApplication()->sendAction(standard, nullptr, nullptr);
    return unhandled ? unhandled(item) : false;
}

void Sync(QAction& action, const DesktopMenuItem& item) {
    if (!item.IsSeparator()) action.setText(ToQString(item.Text()));
    action.setEnabled(item.Enabled());
    action.setCheckable(item.HasCheckMark());
    action.setChecked(item.HasCheckMark());
    action.setVisible(item.Visible());
}

// Keeps a built tree alive and knows which model item each action shows.
class MenuBinding : public QObject {
  public:
    MenuBinding(QObject* owner, std::shared_ptr<DesktopMenuItem> root, Kind kind,
                UnhandledChoice unhandled)
        : QObject(owner), root_(std::move(root)), kind_(kind), unhandled_(std::move(unhandled)) {}

    void Populate(QMenu& menu, const DesktopMenuItem& model) {
        for (int i = 0; i < model.Count(); ++i) {
            auto child = model.MenuAt(i);
            if (!child) continue;
            QAction* action = nullptr;
            if (child->IsSeparator()) {
                action = menu.addSeparator();
            } else if (child->Count() > 0) {
                QMenu* sub = menu.addMenu(ToQString(child->Text()));
                Populate(*sub, *child);
                WatchMenu(*sub);
                action = sub->menuAction();
            } else {
                action = menu.addAction(ToQString(child->Text()));
                action->setShortcut(KeySequenceFromShortcut(child->Shortcut()));
                // Shown in the menu; the window holds the working shortcut.
                action->setShortcutContext(Qt::WidgetShortcut);
                std::weak_ptr<DesktopMenuItem> weak = child;
                connect(action, &QAction::triggered, this, [this, weak] {
                    if (auto item = weak.lock()) Choose(*item, unhandled_);
                });
            }
            items_[action] = child;
            Remember(action, child);
            Sync(*action, *child);
        }
    }

    // Prepares the menu's items each time it is about to open.
    void WatchMenu(QMenu& menu) {
        connect(&menu, &QMenu::aboutToShow, this, [this, m = &menu] { Refresh(*m); });
    }

    void Refresh(QMenu& menu) {
        for (QAction* action : menu.actions()) {
            auto found = items_.find(action);
            if (found == items_.end()) continue;
            if (auto item = found->second.lock()) {
                Prepare(*item, kind_);
                Sync(*action, *item);
            }
        }
    }

  private:
    std::shared_ptr<DesktopMenuItem> root_;
    Kind kind_;
    UnhandledChoice unhandled_;
    std::map<QAction*, std::weak_ptr<DesktopMenuItem>> items_;
};

// The window's menu bar: one window-wide shortcut action per item with a shortcut, and
// a filter that lets those shortcuts win over a focused widget's own key handling.
class WindowMenu : public QObject {
  public:
    WindowMenu(QWidget& window, std::shared_ptr<DesktopMenuBar> bar)
        : QObject(&window), window_(window), bar_(std::move(bar)) {
        setObjectName(QStringLiteral("sorvane-window-menu"));
        AddShortcuts(*bar_);
        qApp->installEventFilter(this);
        // Shown only where the system draws menu bars itself (a global menu bar);
        // inside the window no menu row is drawn. Only a QMenuBar can tell whether
        // there is one, and making it costs the style's icons: done once the event loop
        // runs, so that it does not hold up the window's first appearance.
        QTimer::singleShot(0, this, [this] { BuildNativeMenuBar(); });
    }
    ~WindowMenu() override {
        for (QAction* action : actions_) window_.removeAction(action);
        delete menuBar_;
    }

    const std::shared_ptr<DesktopMenuBar>& Bar() const { return bar_; }
    QMenuBar* Drawn() const { return menuBar_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != &window_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const auto& [sequence, weak] : claimed_) {
            if (sequence != pressed) continue;
            // Not accepted: the key goes to the shortcut, not to the widget.
            event->ignore();
            return true;
        }
        return false;
    }

  private:
    void BuildNativeMenuBar() {
        auto* menuBar = BuildMenuBar(bar_, &window_);
        menuBar->setNativeMenuBar(true);
        if (menuBar->isNativeMenuBar())
            menuBar_ = menuBar;
        else
            delete menuBar;
    }

    void AddShortcuts(const DesktopMenuItem& menu) {
        for (int i = 0; i < menu.Count(); ++i) {
            auto child = menu.MenuAt(i);
            if (!child || child->IsSeparator()) continue;
            if (child->Count() > 0) {
                AddShortcuts(*child);
                continue;
            }
            const QKeySequence sequence = KeySequenceFromShortcut(child->Shortcut());
            if (sequence.isEmpty()) continue;
            auto* action = new QAction(this);
            action->setShortcut(sequence);
            action->setShortcutContext(Qt::WindowShortcut);
            std::weak_ptr<DesktopMenuItem> weak = child;
            connect(action, &QAction::triggered, this, [weak] {
                if (auto item = weak.lock()) PrepareAndChoose(*item);
            });
            window_.addAction(action);
            actions_.push_back(action);
            // Items of the program's own take their keys even from a text area that
            // has a binding of its own for them (undo, select all); the standard edit
            // items leave the keys to the focused widget.
            if (child->HasSelectionHandler()) claimed_.emplace_back(sequence, child);
        }
    }

    QWidget& window_;
    std::shared_ptr<DesktopMenuBar> bar_;
    std::vector<QAction*> actions_;
    QMenuBar* menuBar_ = nullptr;
    std::vector<std::pair<QKeySequence, std::weak_ptr<DesktopMenuItem>>> claimed_;
};

WindowMenu* FindWindowMenu(const QWidget& window) {
    return window.findChild<WindowMenu*>(QStringLiteral("sorvane-window-menu"),
                                         Qt::FindDirectChildrenOnly);
}

}  // namespace

// Every kind of window counts: a tool window (the strip is one) that keeps its text
// must keep the program too. The event loop is ended with exit(): quit() would ask
// every window to close once more and so show a refusal a second time.
bool QuitApplication() {
    QApplication::closeAllWindows();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() != Qt::Desktop) return false;  // it refused
    }
    QCoreApplication::exit(0);
    return true;
}

QKeySequence KeySequenceFromShortcut(const std::string& text) {
    if (text.empty()) return {};
    const QStringList parts = ToQString(text).split(QLatin1Char('+'));
    QStringList qtParts;
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        const bool last = i == parts.size() - 1;
        if (!last) {
            const QString lower = part.toLower();
            if (lower == "cmd" || lower == "command")
                qtParts << QStringLiteral("Ctrl");
            else if (lower == "shift")
                qtParts << QStringLiteral("Shift");
            else if (lower == "option" || lower == "opt" || lower == "alt")
                qtParts << QStringLiteral("Alt");
            else if (lower == "ctrl" || lower == "control")
                qtParts << QStringLiteral("Meta");
            else
                return {};
        } else {
            if (part.isEmpty()) return {};
            qtParts << part.toUpper();
        }
    }
    QKeySequence sequence =
        QKeySequence::fromString(qtParts.join(QLatin1Char('+')), QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) return {};
    return sequence;
}

std::shared_ptr<DesktopMenuItem> MenuItemFor(const QAction* action) {
    auto found = ActionItems().find(action);
    return found == ActionItems().end() ? nullptr : found->second.lock();
}

void AppendMenuItems(QMenu& menu, std::shared_ptr<DesktopMenuItem> base,
                     UnhandledChoice unhandled) {
    if (!base) return;
    auto* binding = new MenuBinding(&menu, base, Kind::Contextual, std::move(unhandled));
    binding->Populate(menu, *base);
    binding->WatchMenu(menu);
}

QMenuBar* BuildMenuBar(std::shared_ptr<DesktopMenuBar> bar, QWidget* parent) {
    auto* menuBar = new QMenuBar(parent);
    if (!bar) return menuBar;
    auto* binding = new MenuBinding(menuBar, bar, Kind::MenuBar, {});
    for (int i = 0; i < bar->Count(); ++i) {
        auto menuItem = bar->MenuAt(i);
        if (!menuItem) continue;
        QMenu* menu = menuBar->addMenu(ToQString(menuItem->Text()));
        binding->Populate(*menu, *menuItem);
        binding->WatchMenu(*menu);
        menu->menuAction()->setVisible(menuItem->Visible());
    }
    return menuBar;
}

void InstallMenuBar(QWidget& window, std::shared_ptr<DesktopMenuBar> bar) {
    delete FindWindowMenu(window);
    if (bar) new WindowMenu(window, std::move(bar));
}

std::shared_ptr<DesktopMenuBar> InstalledMenuBar(const QWidget& window) {
    WindowMenu* menu = FindWindowMenu(window);
    return menu ? menu->Bar() : nullptr;
}

bool PrepareAndChoose(DesktopMenuItem& item) {
    Prepare(item, Kind::MenuBar);
    if (!item.Enabled() || !item.Visible()) return false;
    return Choose(item, {});
}

}  // namespace platform::qt

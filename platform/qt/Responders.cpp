/*
 * Gives Qt widgets a responder chain. A WidgetResponder is a named QObject child of its widget:
 * the first responder is the one nearest the focused widget, or else the active window, and each
 * responder passes on to the nearest one above its widget, ending at the application. Text areas
 * get edit actions, menu validation, undo state and a find bar. Windows get performClose:.
 */
#include "platform/qt/Responders.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextDocument>
#include <QWidget>

namespace platform::qt {
namespace {

const QString kResponderName = QStringLiteral("sorvane-responder");
const QString kFindBarName = QStringLiteral("sorvane-find-bar");

class DocumentUndoManager : public NSUndoManager {
  public:
    explicit DocumentUndoManager(QPlainTextEdit& area) : area_(area) {}
    // Undo and redo availability come straight from the text area's document, so the state is
    // never copied and cannot go stale.
    bool canUndo() const override { return area_.document()->isUndoAvailable(); }
    bool canRedo() const override { return area_.document()->isRedoAvailable(); }

  private:
    QPlainTextEdit& area_;
};

// The find field a text view shows for its text: a small window just above the text
// area (below it when there is no room), with one line for the text to find. Return
// finds the next match from the cursor, wrapping at the end; Escape hides the field.
class FindBar : public QWidget {
  public:
    explicit FindBar(QPlainTextEdit& area)
        : QWidget(area.window(), Qt::Tool | Qt::FramelessWindowHint), area_(area) {
        setObjectName(kFindBarName);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        field_ = new QLineEdit(this);
        field_->setPlaceholderText(QStringLiteral("検索"));
        field_->setClearButtonEnabled(true);
        layout->addWidget(field_);
        connect(field_, &QLineEdit::returnPressed, this, [this] { Find(false); });
        field_->installEventFilter(this);
        // A window of its own: it would outlive the strip on screen otherwise.
        area.window()->installEventFilter(this);
    }

    QLineEdit* Field() const { return field_; }

    void ShowAtArea() {
        const QPoint origin = area_.mapToGlobal(QPoint(0, 0));
        // At least 200 wide, otherwise a third of the area's width: a 900-wide area gives 300.
        resize(std::max(200, area_.width() / 3), sizeHint().height());
        QPoint at(origin.x(), origin.y() - height());
        if (const QScreen* screen = area_.screen();
            screen && at.y() < screen->availableGeometry().top())
            at.setY(origin.y() + area_.height());
        move(at);
        show();
        raise();
        activateWindow();
        field_->setFocus();
        field_->selectAll();
    }

    // Searches from the cursor and wraps around once; false when the text is absent.
    bool Find(bool backward) {
        const QString needle = field_->text();
        if (needle.isEmpty()) return false;
        QTextDocument::FindFlags flags;
        if (backward) flags |= QTextDocument::FindBackward;
        // The first search starts at the cursor. If it fails, the cursor jumps to the start (or to
        // the end when searching backward) and one more search is made.
        if (area_.find(needle, flags)) return true;
        QTextCursor cursor = area_.textCursor();
        cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        area_.setTextCursor(cursor);
        return area_.find(needle, flags);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The bar hides whenever the area's window hides.
        if (watched == area_.window() && event->type() == QEvent::Hide) hide();
        if (watched == field_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            hide();
            area_.window()->activateWindow();
            area_.setFocus();
            // Consumes Escape so that it does not reach the field.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

  private:
    QPlainTextEdit& area_;
    QLineEdit* field_ = nullptr;
};

FindBar* FindBarOf(const QPlainTextEdit& area) {
    // The bar is a window of its own, owned by the area's window.
    for (auto* bar :
         area.window()->findChildren<FindBar*>(kFindBarName, Qt::FindDirectChildrenOnly))
        return bar;
    return nullptr;
}

bool ValidateTextItem(QPlainTextEdit& area, NSMenuItem* item) {
    // A null item counts as enabled.
    if (!item) return true;
    const Selector& action = item->action();
    const bool hasSelection = area.textCursor().hasSelection();
    if (action == "undo:") return area.document()->isUndoAvailable();
    if (action == "redo:") return area.document()->isRedoAvailable();
    // delete: follows the same rule as cut:, needing a selection in an editable area.
    if (action == "cut:" || action == "delete:") return hasSelection && !area.isReadOnly();
    if (action == "copy:") return hasSelection;
    if (action == "paste:") return area.canPaste();
    // Any action not listed here is enabled.
    return true;
}

}  // namespace

WidgetResponder::WidgetResponder(QWidget& widget) : QObject(&widget), widget_(widget) {
    // The object name is how Of finds this responder among the widget's children.
    setObjectName(kResponderName);
    InstallFocusChain();
}

NSResponder* WidgetResponder::nextResponder() const {
    if (auto* next = Nearest(widget_.parentWidget())) return next;
    // Without a responder in any ancestor, the chain ends at the application.
    return NSApplication::sharedApplication();
}

WidgetResponder* WidgetResponder::Of(const QWidget* widget) {
    if (!widget) return nullptr;
    // Only direct children are checked, so a responder belongs to one widget alone.
    return widget->findChild<WidgetResponder*>(kResponderName, Qt::FindDirectChildrenOnly);
}

WidgetResponder* WidgetResponder::Nearest(const QWidget* widget) {
    // Walks up the parent widgets, starting with the widget itself.
    for (; widget; widget = widget->parentWidget())
        if (auto* responder = Of(widget)) return responder;
    return nullptr;
}

void InstallFocusChain() {
    // The provider is asked each time, so it follows focus changes without any bookkeeping.
    NSApplication::sharedApplication()->setFirstResponderProvider([]() -> NSResponder* {
        QWidget* start = QApplication::focusWidget();
        if (!start) start = QApplication::activeWindow();
        if (auto* responder = WidgetResponder::Nearest(start)) return responder;
        return NSApplication::sharedApplication();
    });
}

WidgetResponder& AttachTextAreaResponder(QPlainTextEdit& area) {
    // Attaching twice returns the existing responder, so actions are never registered twice.
    if (auto* existing = WidgetResponder::Of(&area)) return *existing;
    auto* responder = new WidgetResponder(area);
    QPlainTextEdit* a = &area;
    responder->implement("undo:", [a](NSObject*) { a->undo(); });
    responder->implement("redo:", [a](NSObject*) { a->redo(); });
    responder->implement("selectAll:", [a](NSObject*) { a->selectAll(); });
    responder->implement("cut:", [a](NSObject*) { a->cut(); });
    responder->implement("copy:", [a](NSObject*) { a->copy(); });
    responder->implement("paste:", [a](NSObject*) { a->paste(); });
    responder->implement("delete:", [a](NSObject*) { a->textCursor().removeSelectedText(); });
    responder->implement("performFindPanelAction:", [a](NSObject* sender) {
        auto* item = dynamic_cast<NSMenuItem*>(sender);
        // Tag 1 shows the bar, creating it on first use. Tag 2 finds forward and tag 3 finds
        // backward, and both do nothing before a bar exists. A sender that is not a menu item
        // counts as tag 0, which does nothing.
        const std::int64_t tag = item ? item->tag() : 0;
        FindBar* bar = FindBarOf(*a);
        if (tag == 1) {
            if (!bar) bar = new FindBar(*a);
            bar->ShowAtArea();
        } else if ((tag == 2 || tag == 3) && bar) {
            bar->Find(tag == 3);
        }
    });
    auto validate = [a](NSMenuItem* item) { return ValidateTextItem(*a, item); };
    // The same check validates menu items and other interface items.
    responder->setMenuItemValidator(validate);
    responder->setUserInterfaceItemValidator(validate);
    responder->setUndoManager(std::make_shared<DocumentUndoManager>(area));
    return *responder;
}

WidgetResponder& AttachWindowResponder(QWidget& window) {
    if (auto* existing = WidgetResponder::Of(&window)) return *existing;
    auto* responder = new WidgetResponder(window);
    QWidget* w = &window;
    responder->implement("performClose:", [w](NSObject*) { w->close(); });
    return *responder;
}

QLineEdit* FindField(const QPlainTextEdit& area) {
    FindBar* bar = FindBarOf(area);
    // Null until the find bar has been shown once.
    return bar ? bar->Field() : nullptr;
}

}  // namespace platform::qt

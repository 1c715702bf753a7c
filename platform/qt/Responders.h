#pragma once
// Widgets as responders of the action model (platform/NativeMenu.h). A responder is
// attached to its widget (and dies with it); the chain starts at the widget with the
// keyboard focus and climbs through the widgets that have responders to the shared
// application.
#include <QObject>

#include "platform/NativeMenu.h"

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace platform::qt {

class WidgetResponder : public QObject, public NSResponder {
  public:
    explicit WidgetResponder(QWidget& widget);
    QWidget& widget() const { return widget_; }

    // The responder of the nearest ancestor widget that has one, else the application.
    NSResponder* nextResponder() const override;

    // The responder attached to widget itself, or null.
    static WidgetResponder* Of(const QWidget* widget);
    // The responder of widget or of its nearest ancestor that has one, or null.
    static WidgetResponder* Nearest(const QWidget* widget);

  private:
    QWidget& widget_;
};

// Makes the application's chain start at the focused widget. Attaching a responder
// does this too.
void InstallFocusChain();

// A text area as a text view answers: undo:, redo:, selectAll:, cut:, copy:, paste:,
// delete: and performFindPanelAction: (sender tag 1 shows the find field, 2 finds the
// next match, 3 the previous); validation by the document's undo and redo state and
// the selection; an undo manager over the area's document.
WidgetResponder& AttachTextAreaResponder(QPlainTextEdit& area);

// A window answers performClose: by closing.
WidgetResponder& AttachWindowResponder(QWidget& window);

// The find field shown for area, or null when none was shown yet.
QLineEdit* FindField(const QPlainTextEdit& area);

}  // namespace platform::qt

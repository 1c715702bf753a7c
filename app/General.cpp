#include "app/General.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace General {

void BringFrontmostMe() {
    QWidget* key = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->windowType() == Qt::Popup ||
            widget->windowType() == Qt::ToolTip)
            continue;
        widget->raise();
        // A dialog (the About panel) stays the key window over the strip.
        if (!key || (qobject_cast<QDialog*>(widget) && !qobject_cast<QDialog*>(key))) key = widget;
    }
    if (!key) return;
    key->raise();
    key->activateWindow();
}

}  // namespace General

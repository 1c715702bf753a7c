#pragma once
// Text being composed through an input method, sent to a widget the way Qt's
// input-method plugins send it: a preedit with the caret at its end, nothing committed.
#include <QApplication>
#include <QInputMethodEvent>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QWidget>

inline void Compose(QWidget* widget, const QString& preedit) {
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    const QList<QInputMethodEvent::Attribute> attributes{
        {QInputMethodEvent::TextFormat, 0, int(preedit.size()), underlined},
        {QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant()}};
    QInputMethodEvent event(preedit, attributes);
    QApplication::sendEvent(widget, &event);
}

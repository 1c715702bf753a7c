#pragma once
// A plain-text view that draws a TextOverlay after its text, as the editor's text
// area does.
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <memory>

#include "platform/qt/TextOverlay.h"

class OverlaidTextEdit : public QPlainTextEdit {
  public:
    std::shared_ptr<platform::TextOverlay> overlay;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPlainTextEdit::paintEvent(event);
        if (!overlay) return;
        QPainter painter(viewport());
        overlay->paint(*this, painter, event->rect());
    }
};

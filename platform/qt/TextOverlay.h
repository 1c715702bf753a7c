#pragma once
// Something drawn over a plain-text view's text after the view has painted it,
// without changing the text: the substitute glyphs of invisible characters.
#include <QRect>

class QPainter;
class QPlainTextEdit;

namespace platform {

class TextOverlay {
  public:
    virtual ~TextOverlay() = default;
    // Called from view's paint event with a painter on its viewport; exposed is the
    // viewport rectangle being repainted.
    virtual void paint(const QPlainTextEdit& view, QPainter& painter, const QRect& exposed) = 0;
};

}  // namespace platform

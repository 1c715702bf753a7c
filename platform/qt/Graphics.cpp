/*
 * Fills rectangles and draws one-pixel lines in DrawingColor on the held painter.
 */
#include "platform/qt/Graphics.h"

#include <QLineF>
#include <QPen>

namespace platform {

void Graphics::FillRectangle(double x, double y, double w, double h) {
    painter_.fillRect(QRectF(x, y, w, h), DrawingColor);
}

void Graphics::DrawLine(double x1, double y1, double x2, double y2) {
    // Saving and restoring keeps this pen and the disabled antialiasing from affecting later
    // painting.
    painter_.save();
    QPen pen(DrawingColor);
    pen.setWidthF(1.0);
    // The square cap extends each end half a pixel, so both end pixels are covered.
    pen.setCapStyle(Qt::SquareCap);
    painter_.setPen(pen);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.drawLine(QLineF(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5));
    painter_.restore();
}

}  // namespace platform

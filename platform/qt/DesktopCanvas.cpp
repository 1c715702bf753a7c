/*
 * Paints the backdrop, drawn for the screen's pixel ratio and smoothly scaled over the whole
 * widget; offers each mouse press to the MouseDown hook; and keeps the toolbar zero-sized and
 * unfocusable.
 */
#include "platform/qt/DesktopCanvas.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

DesktopCanvas::DesktopCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void DesktopCanvas::SetBackdrop(Picture picture) {
    if (picture == backdrop_) return;
    backdrop_ = std::move(picture);
    update();
}

void DesktopCanvas::paintEvent(QPaintEvent*) {
    // With no picture nothing is painted, so the transparent widget shows the window behind.
    if (!backdrop_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), backdrop_->ForDevicePixelRatio(devicePixelRatioF()));
}

void DesktopCanvas::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (MouseDown && MouseDown(*this, at.x(), at.y())) {
        event->accept();
        return;
    }
    // An unclaimed press, or one with no hook, goes on to QWidget's own handling.
    QWidget::mousePressEvent(event);
}

DesktopToolbar::DesktopToolbar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
}

}  // namespace platform

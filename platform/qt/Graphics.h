#pragma once
// The drawing surface a window's Paint event receives: a painter with the drawing
// operations the window's paint code uses, in window coordinates (points).
#include <QColor>
#include <QPainter>

namespace platform {

class Graphics {
  public:
    Graphics(QPainter& painter, double width, double height)
        : painter_(painter), width_(width), height_(height) {}

    QColor DrawingColor = Qt::black;

    double Width() const { return width_; }
    double Height() const { return height_; }

    void FillRectangle(double x, double y, double w, double h);
    // A one-point line through the centres of the pixels it names, so a vertical line
    // at x covers exactly column x.
    void DrawLine(double x1, double y1, double x2, double y2);

    QPainter& painter() { return painter_; }

  private:
    QPainter& painter_;
    double width_;
    double height_;
};

}  // namespace platform

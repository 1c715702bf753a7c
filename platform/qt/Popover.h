#pragma once
// A transient popover: a small borderless window shown next to a rectangle of a view,
// holding one content widget at that widget's size. It never takes the keyboard: the
// view keeps typing while it shows. It goes away on the next mouse press outside it,
// when the view's window hides, moves or loses activation, or when asked to close.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>

namespace platform {

class Popover : public QObject {
    Q_OBJECT
public:
    // Preferred edges of the positioning rectangle, in the view's coordinates (y down).
    enum Edge { MinXEdge = 0, MinYEdge = 1, MaxXEdge = 2, MaxYEdge = 3 };
    enum Behavior { ApplicationDefined = 0, Transient = 1 };

    Popover();
    ~Popover() override;

    bool animates = true;
    int behavior = Transient;

    // The content shown; the popover takes ownership. Its current size is the size shown.
    void setContentView(QWidget* content);
    QWidget* contentView() const { return content_; }

    // Shows the popover beside rect (in view's coordinates), on the preferred edge when
    // the screen has room there, otherwise on the opposite edge.
    void showRelativeToRect(const QRect& rect, QWidget* view, int preferredEdge);
    void performClose();

    bool isShown() const;
    // The popover's own window (null before the first show).
    QWidget* window() const { return frame_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint placement(const QRect& globalRect, QSize size, int edge, const QRect& screen) const;

    QPointer<QWidget> frame_;
    QPointer<QWidget> content_;
    QPointer<QWidget> viewWindow_;
};

}  // namespace platform

#pragma once
// Moving and resizing a frameless window with the mouse.
//
// Installed on the window's native window (QWindow), it sees every mouse event before
// the control under the pointer does:
//  - a press within kEdgeWidth of an edge resizes the window from that edge; near a
//    corner (kCornerReach along either edge) from both edges of the corner. The edges
//    come before every control, so a control that covers the window up to its edges
//    still leaves them for resizing. Over an edge the pointer shows the resize cursor.
//  - a press on the window's background, or on a control that shows the background
//    (the movesWindow hook says which), is held: once the pointer has moved the
//    platform's drag distance it moves the window; a release before that is handed to
//    the control as a plain click (its press and its release, at the release), so a
//    drag that starts on such a control never clicks it.
//  - everything else, and every button but the left one, goes on to the controls.
// The window manager moves or resizes the window where it offers that
// (QWindow::startSystemMove, startSystemResize): from the press on the background or an
// edge, from the pointer's place once a drag from a control has begun. Where it does
// not (no window manager at all, as under Xvfb) the window follows the pointer from
// here. Either way the window never gets smaller than its minimum size.
//
// The whole window stays inside the usable area of one screen, with the usable-area
// margin at its left, as a title bar stays below a menu bar: the window that follows
// the pointer stops at the area's edges, and once a window manager has let go of a
// move or resize, a window it left reaching out of the area is moved (or, for the
// dragged edges of a resize, trimmed) back inside. Which screen (KeepingScreen):
//  - a move the window follows itself: the screen under the pointer. The window is
//    seen where it is kept as it goes and crosses to the next screen with the
//    pointer, so a press near its left end (the strip's background and picture) stays
//    on it; kept whole there, it is also the screen that holds most of it.
//  - a move a window manager made: the screen that holds most of where it left the
//    window, as at the opening. The pointer's place is read only some 20-40 ms after
//    the release, by when a quick hand may have thrown it onto another screen.
//  - a resize: the screen that held most of the window at the press. The edges that
//    are not dragged stay, so only that screen can hold the whole window.
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QMouseEvent;
class QScreen;
class QWindow;

namespace platform {

// Where a press acts, in the window's coordinates.
struct MouseZone {
    Qt::Edges edges;     // the edges a press here resizes; none away from the edges
    bool moves = false;  // a drag from here moves the window
    bool operator==(const MouseZone& other) const {
        return edges == other.edges && moves == other.moves;
    }
};

// How deep the resize zone reaches into the window from each edge, and how far along
// an edge the corners reach.
inline constexpr int kEdgeWidth = 5;
inline constexpr int kCornerReach = 12;

// The edges a press at `at` resizes in a window of `size`; none away from the edges.
Qt::Edges ResizeEdgesAt(QPoint at, QSize size);
// The cursor shown over those edges (the arrow when there are none).
Qt::CursorShape ResizeCursor(Qt::Edges edges);
// The rectangle a window keeps inside: a screen's usable area less the usable-area
// margin at its left.
QRect KeptArea(const QRect& available);
// Of `screens` (their whole rectangles, in the platform's order), the index of the one
// that holds the largest part of `rect`, the first of equals; nullopt when it lies on
// none.
std::optional<qsizetype> ScreenHoldingMost(const QRect& rect, const QList<QRect>& screens);
// The platform's screen that holds the largest part of `rect`; nullptr when none does.
QScreen* ScreenHoldingMost(const QRect& rect);

// What decides the screen that keeps the window in after a move or resize.
struct GestureEnd {
    Qt::Edges edges;               // the dragged edges; none for a move
    bool byWindowManager = false;  // a window manager moved or resized the window
    QRect atPress;                 // the window at the gesture's press
    QRect leftAt;                  // where a window manager left the window
    QPoint pointer;                // the pointer's place, on the screen
};
// The screen whose usable area keeps the window in (see the top of this file), as an
// index into `screens` (their whole rectangles); where the window it goes by lies on
// no screen, the screen under the pointer; nullopt where that lies on none either.
std::optional<qsizetype> KeepingScreen(const GestureEnd& end, const QList<QRect>& screens);

// The window's rectangle after it has followed the pointer by `moved` from `start`,
// pushed back inside `area` where it reaches out; a window larger than the area keeps
// its top left corner on the area's, so its top (and the first line there) shows.
QRect MovedGeometry(const QRect& start, QPoint moved, const QRect& area);
// The window's rectangle after its `edges` have followed the pointer by `moved` from
// `start`: a dragged edge stops at the edge of `area`, each size stays within minimum
// and maximum, and the edges that were not dragged stay where they were.
QRect ResizedGeometry(const QRect& start, Qt::Edges edges, QPoint moved, QSize minimum,
                      QSize maximum, const QRect& area);

class MoveResize : public QObject {
    Q_OBJECT
  public:
    // movesWindow(control): whether a drag that starts on that control (never the window
    // itself, whose background always moves it) moves the window.
    MoveResize(QWidget& window, std::function<bool(QWidget* control)> movesWindow);
    ~MoveResize() override;

    // Installs the filter on the window's current native window; call again whenever it
    // may have been made anew (each show).
    void Attach();
    // What a press at `at` (window coordinates) does.
    MouseZone ZoneAt(QPoint at) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Gesture { Idle, Held, Moving, Resizing };

    bool Press(QMouseEvent& event);
    bool Move(QMouseEvent& event);
    bool Release(QMouseEvent& event);
    bool SystemMoveResize(Qt::Edges edges);
    void EndSystemGesture();
    QRect AreaFor(const GestureEnd& end) const;
    QRect Kept(const QRect& geometry, Qt::Edges edges, QPoint moved, QPoint global,
               bool byWindowManager) const;
    void Follow(QPoint global);
    void HandOverClick(QMouseEvent& release);
    void ShowCursor(Qt::Edges edges);

    QWidget& window_;
    std::function<bool(QWidget*)> movesWindow_;
    QPointer<QWindow> attached_;

    Gesture gesture_ = Gesture::Idle;
    Qt::Edges edges_;                        // while resizing
    QPoint pressGlobal_;                     // where the gesture's press was, on the screen
    QPoint pressAt_;                         // and in the window
    QRect startGeometry_;                    // the window's rectangle at the press
    QPointer<QWidget> held_;                 // the control a held press belongs to
    std::optional<Qt::CursorShape> cursor_;  // the resize cursor shown, if any

    // A move (no edges) or resize that the window manager has taken over, watched until
    // it lets go.
    QTimer systemWatch_;
    Qt::Edges systemEdges_;
    bool systemLetGo_ = false;
};

}  // namespace platform

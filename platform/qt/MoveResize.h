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
// The whole window stays inside the usable area of the screen under the pointer, with
// the usable-area margin at its left, as a title bar stays below a menu bar: the
// window that follows the pointer stops at the area's edges, and once a window
// manager has let go of a move or resize, a window it left reaching out of the area
// is moved (or, for the dragged edges of a resize, trimmed) back inside.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QMouseEvent;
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
    QRect AreaAt(QPoint global) const;
    QRect Kept(const QRect& geometry, Qt::Edges edges, QPoint moved, QPoint global) const;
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

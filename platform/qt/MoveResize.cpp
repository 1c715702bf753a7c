#include "platform/qt/MoveResize.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QWindow>
#include <algorithm>

#include "platform/DesktopWindow.h"
#include "platform/qt/X11Pointer.h"

namespace platform {

Qt::Edges ResizeEdgesAt(QPoint at, QSize size) {
    const int w = size.width();
    const int h = size.height();
    if (at.x() < 0 || at.y() < 0 || at.x() >= w || at.y() >= h) return {};
    const bool nearLeft = at.x() < kEdgeWidth;
    const bool nearRight = at.x() >= w - kEdgeWidth;
    const bool nearTop = at.y() < kEdgeWidth;
    const bool nearBottom = at.y() >= h - kEdgeWidth;
    Qt::Edges edges;
    if (nearLeft || nearRight) {
        edges |= nearLeft ? Qt::LeftEdge : Qt::RightEdge;
        if (at.y() < kCornerReach)
            edges |= Qt::TopEdge;
        else if (at.y() >= h - kCornerReach)
            edges |= Qt::BottomEdge;
    }
    if (nearTop || nearBottom) {
        edges |= nearTop ? Qt::TopEdge : Qt::BottomEdge;
        if (at.x() < kCornerReach)
            edges |= Qt::LeftEdge;
        else if (at.x() >= w - kCornerReach)
            edges |= Qt::RightEdge;
    }
    return edges;
}

Qt::CursorShape ResizeCursor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling =
            edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal) return Qt::SizeHorCursor;
    if (vertical) return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

namespace {

// One dimension of a resize: the low and high ends after the dragged ones moved by
// `moved` and stopped at the area's ends [areaLow, areaHigh], the size kept within
// [minimum, maximum] by moving the dragged end back.
void ResizeSpan(int& low, int& high, bool dragLow, bool dragHigh, int moved, int minimum,
                int maximum, int areaLow, int areaHigh) {
    if (dragLow) low = std::max(low + moved, areaLow);
    if (dragHigh) high = std::min(high + moved, areaHigh);
    const int size = std::clamp(high - low, minimum, std::max(minimum, maximum));
    if (dragLow)
        low = high - size;
    else
        high = low + size;
}

// One dimension of a move: the low end after moving by `moved`, kept so that the span
// of `size` lies within [areaLow, areaHigh], or starts at areaLow where it cannot.
int MoveSpan(int low, int size, int moved, int areaLow, int areaHigh) {
    return std::max(areaLow, std::min(low + moved, areaHigh - size));
}

}  // namespace

QRect KeptArea(const QRect& available) {
    return available.adjusted(static_cast<int>(kUsableLeftMargin), 0, 0, 0);
}

std::optional<qsizetype> ScreenHoldingMost(const QRect& rect, const QList<QRect>& screens) {
    std::optional<qsizetype> best;
    long long bestArea = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect common = rect.intersected(screens[i]);
        const long long area = static_cast<long long>(common.width()) * common.height();
        if (!common.isEmpty() && area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

namespace {

QList<QRect> ScreenRects(const QList<QScreen*>& screens) {
    QList<QRect> rects;
    for (QScreen* screen : screens) rects.push_back(screen->geometry());
    return rects;
}

}  // namespace

QScreen* ScreenHoldingMost(const QRect& rect) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const std::optional<qsizetype> index = ScreenHoldingMost(rect, ScreenRects(screens));
    return index ? screens[*index] : nullptr;
}

std::optional<qsizetype> KeepingScreen(const GestureEnd& end, const QList<QRect>& screens) {
    std::optional<qsizetype> holding;
    if (end.edges)
        holding = ScreenHoldingMost(end.atPress, screens);
    else if (end.byWindowManager)
        holding = ScreenHoldingMost(end.leftAt, screens);
    if (holding) return holding;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (screens[i].contains(end.pointer)) return i;
    }
    return std::nullopt;
}

QRect MovedGeometry(const QRect& start, QPoint moved, const QRect& area) {
    return QRect(MoveSpan(start.x(), start.width(), moved.x(), area.x(), area.x() + area.width()),
                 MoveSpan(start.y(), start.height(), moved.y(), area.y(), area.y() + area.height()),
                 start.width(), start.height());
}

QRect ResizedGeometry(const QRect& start, Qt::Edges edges, QPoint moved, QSize minimum,
                      QSize maximum, const QRect& area) {
    int left = start.x();
    int right = start.x() + start.width();
    int top = start.y();
    int bottom = start.y() + start.height();
    ResizeSpan(left, right, edges & Qt::LeftEdge, edges & Qt::RightEdge, moved.x(), minimum.width(),
               maximum.width(), area.x(), area.x() + area.width());
    ResizeSpan(top, bottom, edges & Qt::TopEdge, edges & Qt::BottomEdge, moved.y(),
               minimum.height(), maximum.height(), area.y(), area.y() + area.height());
    return QRect(left, top, right - left, bottom - top);
}

MoveResize::MoveResize(QWidget& window, std::function<bool(QWidget*)> movesWindow)
    : window_(window), movesWindow_(std::move(movesWindow)) {
    systemWatch_.setInterval(20);
    connect(&systemWatch_, &QTimer::timeout, this, [this] {
        // The window manager's last placing of the window reached this process before
        // the answer that it has let go; one round later the event loop has handled it.
        if (systemLetGo_) {
            EndSystemGesture();
            return;
        }
        QWindow* native = window_.windowHandle();
        const std::optional<bool> letGo =
            native && window_.isVisible() ? WindowManagerLetGo(*native) : std::nullopt;
        if (!letGo)
            systemWatch_.stop();
        else
            systemLetGo_ = *letGo;
    });
}

MoveResize::~MoveResize() {
    ShowCursor({});
}

void MoveResize::Attach() {
    QWindow* handle = window_.windowHandle();
    if (handle == attached_) return;
    if (attached_) attached_->removeEventFilter(this);
    attached_ = handle;
    if (handle) handle->installEventFilter(this);
}

MouseZone MoveResize::ZoneAt(QPoint at) const {
    if (!window_.rect().contains(at)) return {};
    // A window whose minimum and maximum sizes agree cannot be resized.
    if (window_.minimumSize() != window_.maximumSize()) {
        const Qt::Edges edges = ResizeEdgesAt(at, window_.size());
        if (edges) return {edges, false};
    }
    QWidget* control = window_.childAt(at);
    return {{}, !control || (movesWindow_ && movesWindow_(control))};
}

bool MoveResize::eventFilter(QObject* watched, QEvent* event) {
    if (watched != attached_.data()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return Press(static_cast<QMouseEvent&>(*event));
        case QEvent::MouseMove:
            return Move(static_cast<QMouseEvent&>(*event));
        case QEvent::MouseButtonRelease:
            return Release(static_cast<QMouseEvent&>(*event));
        case QEvent::Leave:
            if (gesture_ == Gesture::Idle) ShowCursor({});
            return false;
        default:
            return false;
    }
}

bool MoveResize::Press(QMouseEvent& event) {
    // Any other press while a gesture goes on belongs to that gesture.
    if (gesture_ != Gesture::Idle) return true;
    if (event.button() != Qt::LeftButton) return false;
    const QPoint at = event.position().toPoint();
    const MouseZone zone = ZoneAt(at);
    if (!zone.edges && !zone.moves) return false;
    // The second press of a double click has already come as a press of its own.
    if (event.type() == QEvent::MouseButtonDblClick) return true;
    pressGlobal_ = event.globalPosition().toPoint();
    pressAt_ = at;
    startGeometry_ = window_.geometry();
    if (zone.edges) {
        ShowCursor(zone.edges);
        if (!SystemMoveResize(zone.edges)) {
            gesture_ = Gesture::Resizing;
            edges_ = zone.edges;
        }
        return true;
    }
    // The background has no click of its own: a window manager may take the move at
    // once. A control's press waits to be a click or a drag.
    QWidget* control = window_.childAt(at);
    if (!control && SystemMoveResize({})) return true;
    gesture_ = Gesture::Held;
    held_ = control ? control : &window_;
    return true;
}

bool MoveResize::Move(QMouseEvent& event) {
    const QPoint global = event.globalPosition().toPoint();
    switch (gesture_) {
        case Gesture::Idle:
            if (event.buttons() == Qt::NoButton)
                ShowCursor(ZoneAt(event.position().toPoint()).edges);
            return false;
        case Gesture::Held:
            if ((global - pressGlobal_).manhattanLength() <
                QGuiApplication::styleHints()->startDragDistance())
                return true;
            held_ = nullptr;
            // A window manager moves the window on from where the pointer now is.
            if (SystemMoveResize({})) {
                gesture_ = Gesture::Idle;
                return true;
            }
            gesture_ = Gesture::Moving;
            break;
        case Gesture::Moving:
        case Gesture::Resizing:
            break;
    }
    Follow(global);
    return true;
}

bool MoveResize::Release(QMouseEvent& event) {
    if (gesture_ == Gesture::Idle) return false;
    if (event.button() != Qt::LeftButton) return true;
    const QPoint global = event.globalPosition().toPoint();
    switch (gesture_) {
        case Gesture::Held:
            gesture_ = Gesture::Idle;
            HandOverClick(event);
            break;
        case Gesture::Moving:
        case Gesture::Resizing:
            Follow(global);
            gesture_ = Gesture::Idle;
            ShowCursor(ZoneAt(window_.mapFromGlobal(global)).edges);
            break;
        case Gesture::Idle:
            break;
    }
    return true;
}

// Hands the move (no edges) or the resize to the window manager; false where there is
// none that takes it. One that takes it is watched until it lets go.
bool MoveResize::SystemMoveResize(Qt::Edges edges) {
    QWindow* native = window_.windowHandle();
    if (!(edges ? native->startSystemResize(edges) : native->startSystemMove())) return false;
    systemEdges_ = edges;
    systemLetGo_ = false;
    systemWatch_.start();
    return true;
}

// The window manager has let go: a window it left reaching out of the area comes back.
void MoveResize::EndSystemGesture() {
    systemWatch_.stop();
    systemLetGo_ = false;
    const QRect now = window_.geometry();
    const QRect kept = Kept(now, systemEdges_, {}, QCursor::pos(), true);
    if (kept != now) window_.setGeometry(kept);
}

// The usable area of the screen that keeps the window in at `end`, else of the
// window's screen, as the window keeps inside it. Without any screen nothing holds the
// window in.
QRect MoveResize::AreaFor(const GestureEnd& end) const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const std::optional<qsizetype> index = KeepingScreen(end, ScreenRects(screens));
    QScreen* screen = index ? screens[*index] : window_.screen();
    if (!screen)
        return QRect(QPoint(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX),
                     QPoint(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    return KeptArea(screen->availableGeometry());
}

// The window's rectangle `geometry` moved (no edges) or with its `edges` dragged by
// `moved`, kept inside the area of the screen that keeps it (the pointer being at
// `global`).
QRect MoveResize::Kept(const QRect& geometry, Qt::Edges edges, QPoint moved, QPoint global,
                       bool byWindowManager) const {
    const QRect area = AreaFor({edges, byWindowManager, startGeometry_, geometry, global});
    return edges ? ResizedGeometry(geometry, edges, moved, window_.minimumSize(),
                                   window_.maximumSize(), area)
                 : MovedGeometry(geometry, moved, area);
}

// The window follows the pointer, `moved` away from the press.
void MoveResize::Follow(QPoint global) {
    const QPoint moved = global - pressGlobal_;
    window_.setGeometry(Kept(startGeometry_, gesture_ == Gesture::Moving ? Qt::Edges{} : edges_,
                             moved, global, false));
}

// A held press that never became a drag: the control gets it now, as a click.
void MoveResize::HandOverClick(QMouseEvent& release) {
    QPointer<QWidget> target = held_;
    held_ = nullptr;
    if (!target) return;
    QMouseEvent press(QEvent::MouseButtonPress, target->mapFrom(&window_, pressAt_), pressAt_,
                      pressGlobal_, Qt::LeftButton, Qt::LeftButton, release.modifiers(),
                      release.pointingDevice());
    QCoreApplication::sendEvent(target, &press);
    // The press may have closed the window, or taken the control away.
    if (!target) return;
    const QPointF global = release.globalPosition();
    QMouseEvent up(QEvent::MouseButtonRelease, target->mapFromGlobal(global),
                   window_.mapFromGlobal(global), global, Qt::LeftButton, Qt::NoButton,
                   release.modifiers(), release.pointingDevice());
    QCoreApplication::sendEvent(target, &up);
}

void MoveResize::ShowCursor(Qt::Edges edges) {
    if (!edges) {
        if (cursor_) QGuiApplication::restoreOverrideCursor();
        cursor_.reset();
        return;
    }
    const Qt::CursorShape shape = ResizeCursor(edges);
    if (cursor_ == shape) return;
    if (cursor_)
        QGuiApplication::changeOverrideCursor(shape);
    else
        QGuiApplication::setOverrideCursor(shape);
    cursor_ = shape;
}

}  // namespace platform

/*
 * Implements QtWindow by keeping the native title-bar settings in fields and turning them into Qt
 * window flags and a band height in ApplyTitleBarFlags. Every geometry getter and setter converts
 * between the content rectangle and the widget through band_. Placements recorded by PlaceControl
 * are replayed on each resize and each band change. The first setVisible(true) raises the opening
 * events, the first visible paint releases queued work, and a close runs that queue before the
 * closing events. Exceptions from these steps are collected, the remaining steps still run, and
 * the first exception is rethrown at the end.
 */
#include "platform/qt/QtWindow.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <exception>

#include "platform/Numbers.h"
#include "platform/qt/DesktopCanvas.h"
#include "platform/qt/DesktopTextArea.h"
#include "platform/qt/Graphics.h"
#include "platform/qt/MoveResize.h"
#include "platform/qt/TruePlace.h"

namespace platform {

namespace {

// Qt keeps window geometry in int and adds sizes to positions; a value past the
// largest window size saturates there instead of wrapping around.
int Coordinate(int64_t value) {
    return SaturateToInt(value, QWIDGETSIZE_MAX);
}
int Coordinate(double value) {
    return SaturateToInt(value, QWIDGETSIZE_MAX);
}

}  // namespace

// The native side of the window: title-bar settings, toolbar look, standard buttons
// and the screen the window lies on.
class QtWindow::Native : public NativeWindow {
  public:
    // Binds each of the three button proxies to this window and its index, so that a proxy's
    // setHidden reaches buttonHidden_[kind].
    explicit Native(QtWindow& window) : window_(window) {
        for (int kind = 0; kind < 3; ++kind) buttons_[kind].Bind(window, kind);
    }

    NativeScreenId screen() const override {
        // The screen with the largest share of the window, as the native window reports
        // it; none when the window lies outside every screen.
        return ScreenHoldingMost(window_.frameGeometry());
    }
    // Each setter stores its value on the window and re-applies the flags at once; a title
    // visibility of 1 is one of the three conditions for the frameless band.
    void setTitleVisibility(int visibility) override {
        window_.titleVisibility_ = visibility;
        window_.ApplyTitleBarFlags();
    }
    uint64_t styleMask() const override { return window_.styleMask_; }
    void setStyleMask(uint64_t mask) override {
        window_.styleMask_ = mask;
        window_.ApplyTitleBarFlags();
    }
    void setTitlebarAppearsTransparent(bool transparent) override {
        window_.titlebarTransparent_ = transparent;
        window_.ApplyTitleBarFlags();
    }
    // The adapter is pointed at the window's toolbar again on every call, so it forwards to
    // whatever toolbar SetToolbar gave last.
    NativeToolbar* toolbar() override {
        if (!window_.toolbar_) return nullptr;
        toolbarAdapter_.toolbar = window_.toolbar_;
        return &toolbarAdapter_;
    }
    NativeButton* standardWindowButton(int kind) override {
        // Kinds outside 0..2 get null, so callers have to check the result.
        if (kind < 0 || kind > 2) return nullptr;
        return &buttons_[kind];
    }

  private:
    struct ToolbarAdapter : NativeToolbar {
        DesktopToolbar* toolbar = nullptr;
        void setShowsBaselineSeparator(bool shows) override {
            toolbar->SetShowsBaselineSeparator(shows);
        }
        void setDisplayMode(int mode) override { toolbar->SetDisplayMode(mode); }
    };
    struct Button : NativeButton {
        QtWindow* window = nullptr;
        int kind = 0;
        void Bind(QtWindow& w, int k) {
            window = &w;
            kind = k;
        }
        // Only the button's Qt flag is dropped; hasButton_ is left as it is, so un-hiding the
        // button brings the flag back.
        void setHidden(bool hidden) override {
            window->buttonHidden_[kind] = hidden;
            window->ApplyTitleBarFlags();
        }
    };

    QtWindow& window_;
    ToolbarAdapter toolbarAdapter_;
    std::array<Button, 3> buttons_;
};

QtWindow::QtWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      native_(std::make_unique<Native>(*this)),
      // A canvas is transparent: what shows there is the window's background.
      moveResize_(std::make_unique<MoveResize>(
          *this,
          [](QWidget* control) { return qobject_cast<DesktopCanvas*>(control) != nullptr; })),
      truePlace_(std::make_unique<TruePlace>(*this)) {
    // NSWindow's titled | closable | resizable: what a fresh window with a title bar has.
    styleMask_ = 1 | 2 | 8;
    // Title visibility starts at 0, so this first call cannot create the band; it only sets the
    // title and button flags.
    ApplyTitleBarFlags();
}

QtWindow::~QtWindow() = default;

// For example, a widget at y 100 with height 430 and a band of 30 has its content at y 130 with
// height 400.
QRect QtWindow::ContentGeometry() const {
    const QRect frame = geometry();
    return QRect(frame.x(), frame.y() + band_, frame.width(), frame.height() - band_);
}

// Not move(): that places the frame, and these values are the content's.
void QtWindow::SetContentGeometry(const QRect& content) {
    // The inverse of ContentGeometry: content (100, 130, 400, 400) with a band of 30 becomes
    // widget (100, 100, 400, 430).
    setGeometry(content.x(), content.y() - band_, content.width(), content.height() + band_);
}

Rect QtWindow::Bounds() const {
    const QRect r = ContentGeometry();
    return Rect{double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

void QtWindow::SetBounds(const Rect& b) {
    // Each field saturates on its own, so a huge Width cannot wrap round to a negative size.
    SetContentGeometry(
        QRect(Coordinate(b.Left), Coordinate(b.Top), Coordinate(b.Width), Coordinate(b.Height)));
}

int64_t QtWindow::Left() const {
    return ContentGeometry().x();
}
void QtWindow::SetLeft(int64_t left) {
    // Changes only the position; moveLeft keeps the width.
    QRect content = ContentGeometry();
    content.moveLeft(Coordinate(left));
    SetContentGeometry(content);
}
int64_t QtWindow::Top() const {
    return ContentGeometry().y();
}
void QtWindow::SetTop(int64_t top) {
    QRect content = ContentGeometry();
    content.moveTop(Coordinate(top));
    SetContentGeometry(content);
}
int64_t QtWindow::Width() const {
    // The band only adds height, so the content's width is the widget's width.
    return width();
}
void QtWindow::SetWidth(int64_t w) {
    // resize() keeps the widget's position, so the left edge stays where it is.
    resize(Coordinate(w), height());
}
int64_t QtWindow::Height() const {
    return height() - band_;
}
// The window grows or shrinks at its bottom edge: the content's top stays.
void QtWindow::SetHeight(int64_t h) {
    // For example, h 400 with a band of 30 resizes the widget to 430.
    resize(width(), Coordinate(h) + band_);
}
int64_t QtWindow::MinimumWidth() const {
    return minimumWidth();
}
int64_t QtWindow::MinimumHeight() const {
    // Converts to content terms: a widget minimum of 130 with a band of 30 reports 100.
    return minimumHeight() - band_;
}
bool QtWindow::Resizeable() const {
    return resizeable_;
}
NativeWindow* QtWindow::Handle() {
    return native_.get();
}

void QtWindow::SetMinimumSize(int width, int height) {
    // The widget's limit is the content's limit plus the band.
    setMinimumSize(width, height + band_);
}

void QtWindow::SetMaximumSize(int width, int height) {
    // The min keeps an unbounded content maximum at QWIDGETSIZE_MAX instead of pushing it past
    // that value.
    setMaximumSize(width, std::min(height + band_, QWIDGETSIZE_MAX));
}

// The widget's limits are the content's plus the band: a band that comes or goes moves
// them with it.
void QtWindow::MoveSizeLimits(int oldBand, int newBand) {
    // For example, a widget minimum of 130 going from band 30 to band 0 keeps a content minimum of
    // 100 and becomes 100. An unbounded maximum stays at QWIDGETSIZE_MAX.
    const int minimum = std::max(0, minimumHeight() - oldBand);
    const int maximum =
        maximumHeight() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX - newBand : maximumHeight() - oldBand;
    // The minimum is cleared first, so the old minimum cannot stand in the way of a lower maximum
    // while both change.
    setMinimumHeight(0);
    setMaximumHeight(std::min(maximum + newBand, QWIDGETSIZE_MAX));
    setMinimumHeight(minimum + newBand);
}

void QtWindow::SetResizeable(bool resizeable) {
    resizeable_ = resizeable;
    // Bit 8 is the resizable bit of the mask the constructor sets.
    styleMask_ = resizeable ? (styleMask_ | 8) : (styleMask_ & ~uint64_t(8));
    // Pins the current size as both limits. Turning resizing back on does not release them here.
    if (!resizeable) setFixedSize(size());
}

void QtWindow::SetWindowType(Qt::WindowFlags type) {
    type_ = type;
    ApplyTitleBarFlags();
}

void QtWindow::SetHasStandardButton(int kind, bool has) {
    if (kind < 0 || kind > 2) return;
    hasButton_[kind] = has;
    // Close maps to mask bit 2 and minimise to bit 4. Zoom has no bit, so kind 2 changes only
    // hasButton_.
    const uint64_t bit = kind == 0 ? 2 : kind == 1 ? 4 : 0;
    styleMask_ = has ? (styleMask_ | bit) : (styleMask_ & ~bit);
    ApplyTitleBarFlags();
}

bool QtWindow::StandardButtonHidden(int kind) const {
    // Out-of-range kinds count as not hidden.
    return kind >= 0 && kind < 3 && buttonHidden_[kind];
}

void QtWindow::ApplyTitleBarFlags() {
    Qt::WindowFlags flags = type_;
    const bool noTitleBar =
        titleVisibility_ == 1 && (styleMask_ & kFullSizeContentViewMask) && titlebarTransparent_;
    if (noTitleBar) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        // A button gets its flag only when the design gives the window that button and it is not
        // hidden.
        if (hasButton_[0] && !buttonHidden_[0]) flags |= Qt::WindowCloseButtonHint;
        if (hasButton_[1] && !buttonHidden_[1]) flags |= Qt::WindowMinimizeButtonHint;
        if (hasButton_[2] && !buttonHidden_[2]) flags |= Qt::WindowMaximizeButtonHint;
    }
    const int band = noTitleBar ? kTitleBarBand : 0;
    // The early return avoids calling setWindowFlags when nothing changed, since that call
    // re-creates and hides the native window.
    if (flags == windowFlags() && band == band_) return;
    // New flags re-create the native window, which hides it; bring it back as it was,
    // its content where it was: the band grows or shrinks above it.
    const bool wasVisible = isVisible();
    // Read before setWindowFlags and before band_ changes, while it still describes the content's
    // current place.
    const QRect content = ContentGeometry();
    if (flags != windowFlags()) setWindowFlags(flags);
    if (band != band_) {
        // Limits first: the old ones could hold the new size back.
        MoveSizeLimits(band_, band);
        band_ = band;
        SetContentGeometry(content);
        // Controls must be placed again because ToWidget shifts every control down by the new
        // band.
        PlaceControls();
    } else if (wasVisible) {
        // A visible window is put back where its content was, even with an unchanged band.
        SetContentGeometry(content);
    }
    if (wasVisible) show();
}

void QtWindow::Refresh(bool immediately) {
    // repaint() paints synchronously; update() schedules a paint that Qt may merge with others.
    if (immediately)
        repaint();
    else
        update();
}

void QtWindow::PlaceControl(QWidget* control, const QRect& design, EdgeLocks locks) {
    // The content size at placement time is stored, so later resizes measure their deltas from it.
    // The control is placed at once through ToWidget.
    placements_.emplace_back(control, Placement{design, locks, ContentRect().size()});
    control->setGeometry(ToWidget(design));
}

void QtWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Runs after the base handler, so ContentRect already has the new size.
    PlaceControls();
}

void QtWindow::PlaceControls() {
    const QSize content = ContentRect().size();
    for (auto& [control, p] : placements_) {
        // A QPointer becomes null when its control is deleted; such entries are skipped, not
        // removed.
        if (!control) continue;
        // For example, a control designed at width 100 in 400-wide content that is now 500 wide
        // gets dw 100. Locked left and right, it becomes 200 wide; locked right only, it moves 100
        // to the right.
        const int dw = content.width() - p.contentAtDesign.width();
        const int dh = content.height() - p.contentAtDesign.height();
        QRect r = p.design;
        if (p.locks.right) {
            if (p.locks.left)
                r.setWidth(p.design.width() + dw);
            else
                r.moveLeft(p.design.left() + dw);
        }
        if (p.locks.bottom) {
            if (p.locks.top)
                r.setHeight(p.design.height() + dh);
            else
                r.moveTop(p.design.top() + dh);
        }
        control->setGeometry(ToWidget(r));
    }
}

void QtWindow::RaiseOpening() {
    std::exception_ptr failure;
    // The first exception is kept, and every text area and the window's own Opening still run.
    for (DesktopTextArea* area : findChildren<DesktopTextArea*>()) {
        try {
            area->RaiseOpening();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    try {
        Event_Opening();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

void QtWindow::setVisible(bool visible) {
    // Hiding, and any show after the first, go straight to Qt.
    if (!visible || opened_) {
        // Showing again clears closed_, so a later close raises its events again.
        if (visible) closed_ = false;
        QWidget::setVisible(visible);
        // Showing may have made a new native window (new window flags do).
        if (visible) moveResize_->Attach();
        return;
    }
    // Set before the events run, so a show made from inside them takes the plain path and does not
    // raise Opening twice.
    opened_ = true;
    std::exception_ptr failure;
    try {
        RaiseOpening();
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed opening still leaves the user a window to type into.
    QWidget::setVisible(true);
    moveResize_->Attach();
    if (failure) std::rethrow_exception(failure);
}

void QtWindow::CallAfterFirstFrame(std::function<void()> work) {
    // A run is queued only when the first frame is already painted and the queue was empty. A
    // non-empty queue already has a run pending, and before the first paint paintEvent queues it.
    const bool queueRun = framePainted_ && afterFirstFrame_.empty();
    afterFirstFrame_.push_back(std::move(work));
    if (queueRun) QTimer::singleShot(0, this, [this] { RunAfterFirstFrame(); });
}

void QtWindow::RunAfterFirstFrame() {
    std::vector<std::function<void()>> work;
    // Swapped out first, so work added while these pieces run goes into a fresh queue that
    // CallAfterFirstFrame schedules again.
    work.swap(afterFirstFrame_);
    std::exception_ptr failure;
    for (auto& piece : work) {
        try {
            piece();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void QtWindow::closeEvent(QCloseEvent* event) {
    // The close is always accepted; closed_ keeps a repeated close event from raising the events
    // twice.
    event->accept();
    if (closed_) return;
    closed_ = true;
    std::exception_ptr failure;
    try {
        // Pending after-first-frame work runs before any closing event, even if the first frame
        // was never painted.
        RunAfterFirstFrame();
    } catch (...) {
        failure = std::current_exception();
    }
    for (DesktopTextArea* area : findChildren<DesktopTextArea*>()) {
        try {
            area->RaiseClosing();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    try {
        Event_Closing();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    // Emitted even when an event threw, before that exception is rethrown.
    emit Closed();
    if (failure) std::rethrow_exception(failure);
}

bool QtWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowActivate:
            // The window's handlers run before Qt's own handling of the event.
            Event_Activated();
            break;
        case QEvent::WindowDeactivate:
            Event_Deactivated();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void QtWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // Fires only on the move from minimised to not minimised, not on other state changes.
    if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
        Event_Restored();
}

void QtWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Graphics spans the whole widget, band included.
    Graphics g(painter, width(), height());
    // The dirty region's rectangles, so Event_Paint can limit its drawing to them.
    std::vector<QRect> areas(event->region().begin(), event->region().end());
    Event_Paint(g, areas);
    // Only a paint while the window is visible counts as the first frame.
    if (!framePainted_ && isVisible()) {
        framePainted_ = true;
        // Queued: the frame reaches the screen when this paint returns.
        if (!afterFirstFrame_.empty())
            QTimer::singleShot(0, this, [this] { RunAfterFirstFrame(); });
    }
}

}  // namespace platform

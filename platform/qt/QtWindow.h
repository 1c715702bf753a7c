#pragma once
// The base of the program's windows: a top-level QWidget that is also the window
// geometry works on (DesktopWindow) and carries the native title-bar settings
// (NativeWindow, reached through Handle()).
//
// Events are virtual functions with empty defaults, for subclasses to override:
//   Event_Opening      once, just before the window is first shown (after the Opening
//                      of each text area it holds)
//   Event_Closing      when the window closes (after the Closing of each text area);
//                      it cannot stop the closing
//   Event_Restored     when the window comes back from being minimised
//   Event_Paint        on every paint of the window's background, under the controls
//   Event_Activated / Event_Deactivated   when the window gains or loses activation
// An exception from Opening or Closing does not stop the window from showing or
// closing; it is passed on afterwards, to the application's exception handling.
//
// Title bar: the native settings are remembered and turned into Qt window flags. With
// the title hidden, the content under the title bar and the title bar transparent the
// window has no frame at all; each standard button that is hidden loses its flag.
//
// The title-bar band: a window whose content reaches under a hidden, transparent title
// bar is drawn by itself, frameless, and the band where the title bar lies is part of
// it. The widget is then the content rectangle with kTitleBarBand points above it:
//
//     widget y 0 ........ band (the title bar's place; nothing of a title is drawn)
//     widget y 30 ....... content y 0
//
// Left, Top, Width, Height, Bounds and the minimum and maximum sizes always mean the
// content rectangle, band or not. Controls are placed in content coordinates, so a
// control with a negative Top reaches into the band; without the band that part lies
// above the window and is not seen. The paint event covers the whole widget, band
// included: the band shows the window's background and the controls under it.
//
// Controls are placed with their design rectangle and edge locks (PlaceControl); a
// resize keeps each locked edge at its distance from the content's edge.
//
// The mouse moves the window from its background (and from a canvas, which shows the
// background) and resizes it from the edges of the whole widget, the band's top
// included; the whole widget, band and all, stays inside the screen's usable area
// (MoveResize). DesktopWindow's FrameAboveTop is the band, so the geometry that keeps
// Bounds inside the usable area keeps the band inside it too.
//
// Left and Top are where the window really lies from the moment it is shown, window
// manager or not (TruePlace).
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/DesktopWindow.h"

namespace platform {

class DesktopToolbar;
class Graphics;
class MoveResize;
class TruePlace;

struct EdgeLocks {
    bool left = true;
    bool top = true;
    bool right = false;
    bool bottom = false;
};

// NSWindow style-mask flag: the content view reaches under the title bar.
inline constexpr uint64_t kFullSizeContentViewMask = 0x8000;

class QtWindow : public QWidget, public DesktopWindow {
    Q_OBJECT
  public:
    explicit QtWindow(QWidget* parent = nullptr);
    ~QtWindow() override;

    // The height of the title bar's band, where the content reaches under the title bar.
    static constexpr int kTitleBarBand = 30;

    // DesktopWindow: Bounds and the four values are the window's content rectangle in
    // global coordinates.
    Rect Bounds() const override;
    void SetBounds(const Rect& bounds) override;
    int64_t Left() const override;
    void SetLeft(int64_t left) override;
    int64_t Top() const override;
    void SetTop(int64_t top) override;
    int64_t Width() const override;
    void SetWidth(int64_t width) override;
    int64_t Height() const override;
    void SetHeight(int64_t height) override;
    int64_t MinimumWidth() const override;
    int64_t MinimumHeight() const override;
    bool Resizeable() const override;
    NativeWindow* Handle() override;
    // The band, which lies above the content.
    int64_t FrameAboveTop() const override { return band_; }

    // The content's size limits (the window's are the band's height larger).
    void SetMinimumSize(int width, int height);
    void SetMaximumSize(int width, int height);

    // The band above the content: kTitleBarBand while the content reaches under a
    // hidden, transparent title bar, else 0.
    int TitleBarBand() const { return band_; }
    // The content rectangle in global coordinates, and in the widget's own.
    QRect ContentGeometry() const;
    void SetContentGeometry(const QRect& content);
    QRect ContentRect() const { return QRect(0, band_, width(), height() - band_); }

    void SetResizeable(bool resizeable);
    // The window type's flags (Qt::Tool, Qt::WindowStaysOnTopHint...); the title-bar
    // flags are added to them.
    void SetWindowType(Qt::WindowFlags type);
    // Which standard buttons the design gives the window: 0 close, 1 minimise, 2 zoom.
    void SetHasStandardButton(int kind, bool has);
    // Repaints now (immediately) or at the next paint cycle.
    void Refresh(bool immediately = true);

    // Places control at design (content coordinates) and keeps the locked edges on resize.
    void PlaceControl(QWidget* control, const QRect& design, EdgeLocks locks);
    // Places every control for the content's size now. A resize does it by itself, but
    // a window not yet shown gets its resize only as it shows: until then its controls
    // keep the places they had.
    void PlaceControls();
    // Where a control placed at design (content coordinates) lies in the widget.
    QRect ToWidget(const QRect& design) const { return design.translated(0, band_); }

    // Remembered title-bar settings, as the native calls left them.
    int TitleVisibility() const { return titleVisibility_; }
    uint64_t StyleMask() const { return styleMask_; }
    bool TitlebarAppearsTransparent() const { return titlebarTransparent_; }
    bool StandardButtonHidden(int kind) const;
    void SetToolbar(DesktopToolbar* toolbar) { toolbar_ = toolbar; }

    bool HasOpened() const { return opened_; }
    // Closed, and not shown again since.
    bool IsClosed() const { return closed_; }

    // Runs work from the event loop once the window's first frame has been painted
    // (soon, when it already has). Opening work that the first frame does not need
    // waits here, so that the window shows sooner. Work still waiting when the window
    // closes runs then, before the closing events. An exception from one piece of work
    // lets the others run and is passed on afterwards.
    void CallAfterFirstFrame(std::function<void()> work);
    bool FirstFramePainted() const { return framePainted_; }

    // Moving and resizing with the mouse.
    const MoveResize& Mouse() const { return *moveResize_; }

    void setVisible(bool visible) override;

  signals:
    // After the window has closed and its closing events have run.
    void Closed();

  protected:
    virtual void Event_Opening() {}
    virtual void Event_Closing() {}
    virtual void Event_Restored() {}
    virtual void Event_Paint(Graphics& g, const std::vector<QRect>& areas) {
        (void)g;
        (void)areas;
    }
    virtual void Event_Activated() {}
    virtual void Event_Deactivated() {}

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    class Native;
    friend class Native;

    void ApplyTitleBarFlags();
    void MoveSizeLimits(int oldBand, int newBand);
    void RaiseOpening();
    void RunAfterFirstFrame();

    struct Placement {
        QRect design;
        EdgeLocks locks;
        QSize contentAtDesign;
    };
    std::vector<std::pair<QPointer<QWidget>, Placement>> placements_;

    std::unique_ptr<Native> native_;
    std::unique_ptr<MoveResize> moveResize_;
    std::unique_ptr<TruePlace> truePlace_;
    DesktopToolbar* toolbar_ = nullptr;
    int titleVisibility_ = 0;
    uint64_t styleMask_ = 0;
    bool titlebarTransparent_ = false;
    std::array<bool, 3> buttonHidden_{};
    std::array<bool, 3> hasButton_{true, true, true};
    Qt::WindowFlags type_ = Qt::Window;
    bool resizeable_ = true;
    int band_ = 0;
    bool opened_ = false;
    bool closed_ = false;
    bool framePainted_ = false;
    std::vector<std::function<void()>> afterFirstFrame_;
};

}  // namespace platform

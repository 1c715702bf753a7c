#pragma once
// The window and screen interface that window geometry works on. The Qt window
// implements it for the real strip; tests implement it with fakes. Coordinates are
// points in the global screen space, x to the right and y downward.
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

struct Rect {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    double Right() const { return Left + Width; }
    double Bottom() const { return Top + Height; }
};

// A screen's usable (available) area.
struct Screen {
    int64_t AvailableLeft = 0;
    int64_t AvailableTop = 0;
    int64_t AvailableWidth = 0;
    int64_t AvailableHeight = 0;
};

// Identity of a native screen object: compared by address, never by its frame.
using NativeScreenId = const void*;

class NativeToolbar {
public:
    virtual ~NativeToolbar() = default;
    virtual void setShowsBaselineSeparator(bool shows) = 0;
    virtual void setDisplayMode(int mode) = 0;
};

class NativeButton {
public:
    virtual ~NativeButton() = default;
    virtual void setHidden(bool hidden) = 0;
};

// The native window behind a DesktopWindow (NSWindow's role): the title-bar look and
// the screen the window lies on.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    // The screen that holds the window, or nullptr when it lies on none.
    virtual NativeScreenId screen() const = 0;
    virtual void setTitleVisibility(int visibility) = 0;
    virtual uint64_t styleMask() const = 0;
    virtual void setStyleMask(uint64_t mask) = 0;
    virtual void setTitlebarAppearsTransparent(bool transparent) = 0;
    // nullptr when the window has no toolbar.
    virtual NativeToolbar* toolbar() = 0;
    // Kinds: 0 close, 1 miniaturise, 2 zoom. nullptr when the window has no such button.
    virtual NativeButton* standardWindowButton(int kind) = 0;
};

// How far right of a screen's usable left edge windows keep their left edge. The
// geometry's clamping and the platform's own moves and resizes keep the same margin,
// so a window left where the user dragged it is one the clamping leaves alone.
inline constexpr int64_t kUsableLeftMargin = 2;

// The platform's window object as geometry sees it. Every read gives the window's
// current values; a Bounds assignment moves and resizes it in one step.
class DesktopWindow {
public:
    virtual ~DesktopWindow() = default;
    virtual Rect Bounds() const = 0;
    virtual void SetBounds(const Rect& bounds) = 0;
    virtual int64_t Left() const = 0;
    virtual void SetLeft(int64_t left) = 0;
    virtual int64_t Top() const = 0;
    virtual void SetTop(int64_t top) = 0;
    virtual int64_t Width() const = 0;
    virtual void SetWidth(int64_t width) = 0;
    virtual int64_t Height() const = 0;
    virtual void SetHeight(int64_t height) = 0;
    virtual int64_t MinimumWidth() const = 0;
    virtual int64_t MinimumHeight() const = 0;
    virtual bool Resizeable() const = 0;
    virtual NativeWindow* Handle() = 0;
    // How far the window's frame reaches above Bounds' top (a title bar, or the band
    // where a hidden one lies), in points; 0 where nothing does. Bounds do not include
    // it, yet it lies on the screen like the rest of the window.
    virtual int64_t FrameAboveTop() const = 0;
};

// The screens attached: the native list (NSScreen screens) and the platform's
// Screen at the same index. Entry i of both lists is the same screen.
class ScreenList {
public:
    virtual ~ScreenList() = default;
    virtual std::vector<NativeScreenId> NativeScreens() const = 0;
    // The platform's screen at index, or nullopt when there is none.
    virtual std::optional<Screen> ScreenAt(int64_t index) const = 0;
};

// The screen list in use. Without an installed one there are no screens.
ScreenList& Screens();
// Installs list (not owned) and returns the previous one; nullptr restores "no screens".
ScreenList* SetScreenList(ScreenList* list);

}  // namespace platform

#pragma once
// Window geometry of the editor strip: the screen a window lies on, that screen's
// usable limits, keeping a window inside them, moving a window in one step, and the
// title-bar look. Everything works on the window's live properties; nothing here
// holds state, and nothing catches what the platform raises.
#include <cstdint>
#include <optional>

#include "platform/DesktopWindow.h"

namespace WindowEx {

// The style-mask flag that lets the content view reach under the title bar.
inline constexpr uint64_t kFullSizeContentViewWindowMask = 0x8000;
// Title visibility "hidden".
inline constexpr int kWindowTitleHidden = 1;
// Toolbar display mode "icon and label".
inline constexpr int kToolbarDisplayModeIconAndLabel = 1;
// Standard button kinds.
inline constexpr int kWindowCloseButton = 0;
inline constexpr int kWindowMiniaturizeButton = 1;
inline constexpr int kWindowZoomButton = 2;

// The screen that holds the window: the platform screen at the index where the
// native screen list holds the window's own native screen (by identity), else the
// platform screen at index 0. nullopt when the platform has no such screen.
std::optional<platform::Screen> GetWindowScreen(platform::DesktopWindow& window);

// AvailableLeft of the window's screen; 0 without a screen.
int64_t ScreenLimitLeft(platform::DesktopWindow& window);
// AvailableTop + AvailableHeight of the window's screen; 1000 without a screen.
int64_t ScreenLimitBottom(platform::DesktopWindow& window);
// AvailableWidth of the window's screen; 600 without a screen.
int64_t ScreenMaxWidth(platform::DesktopWindow& window);
// The three limit functions first bring a resizeable window up to its minimum size
// (only when a screen was found), so each may resize the window.

// Keeps the window inside its screen's usable area, with its left edge at least 2
// points right of the usable left edge. The part of the frame above the bounds
// (FrameAboveTop) counts: the whole window stays inside. At most four Bounds
// assignments; none for a window that already fits or that has no screen.
void AdjustWindow(platform::DesktopWindow& window);

// Assigns the window's Bounds once.
void SetWindowBounds(platform::DesktopWindow& window, int64_t left, int64_t top, int64_t width,
                     int64_t height);

// Hidden, transparent title bar with the content reaching the window's top; toolbar
// without baseline separator, showing icon and label; then the height assigned to
// itself so the platform lays the window out again.
void SetFullHeight(platform::DesktopWindow& window);

// Hides the miniaturise, zoom and close buttons, in that order. Missing ones are skipped.
void HideAllButton(platform::DesktopWindow& window);

}  // namespace WindowEx

#include "geometry/WindowEx.h"


#include "platform/Numbers.h"

namespace WindowEx {
namespace {

using platform::DesktopWindow;
using platform::Rect;
using platform::Screen;


void MinimumSizeStep(DesktopWindow& window) {
    if (!window.Resizeable()) return;
    if (window.Width() < window.MinimumWidth()) window.SetWidth(window.MinimumWidth());
    if (window.Height() < window.MinimumHeight()) window.SetHeight(window.MinimumHeight());
}

// The limits of the window's bounds on a screen, read once. The part of the frame
// above the bounds lies on the screen too: the bounds' top stays that far below the
// usable top, so a title bar (or the band where the text's first line is drawn) is
// never above the screen, and the bounds' height is that much less than the usable
// height.
struct Limits {
    int64_t top, left, right, bottom, widestWidth, usableHeight;
};

Limits LimitsOf(const Screen& screen, int64_t frameAbove) {
    return {screen.AvailableTop + frameAbove,
            screen.AvailableLeft + platform::kUsableLeftMargin,
            screen.AvailableLeft + screen.AvailableWidth,
            screen.AvailableTop + screen.AvailableHeight,
            screen.AvailableWidth - platform::kUsableLeftMargin,
            screen.AvailableHeight - frameAbove};
}

}  // namespace

std::optional<Screen> GetWindowScreen(DesktopWindow& window) {
    platform::ScreenList& screens = platform::Screens();
    const std::vector<platform::NativeScreenId> natives = screens.NativeScreens();
    platform::NativeWindow* native = window.Handle();
    const platform::NativeScreenId own = native ? native->screen() : nullptr;
    if (own) {
        for (size_t i = 0; i < natives.size(); ++i) {
            if (natives[i] == own) return screens.ScreenAt(static_cast<int64_t>(i));
        }
    }
    return screens.ScreenAt(0);
}

int64_t ScreenLimitLeft(DesktopWindow& window) {
    std::optional<Screen> screen = GetWindowScreen(window);
    if (!screen) return 0;
    MinimumSizeStep(window);
    return screen->AvailableLeft;
}

int64_t ScreenLimitBottom(DesktopWindow& window) {
    std::optional<Screen> screen = GetWindowScreen(window);
    if (!screen) return 1000;
    MinimumSizeStep(window);
    return screen->AvailableTop + screen->AvailableHeight;
}

int64_t ScreenMaxWidth(DesktopWindow& window) {
    std::optional<Screen> screen = GetWindowScreen(window);
    if (!screen) return 600;
    MinimumSizeStep(window);
    return screen->AvailableWidth;
}

void AdjustWindow(DesktopWindow& window) {
    std::optional<Screen> screen = GetWindowScreen(window);
    if (!screen) return;
    MinimumSizeStep(window);
    const Limits limit = LimitsOf(*screen, window.FrameAboveTop());

    const Rect start = window.Bounds();
    int64_t L = platform::TruncateToInt64(start.Left);
    int64_t T = platform::TruncateToInt64(start.Top);
    int64_t W = platform::TruncateToInt64(start.Width);
    int64_t H = platform::TruncateToInt64(start.Height);

    // Each rule looks at the bounds as the rules before it left them, while the
    // working values carry their changes forward.
    if (window.Bounds().Top < static_cast<double>(limit.top)) {
        T = limit.top;
        if (window.Bounds().Bottom() > static_cast<double>(limit.bottom)) H = limit.usableHeight;
        SetWindowBounds(window, L, T, W, H);
    }

    if (window.Bounds().Left < static_cast<double>(limit.left)) {
        L = limit.left;
        const Rect fresh = window.Bounds();
        if (fresh.Left + fresh.Width > static_cast<double>(limit.right)) W = limit.widestWidth;
        SetWindowBounds(window, L, T, W, H);
    }

    if (window.Bounds().Right() > static_cast<double>(limit.right)) {
        const double overflow = window.Bounds().Right() - static_cast<double>(limit.right);
        L = platform::TruncateToInt64(static_cast<double>(L) - overflow);
        if (L < limit.left) {
            L = limit.left;
            W = limit.widestWidth;
        }
        SetWindowBounds(window, L, T, W, H);
    }

    if (window.Bounds().Bottom() > static_cast<double>(limit.bottom)) {
        const double overflow = window.Bounds().Bottom() - static_cast<double>(limit.bottom);
        T = platform::TruncateToInt64(static_cast<double>(T) - overflow);
        if (T < limit.top) {
            T = limit.top;
            H = limit.usableHeight;
        }
        SetWindowBounds(window, L, T, W, H);
    }
}

void SetWindowBounds(DesktopWindow& window, int64_t left, int64_t top, int64_t width,
                     int64_t height) {
    window.SetBounds(Rect{static_cast<double>(left), static_cast<double>(top),
                          static_cast<double>(width), static_cast<double>(height)});
}

void SetFullHeight(DesktopWindow& window) {
    // The native window is asked for afresh at every step; without one (a message to
    // nil) the native steps do nothing.
    if (platform::NativeWindow* native = window.Handle())
        native->setTitleVisibility(kWindowTitleHidden);
    if (platform::NativeWindow* native = window.Handle())
        native->setStyleMask(native->styleMask() | kFullSizeContentViewWindowMask);
    if (platform::NativeWindow* native = window.Handle())
        native->setTitlebarAppearsTransparent(true);
    if (platform::NativeWindow* native = window.Handle()) {
        if (platform::NativeToolbar* toolbar = native->toolbar()) {
            toolbar->setShowsBaselineSeparator(false);
            toolbar->setDisplayMode(kToolbarDisplayModeIconAndLabel);
        }
    }
    window.SetHeight(window.Height());
}

void HideAllButton(DesktopWindow& window) {
    for (int kind : {kWindowMiniaturizeButton, kWindowZoomButton, kWindowCloseButton}) {
        platform::NativeWindow* native = window.Handle();
        if (!native) continue;
        if (platform::NativeButton* button = native->standardWindowButton(kind))
            button->setHidden(true);
    }
}

}  // namespace WindowEx

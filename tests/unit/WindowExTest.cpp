/*
 * Tests how WindowEx keeps a window on its screen, reads that screen's limits and restyles the
 * native window, using fakes. FakeScreens installs a native and a platform screen list; a window's
 * native screen is matched by identity, and the index found picks the platform screen whose usable
 * area counts. FakeWindow records every bounds assignment and native call in its log, in order.
 * AdjustWindow first runs a minimum-size step, then moves and shrinks the bounds into the usable
 * area, with one assignment per rule that changes something.
 */
#include <gtest/gtest.h>

#include "geometry/WindowEx.h"
#include "tests/fakes/FakeWindow.h"

namespace {

using fakes::FakeScreens;
using fakes::FakeWindow;
using fakes::RectText;
using platform::Rect;
using platform::Screen;

// Rects become text so a failed comparison prints readable bounds.
std::vector<std::string> Texts(const std::vector<Rect>& rects) {
    std::vector<std::string> out;
    for (const Rect& r : rects) out.push_back(RectText(r));
    return out;
}

std::string ScreenText(const std::optional<Screen>& s) {
    // An absent screen prints as "none", which the lookup tests compare against.
    if (!s) return "none";
    return std::to_string(s->AvailableLeft) + "," + std::to_string(s->AvailableTop) + "," +
           std::to_string(s->AvailableWidth) + "," + std::to_string(s->AvailableHeight);
}

// Usable area left 0, top 25, width 1440, height 875: top limit 25, left limit 2,
// right edge 1440, bottom edge 900, widest width 1438, usable height 875.
constexpr Screen kMain{0, 25, 1440, 875};

struct ClampCase {
    const char* what;
    Rect start;
    std::vector<Rect> assigned;  // every Bounds assignment, in order
};

TEST(WindowExAdjustWindow, ClampsIntoUsableArea) {
    // Two entries mean two rules fired: "past right and bottom" first moves left to 840 (1440 −
    // 600), then up to 862 (900 − 38). Fractions end whole: 1000.6 and 1000.3 both end at 839, and
    // 862.5 at 861, one point further in than an exact fit. A window wider than 1438 is shrunk to
    // it with its left on 2; one taller than 875 gets top 25 and height 875 in a single
    // assignment.
    const std::vector<ClampCase> cases = {
        {"inside", {100, 300, 600, 38}, {}},
        {"on the left limit and top edge", {2, 25, 600, 38}, {}},
        {"on the right and bottom edges", {840, 862, 600, 38}, {}},
        {"one point left of the limit", {1, 25, 600, 38}, {{2, 25, 600, 38}}},
        {"fractional left of the limit", {1.5, 300, 600, 38}, {{2, 300, 600, 38}}},
        {"fractional just above the top", {100, 24.9, 600, 38}, {{100, 25, 600, 38}}},
        {"above and left, fractions truncated",
         {-100.7, 10.2, 600, 38},
         {{-100, 25, 600, 38}, {2, 25, 600, 38}}},
        {"past right and bottom", {1000, 880, 600, 38}, {{840, 880, 600, 38}, {840, 862, 600, 38}}},
        {"fractional overflow on the right", {1000.6, 300, 600, 38}, {{839, 300, 600, 38}}},
        {"overflow leaving .7: truncated, not rounded",
         {1000.3, 300, 600, 38},
         {{839, 300, 600, 38}}},
        {"fractional overflow at the bottom", {100, 862.5, 600, 38}, {{100, 861, 600, 38}}},
        {"left and wider than the area", {-50, 500, 1500, 38}, {{2, 500, 1438, 38}}},
        {"as wide as the area at its left edge",
         {0, 862, 1440, 38},
         {{2, 862, 1440, 38}, {2, 862, 1438, 38}}},
        {"above and taller than the area", {300, -500, 600, 2000}, {{300, 25, 600, 875}}},
        {"below and taller than the area", {300, 800, 600, 2000}, {{300, 25, 600, 875}}},
        {"larger than the area every way",
         {-10, 0, 2000, 2000},
         {{-10, 25, 2000, 875}, {2, 25, 1438, 875}}},
    };
    for (const auto& c : cases) {
        FakeScreens screens;
        FakeWindow window(c.start);
        window.native.onScreen = screens.Add(kMain);
        WindowEx::AdjustWindow(window);
        EXPECT_EQ(Texts(window.assignedBounds), Texts(c.assigned)) << c.what;
        // Nothing but the bounds assignments reaches the window.
        EXPECT_EQ(window.log.size(), c.assigned.size()) << c.what;
    }
}

// A window whose frame reaches 30 points above its bounds (a title bar, or the band
// where the strip draws its first line): the whole frame stays on the usable area, so
// the bounds' top limit is 55 and their usable height 845; the other edges are as
// without a frame above.
TEST(WindowExAdjustWindow, KeepsTheFrameAboveTheBoundsOnTheScreen) {
    // The top limit grows by the frame (25 + 30 = 55) and the usable height shrinks by it (875 −
    // 30 = 845). In the last case the bottom rule would give top 900 − 850 = 50, above 55, so the
    // result is top 55 with height 845.
    const std::vector<ClampCase> cases = {
        {"frame top on the usable top", {100, 55, 600, 38}, {}},
        {"bounds' top on the usable top: the frame above is moved in",
         {100, 25, 600, 38},
         {{100, 55, 600, 38}}},
        {"fractional, just above", {100, 54.9, 600, 38}, {{100, 55, 600, 38}}},
        {"above and left", {-100.7, 10.2, 600, 38}, {{-100, 55, 600, 38}, {2, 55, 600, 38}}},
        {"on the bottom edge", {840, 862, 600, 38}, {}},
        {"past right and bottom", {1000, 880, 600, 38}, {{840, 880, 600, 38}, {840, 862, 600, 38}}},
        {"above and taller than the area", {300, -500, 600, 2000}, {{300, 55, 600, 845}}},
        {"below and taller than the area", {300, 800, 600, 2000}, {{300, 55, 600, 845}}},
        {"moved up past the top by the bottom rule", {300, 100, 600, 850}, {{300, 55, 600, 845}}},
    };
    for (const auto& c : cases) {
        FakeScreens screens;
        FakeWindow window(c.start);
        window.frameAbove = 30;
        window.native.onScreen = screens.Add(kMain);
        WindowEx::AdjustWindow(window);
        EXPECT_EQ(Texts(window.assignedBounds), Texts(c.assigned)) << c.what;
    }

    // A screen whose usable area starts at 0: a strip stored with its content at the
    // very top opens with its band on the screen.
    FakeScreens screens;
    // On a usable area starting at 0, a top of 0 is pushed down by the 30-point frame to 30.
    FakeWindow strip({100, 0, 600, 38});
    strip.frameAbove = 30;
    strip.native.onScreen = screens.Add(Screen{0, 0, 1280, 800});
    WindowEx::AdjustWindow(strip);
    EXPECT_EQ(Texts(strip.assignedBounds), Texts({{100, 30, 600, 38}}));
}

TEST(WindowExAdjustWindow, UsesTheScreenHoldingTheWindowByIdentity) {
    FakeScreens screens;
    // Two native screens with the same frame: only identity tells them apart.
    screens.Add(kMain);
    const auto second = screens.Add(kMain);
    // Both native screens equal kMain, so only identity gives index 1; the platform screen at
    // index 1, with left 1440, sets the left limit to 1442 and moves the window there from 1000.
    screens.platformScreens[1] = Screen{1440, 0, 1920, 1080};
    FakeWindow window({1000, 500, 600, 38});
    window.native.onScreen = second;
    WindowEx::AdjustWindow(window);
    EXPECT_EQ(Texts(window.assignedBounds), Texts({{1442, 500, 600, 38}}));
}

TEST(WindowExAdjustWindow, FallsBackToFirstScreenOrDoesNothing) {
    FakeScreens::NativeScreen stranger{kMain};
    struct Case {
        const char* what;
        bool onNoScreen, strangerScreen, noHandle, noPlatformScreens;
        std::vector<Rect> assigned;
    };
    // Starting at left −5 with minimum width 900, a found screen yields SetWidth(900) and then
    // left 2; an empty platform list yields neither, so no screen also means no size step.
    const std::vector<Case> cases = {
        {"on no screen: measured against index 0", true, false, false, false, {{2, 300, 900, 38}}},
        {"on a screen not in the list", false, true, false, false, {{2, 300, 900, 38}}},
        {"without a native window", false, false, true, false, {{2, 300, 900, 38}}},
        {"platform gives no screen", true, false, false, true, {}},
    };
    for (const auto& c : cases) {
        FakeScreens screens;
        screens.Add(kMain);
        screens.Add(Screen{1440, 0, 1920, 1080});
        if (c.noPlatformScreens) screens.platformScreens.clear();
        FakeWindow window({-5, 300, 600, 38});
        window.resizeable = true;
        window.minimumWidth = 900;  // the size step shows whether a screen was found
        // A screen object outside the installed list matches no index and falls back like a null
        // screen.
        window.native.onScreen = c.strangerScreen ? &stranger : nullptr;
        window.hasHandle = !c.noHandle;
        WindowEx::AdjustWindow(window);
        EXPECT_EQ(Texts(window.assignedBounds), Texts(c.assigned)) << c.what;
        if (c.noPlatformScreens) {
            EXPECT_TRUE(window.log.empty()) << c.what;
        } else {
            EXPECT_EQ(window.log.empty() ? "" : window.log.front(), "SetWidth(900)") << c.what;
        }
    }
}

TEST(WindowExGetWindowScreen, MatchedIndexWithoutPlatformScreenIsNoScreen) {
    FakeScreens screens;
    screens.Add(kMain);
    // AddNativeOnly lengthens only the native list, so the window matches index 1 while the
    // platform list holds only index 0; that gives no screen rather than a fallback.
    const auto nativeOnly = screens.AddNativeOnly(Screen{1440, 0, 1920, 1080});
    FakeWindow window;
    window.native.onScreen = nativeOnly;
    EXPECT_EQ(ScreenText(WindowEx::GetWindowScreen(window)), "none");
    window.native.onScreen = nullptr;
    EXPECT_EQ(ScreenText(WindowEx::GetWindowScreen(window)), ScreenText(kMain));
}

TEST(WindowExAdjustWindow, MinimumSizeStepComesFirst) {
    struct Case {
        bool resizeable;
        Rect start;
        int64_t minW, minH;
        std::vector<std::string> log;
    };
    // Width is set before height, only for a resizeable window and only when strictly below the
    // minimum; in the last case width 400 puts the right edge at 1700, so the window moves to 1440
    // − 400 = 1040.
    const std::vector<Case> cases = {
        {true, {100, 300, 150, 38}, 200, 0, {"SetWidth(200)"}},
        {false, {100, 300, 150, 38}, 200, 0, {}},
        {true, {100, 300, 200, 38}, 200, 38, {}},  // strictly smaller only
        {true, {100, 300, 150, 20}, 200, 38, {"SetWidth(200)", "SetHeight(38)"}},
        {true, {100, 300, 600, 20}, 200, 38, {"SetHeight(38)"}},
        // The step may push the window past the edge, which the rules then correct.
        {true, {1300, 300, 100, 38}, 400, 0, {"SetWidth(400)", "SetBounds(1040,300,400,38)"}},
    };
    for (const auto& c : cases) {
        FakeScreens screens;
        FakeWindow window(c.start);
        window.native.onScreen = screens.Add(kMain);
        window.resizeable = c.resizeable;
        window.minimumWidth = c.minW;
        window.minimumHeight = c.minH;
        WindowEx::AdjustWindow(window);
        EXPECT_EQ(window.log, c.log) << RectText(c.start);
    }
}

TEST(WindowExLimits, ReadTheWindowsScreenAndFallBackWithoutOne) {
    FakeScreens screens;
    screens.Add(kMain);
    const auto second = screens.Add(Screen{-1920, 100, 1920, 1040});
    FakeWindow window({0, 0, 150, 38});
    window.minimumWidth = 200;
    window.native.onScreen = second;

    // The limits are the screen's own edges: left −1920, bottom 100 + 1040 = 1140, width 1920,
    // without the two-point inset AdjustWindow applies.
    EXPECT_EQ(WindowEx::ScreenLimitLeft(window), -1920);
    EXPECT_EQ(WindowEx::ScreenLimitBottom(window), 1140);
    EXPECT_EQ(WindowEx::ScreenMaxWidth(window), 1920);
    // The first call brought the window to its minimum width; later ones had nothing to do.
    EXPECT_EQ(window.log, (fakes::Log{"SetWidth(200)"}));

    window.native.onScreen = nullptr;
    EXPECT_EQ(WindowEx::ScreenLimitBottom(window), 900);  // index 0

    // With no platform screens the limits come from fixed fallbacks, 0, 1000 and 600, and the
    // minimum size is not applied.
    screens.platformScreens.clear();
    FakeWindow small({0, 0, 150, 38});
    small.minimumWidth = 200;
    EXPECT_EQ(WindowEx::ScreenLimitLeft(small), 0);
    EXPECT_EQ(WindowEx::ScreenLimitBottom(small), 1000);
    EXPECT_EQ(WindowEx::ScreenMaxWidth(small), 600);
    EXPECT_TRUE(small.log.empty());  // no screen: size left alone
}

TEST(WindowExLimits, WithoutAnyScreenListInstalled) {
    FakeWindow window;
    // Without a FakeScreens object there is no screen list at all, and the results match the
    // empty-list fallbacks.
    EXPECT_EQ(ScreenText(WindowEx::GetWindowScreen(window)), "none");
    EXPECT_EQ(WindowEx::ScreenLimitLeft(window), 0);
    EXPECT_EQ(WindowEx::ScreenLimitBottom(window), 1000);
    EXPECT_EQ(WindowEx::ScreenMaxWidth(window), 600);
}

TEST(WindowExSetWindowBounds, AssignsOnce) {
    FakeWindow window;
    // Values pass through unclamped, even a left below the two-point limit.
    WindowEx::SetWindowBounds(window, -7, 862, 1438, 38);
    EXPECT_EQ(window.log, (fakes::Log{"SetBounds(-7,862,1438,38)"}));
}

TEST(WindowExSetFullHeight, SetsTheTitleBarLookThenTheHeight) {
    struct Case {
        uint64_t mask, expectedMask;
        bool toolbar;
    };
    // 0x8000 is ORed into the style mask; setStyleMask is still called when the flag is already
    // set, and a mask holding every other bit becomes all ones.
    const std::vector<Case> cases = {
        {0x5, 0x8005, true},
        {0x8003, 0x8003, true},  // flag already there: nothing else changes
        {~uint64_t{0x8000}, ~uint64_t{0}, true},
        {0x1, 0x8001, false},
    };
    for (const auto& c : cases) {
        FakeWindow window({100, 300, 600, 38});
        window.native.mask = c.mask;
        if (!c.toolbar) window.native.RemoveToolbar();
        WindowEx::SetFullHeight(window);

        char maskText[40];
        std::snprintf(maskText, sizeof maskText, "setStyleMask(0x%llx)",
                      static_cast<unsigned long long>(c.expectedMask));
        fakes::Log expected = {"setTitleVisibility(1)", maskText,
                               "setTitlebarAppearsTransparent(1)"};
        // Toolbar calls come only when the native window has a toolbar, and the current height 38
        // is assigned last in every case.
        if (c.toolbar) {
            expected.push_back("toolbar.setShowsBaselineSeparator(0)");
            expected.push_back("toolbar.setDisplayMode(1)");
        }
        expected.push_back("SetHeight(38)");
        EXPECT_EQ(window.log, expected) << std::hex << c.mask;
        EXPECT_EQ(window.native.mask, c.expectedMask);
    }
}

TEST(WindowExSetFullHeight, SecondCallLeavesTheSameWindow) {
    FakeWindow window({100, 300, 600, 38});
    window.native.mask = 0x7;
    WindowEx::SetFullHeight(window);
    const auto once = window.log;
    WindowEx::SetFullHeight(window);
    // Two calls leave the state of one: the mask keeps a single 0x8000 and the bounds are
    // unchanged.
    EXPECT_EQ(window.native.mask, 0x8007u);
    EXPECT_EQ(window.native.titleVisibility, 1);
    EXPECT_TRUE(window.native.titlebarTransparent);
    EXPECT_FALSE(window.native.Toolbar()->showsBaselineSeparator);
    EXPECT_EQ(window.native.Toolbar()->displayMode, 1);
    EXPECT_EQ(RectText(window.bounds), "(100,300,600,38)");
    // The second call repeats the very same calls.
    EXPECT_EQ(fakes::Log(window.log.begin() + static_cast<long>(once.size()), window.log.end()),
              once);
}

TEST(WindowExSetFullHeight, WithoutNativeWindowOnlyHeightIsAssigned) {
    FakeWindow window({100, 300, 600, 38});
    window.hasHandle = false;
    // With no native handle the styling calls are skipped, but the height is still assigned.
    WindowEx::SetFullHeight(window);
    EXPECT_EQ(window.log, (fakes::Log{"SetHeight(38)"}));
}

TEST(WindowExHideAllButton, HidesMiniaturiseZoomCloseInOrder) {
    FakeWindow window({100, 300, 600, 38});
    WindowEx::HideAllButton(window);
    // Buttons are hidden in the order of kinds 1, 2, 0, and the bounds are never touched.
    EXPECT_EQ(window.log,
              (fakes::Log{"button1.setHidden(1)", "button2.setHidden(1)", "button0.setHidden(1)"}));
    for (int kind : {0, 1, 2}) EXPECT_TRUE(window.native.Button(kind).hidden) << kind;
    EXPECT_EQ(RectText(window.bounds), "(100,300,600,38)");

    FakeWindow noZoom;
    // A missing button kind is skipped without a log entry, and the others keep their order.
    noZoom.native.buttons.erase(2);
    WindowEx::HideAllButton(noZoom);
    EXPECT_EQ(noZoom.log, (fakes::Log{"button1.setHidden(1)", "button0.setHidden(1)"}));
}

}  // namespace

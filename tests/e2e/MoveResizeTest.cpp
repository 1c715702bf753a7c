// Moving and resizing the strip with the mouse on a real X server, without a window
// manager (the window follows the pointer itself) and with one (which moves and
// resizes it): the rectangle it is left with is kept at closing and comes back at the
// next start. A strip that is never moved keeps the place it opened at. A strip at the
// top of the screen keeps its band on the screen, and shows what is typed into it. On
// two monitors, a strip moved or resized over the border ends whole on one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "tests/e2e/Harness.h"
#include "tests/fakes/FileText.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kBand = 30;  // the title bar's band above the content

// The window's rectangle once it is `expected`, or as it stands after a while.
e2e::Geometry SettledGeometry(const e2e::XServer& x, const std::string& window,
                              const e2e::Geometry& expected) {
    e2e::Geometry now;
    e2e::WaitFor(5s, [&] { return (now = e2e::WindowGeometry(x, window)) == expected; });
    return now;
}

// Ends the program with a click on its picture: (10, 2) size 15 x 20 in the content,
// below the band, at (px, py) of it. Never where the pointer already is: xdotool then
// waits a long time for it to move.
void CloseFromThePicture(const e2e::XServer& x, const std::string& window, e2e::Program& sorvane,
                         int px, int py) {
    e2e::Click(x, window, 10 + px, kBand + 2 + py);
    const std::optional<int> status = sorvane.WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after the click on the picture";
    EXPECT_EQ(*status, 0) << sorvane.Stderr();
}

// The program started with preferences of its own that hold `ltwh`, the content's
// rectangle, as the window's.
struct StoredStrip {
    StoredStrip(const e2e::XServer& x, const Json& ltwh)
        : prefs(Written(e2e::PrefsFileIn(dir.path() / "config"), ltwh)),
          sorvane(x, {{"XDG_CONFIG_HOME", (dir.path() / "config").string()}}),
          window(e2e::FindWindow(x, sorvane.Pid())),
          stored{ltwh[0].get<int>(), ltwh[1].get<int>() - kBand, ltwh[2].get<int>(),
                 ltwh[3].get<int>() + kBand} {}
    // The rectangle kept in the preferences.
    Json Kept() const { return Json::parse(ReadText(prefs))["WindowLTWH"]; }

    e2e::TempDir dir;
    e2e::fs::path prefs;
    e2e::Program sorvane;
    std::string window;
    e2e::Geometry stored;  // where the window opens, its band above the content

  private:
    static e2e::fs::path Written(const e2e::fs::path& prefs, const Json& ltwh) {
        WriteText(prefs, Json{{"WindowLTWH", ltwh}}.dump());
        return prefs;
    }
};

// Ends the program with ctrl+w typed into its window.
void CloseFromTheKeyboard(const e2e::XServer& x, const std::string& window, e2e::Program& sorvane) {
    e2e::Focus(x, window);
    e2e::Key(x, "ctrl+w");
    const std::optional<int> status = sorvane.WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after ctrl+w";
    EXPECT_EQ(*status, 0) << sorvane.Stderr();
}

// Moves the strip from its background and widens it from its right edge, closes it
// and starts it again.
void MoveWidenCloseAndRestart(const e2e::XServer& x, const std::string& screenshot) {
    e2e::TempDir dir;
    const e2e::fs::path config = dir.path() / "config";
    const e2e::fs::path prefs = e2e::PrefsFileIn(config);
    WriteText(prefs, R"({"WindowLTWH":[100,300,600,38]})");

    {
        e2e::Program sorvane(x, {{"XDG_CONFIG_HOME", config.string()}});
        const std::string window = e2e::FindWindow(x, sorvane.Pid());
        ASSERT_FALSE(window.empty()) << sorvane.Stderr();
        // The widget is the content with the band above it.
        const e2e::Geometry stored{100, 300 - kBand, 600, 38 + kBand};
        ASSERT_EQ(SettledGeometry(x, window, stored), stored);

        // The column left of the picture, below the band: the background.
        e2e::Drag(x, window, 6, kBand + 10, 150, -100);
        const e2e::Geometry moved{250, 200 - kBand, 600, 38 + kBand};
        EXPECT_EQ(SettledGeometry(x, window, moved), moved);

        // The right edge, over the text area.
        e2e::Drag(x, window, 600 - 2, kBand + 19, 120, 0);
        const e2e::Geometry widened{250, 200 - kBand, 720, 38 + kBand};
        EXPECT_EQ(SettledGeometry(x, window, widened), widened);
        // Typing goes on in the wider strip; the screenshot shows both.
        e2e::Focus(x, window);
        e2e::Type(x, "moved and widened");
        e2e::ScreenshotScreen(x, screenshot);

        CloseFromThePicture(x, window, sorvane, 3, 6);
    }
    EXPECT_EQ(Json::parse(ReadText(prefs))["WindowLTWH"], Json::parse("[250, 200, 720, 38]"));

    e2e::Program again(x, {{"XDG_CONFIG_HOME", config.string()}});
    const std::string window = e2e::FindWindow(x, again.Pid());
    ASSERT_FALSE(window.empty()) << again.Stderr();
    const e2e::Geometry restored{250, 200 - kBand, 720, 38 + kBand};
    EXPECT_EQ(SettledGeometry(x, window, restored), restored);
    CloseFromThePicture(x, window, again, 10, 12);
}

TEST(MoveResize, DragsMoveAndWidenTheStripAndTheNextStartHasItsRectangle) {
    e2e::XServer x;
    MoveWidenCloseAndRestart(x, "strip-moved-and-widened");
}

TEST(MoveResize, AWindowManagerMovesAndWidensTheStripTheSameWay) {
    e2e::XServer x;
    e2e::WindowManager wm(x);
    MoveWidenCloseAndRestart(x, "strip-moved-and-widened-wm");
}

// A word typed into the strip shows on the screen, in the text area's first line (in
// the band's rows at the window's top), wider than the caret alone.
void ExpectTypedWordShows(const e2e::XServer& x, const std::string& window,
                          const std::string& screenshot) {
    e2e::Focus(x, window);
    e2e::Type(x, "topline");
    const e2e::Geometry strip = e2e::WindowGeometry(x, window);
    // The text area starts 28 to the right of the window's left edge; of the first
    // line, only what lies on the screen (from its row 0) can show.
    const int top = std::max(0, strip.top);
    ASSERT_GT(strip.top + kBand, top) << "the first line lies above the screen";
    const e2e::Geometry firstLine{strip.left + 28, top, strip.width - 28, strip.top + kBand - top};
    std::optional<e2e::Geometry> text;
    e2e::WaitFor(10s, [&] {
        text = e2e::PixelBox(e2e::ScreenshotScreen(x, screenshot), firstLine, e2e::kDarkPixel);
        return text && text->width > 30;
    });
    ASSERT_TRUE(text.has_value()) << "nothing typed shows in the strip's first line";
    EXPECT_GT(text->width, 30) << "only the caret shows";
}

TEST(MoveResize, ADragFromThePictureMovesTheStripAndLeavesItOpen) {
    e2e::XServer x;
    StoredStrip strip(x, Json::parse("[100, 300, 600, 38]"));
    const std::string& window = strip.window;
    e2e::Program& sorvane = strip.sorvane;
    ASSERT_FALSE(window.empty()) << sorvane.Stderr();

    e2e::Drag(x, window, 17, kBand + 12, 80, 60);
    const e2e::Geometry moved{180, 360 - kBand, 600, 38 + kBand};
    EXPECT_EQ(SettledGeometry(x, window, moved), moved);
    // The program takes its input in order: once a word typed after the drag shows,
    // the release that ended the drag has been handled.
    ExpectTypedWordShows(x, window, "strip-dragged-from-the-picture");
    EXPECT_TRUE(sorvane.Running()) << "the drag from the picture closed the strip";
    CloseFromThePicture(x, window, sorvane, 3, 6);
}

// The strip at the top of the screen: stored there, dragged there, or its top edge
// dragged up past the screen's top, the whole window (its band too) stays on the
// screen, so the line typed into it shows; what is kept is the content's rectangle.
class StripAtTheTop : public ::testing::TestWithParam<bool> {};

TEST_P(StripAtTheTop, ShowsTheTypedLineAndKeepsTheContentsRectangle) {
    e2e::XServer x;
    // One that lets the window go past the screen's top as far as the pointer takes
    // it (Openbox's own setting would hold a top edge 4 past it at the screen's top).
    std::optional<e2e::WindowManager> wm;
    if (GetParam()) wm.emplace(x, 10s, e2e::EdgeResistance::None);
    const std::string suffix = GetParam() ? "-wm" : "";
    struct Case {
        const char* what;
        const char* screenshot;
        const char* stored;
        std::function<void(const std::string& window)> gesture;
        e2e::Geometry shown;  // the window, band included
        const char* kept;
    };
    const Case cases[] = {
        {"stored at the top",
         "strip-at-top-stored",
         "[100, 0, 600, 38]",
         nullptr,
         {100, 0, 600, 38 + kBand},
         "[100, 30, 600, 38]"},
        // The pointer goes no higher than the screen's top row: pressed 40 below the
        // window's top, it takes that 40 above the screen.
        {"dragged to the top",
         "strip-at-top-moved",
         "[100, 300, 600, 38]",
         [&](const std::string& window) { e2e::Drag(x, window, 6, kBand + 10, 0, -310); },
         {100, 0, 600, 38 + kBand},
         "[100, 30, 600, 38]"},
        // Pressed on the edge's last row, 4 below the top.
        {"top edge dragged up past the top",
         "strip-at-top-resized",
         "[100, 200, 600, 38]",
         [&](const std::string& window) { e2e::Drag(x, window, 300, 4, 0, -174); },
         {100, 0, 600, 238},
         "[100, 30, 600, 208]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredStrip strip(x, Json::parse(c.stored));
        ASSERT_FALSE(strip.window.empty()) << strip.sorvane.Stderr();
        if (c.gesture) {
            ASSERT_EQ(SettledGeometry(x, strip.window, strip.stored), strip.stored);
            c.gesture(strip.window);
        }
        EXPECT_EQ(SettledGeometry(x, strip.window, c.shown), c.shown);
        ExpectTypedWordShows(x, strip.window, c.screenshot + suffix);

        CloseFromTheKeyboard(x, strip.window, strip.sorvane);
        EXPECT_EQ(strip.Kept(), Json::parse(c.kept));
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, StripAtTheTop, ::testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "WindowManager" : "NoWindowManager");
                         });

// The strip opens where it was left and, closed from the keyboard without the pointer
// ever passing over it, keeps that place: nothing but the window system has told the
// program where its window is. With a window manager, which takes the window into a
// frame of its own while it appears, whether the program is told right depends on
// timing, so the strip is opened a few times, at a few places.
class KeyboardClose : public ::testing::TestWithParam<bool> {};

TEST_P(KeyboardClose, KeepsThePlaceTheStripOpenedAt) {
    e2e::XServer x;
    std::optional<e2e::WindowManager> wm;
    if (GetParam()) wm.emplace(x);
    // Far from every place the strip will have, and it stays there.
    e2e::MovePointer(x, 1270, 790);
    const char* const places[] = {"[100, 300, 600, 38]", "[420, 520, 500, 38]", "[40, 90, 800, 38]",
                                  "[640, 200, 300, 38]"};
    for (const char* place : places) {
        SCOPED_TRACE(place);
        const Json ltwh = Json::parse(place);
        StoredStrip strip(x, ltwh);
        ASSERT_FALSE(strip.window.empty()) << strip.sorvane.Stderr();
        ASSERT_EQ(SettledGeometry(x, strip.window, strip.stored), strip.stored);

        CloseFromTheKeyboard(x, strip.window, strip.sorvane);
        EXPECT_EQ(strip.Kept(), ltwh);
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, KeyboardClose, ::testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "WindowManager" : "NoWindowManager");
                         });

// Two monitors side by side, each 1280 x 800. A strip left reaching over the border
// between them comes back whole onto the monitor that held most of it, wherever the
// pointer goes after the release (a quick hand throws it on before the window manager
// has let go); a resize stops at the border of the monitor the strip was on. A strip
// that follows the pointer itself goes to the monitor under the pointer, where it is
// seen as it goes.
class TwoMonitors : public ::testing::TestWithParam<bool> {};

TEST_P(TwoMonitors, TheStripEndsWholeOnOneMonitor) {
    e2e::XServer x(1280, 800, 2);
    // One that lets the window reach over the border between the monitors.
    std::optional<e2e::WindowManager> wm;
    if (GetParam()) wm.emplace(x, 10s, e2e::EdgeResistance::None);
    // A drag from (px, py) of the window by (dx, dy).
    struct Gesture {
        int px, py, dx, dy;
    };
    // From the background left of the picture, or the right edge over the text, of a
    // strip at (600, 270) to (1200, 338) on the left monitor.
    const Gesture move150{6, kBand + 10, 150, 0};
    const Gesture move450{6, kBand + 10, 450, 0};
    const Gesture move670{6, kBand + 10, 670, 0};
    const Gesture widen300{598, kBand + 19, 300, 0};
    struct Case {
        const char* what;
        bool withWindowManager;
        Gesture drag;
        std::optional<e2e::ScreenPoint> flickTo;
        e2e::Geometry shown;  // the window, band included
    };
    const Case cases[] = {
        {"moved mostly over the border, the pointer flicked onto the right monitor",
         true,
         move150,
         e2e::ScreenPoint{2000, 400},
         {680, 270, 600, 38 + kBand}},
        {"moved mostly onto the right monitor, the pointer flicked back",
         true,
         move450,
         e2e::ScreenPoint{300, 400},
         {1282, 270, 600, 38 + kBand}},
        {"right edge dragged over the border",
         true,
         widen300,
         std::nullopt,
         {600, 270, 680, 38 + kBand}},
        {"right edge dragged over the border",
         false,
         widen300,
         std::nullopt,
         {600, 270, 680, 38 + kBand}},
        // The pointer, 6 right of the window's left edge, stays on the left monitor.
        {"moved mostly over the border with the pointer",
         false,
         move670,
         std::nullopt,
         {680, 270, 600, 38 + kBand}},
    };
    for (const Case& c : cases) {
        if (c.withWindowManager != GetParam()) continue;
        SCOPED_TRACE(c.what);
        StoredStrip strip(x, Json::parse("[600, 300, 600, 38]"));
        ASSERT_FALSE(strip.window.empty()) << strip.sorvane.Stderr();
        ASSERT_EQ(SettledGeometry(x, strip.window, strip.stored), strip.stored);

        e2e::Drag(x, strip.window, c.drag.px, c.drag.py, c.drag.dx, c.drag.dy, c.flickTo);
        EXPECT_EQ(SettledGeometry(x, strip.window, c.shown), c.shown);
        e2e::ScreenshotScreen(
            x, "strip-on-two-monitors-" + std::to_string(&c - cases) + (GetParam() ? "-wm" : ""));

        // What is kept is the content's rectangle, the band left out.
        CloseFromTheKeyboard(x, strip.window, strip.sorvane);
        EXPECT_EQ(strip.Kept(), (Json{c.shown.left, c.shown.top + kBand, c.shown.width, 38}));
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, TwoMonitors, ::testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "WindowManager" : "NoWindowManager");
                         });

}  // namespace

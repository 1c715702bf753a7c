// The strip's text on a real X server: the window is the content with the title bar's
// band above it, and after each kind of edit the strip shows text where the user types.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/e2e/Harness.h"
#include "tests/fakes/FileText.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The stored content rectangle: left, top, width, height.
constexpr int kLeft = 100, kTop = 500, kWidth = 700, kHeight = 38;
constexpr int kBand = 30;
// Where InputHandled opens the settings menu, in the window, near its right end.
constexpr int kMenuAt = kWidth - 40;

class StripText : public ::testing::TestWithParam<int> {
  protected:
    e2e::fs::path PrefsFile() const { return e2e::PrefsFileIn(dir.path() / "config"); }
    e2e::fs::path AutoSaveFile() const { return e2e::AutoSaveFileIn(dir.path() / "cache"); }

    void Start(const std::string& fontSize) {
        WriteText(PrefsFile(), R"({"WindowLTWH": [)" + std::to_string(kLeft) + ", " +
                                   std::to_string(kTop) + ", " + std::to_string(kWidth) + ", " +
                                   std::to_string(kHeight) + R"(], "FontSize": )" + fontSize + "}");
        WriteText(AutoSaveFile(), "saved line one\nsaved line two");
        program = std::make_unique<e2e::Program>(
            x, e2e::Env{{"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                        {"XDG_CACHE_HOME", (dir.path() / "cache").string()}});
        window = e2e::FindWindow(x, program->Pid());
    }

    // Dark pixels in the text area, right of the separator, over band and content, up
    // to where InputHandled opens its menu.
    static long TextPixels(const e2e::fs::path& png) {
        return e2e::CountDarkPixels(png, 29, 0, kMenuAt - 29, kBand + kHeight);
    }

    // Whether the strip comes to show more than `enough` dark pixels of text within
    // 10 s; the last picture is kept as shot.
    bool TextShows(const std::string& shot, long enough) {
        return e2e::WaitFor(10s,
                            [&] { return TextPixels(e2e::Screenshot(x, window, shot)) > enough; });
    }

    // Waits until the settings menu, a window of the program's own beside the strip,
    // is open or closed. Keys go to the strip again only once it has closed.
    void WaitForMenu(bool open) {
        const bool reached = e2e::WaitFor(
            10s, [&] { return (e2e::VisibleWindows(x, program->Pid()).size() > 1) == open; });
        EXPECT_TRUE(reached) << (open ? "no settings menu after the right click within 10 s"
                                      : "the settings menu stayed open for 10 s");
    }

    // Returns once the program has handled every key and click sent to it so far: it
    // takes its input in order, so a right click sent after them opens the settings
    // menu only then. The menu opens at the text area's right end, right of what
    // TextPixels counts and far from any text, and is closed again unused. Text that
    // shows after this is what the last edit left, never a step on the way to it.
    void InputHandled() {
        e2e::RightClick(x, window, kMenuAt, kBand + kHeight / 2);
        WaitForMenu(true);
        e2e::Key(x, "Escape");
        WaitForMenu(false);
        // Away from the strip: a click never goes where the pointer already is.
        e2e::MovePointer(x, 1279, 0);
        e2e::Focus(x, window);
    }

    e2e::XServer x;
    e2e::TempDir dir;
    std::unique_ptr<e2e::Program> program;
    std::string window;
};

TEST_P(StripText, EveryEditLeavesTextInSightInTheBandAndContent) {
    const int size = GetParam();
    Start(std::to_string(size));
    ASSERT_FALSE(window.empty()) << program->Stderr();

    // The frame is the stored content rectangle with the band above it.
    EXPECT_EQ(e2e::WindowGeometry(x, window),
              (e2e::Geometry{kLeft, kTop - kBand, kWidth, kHeight + kBand}));

    // The caret alone is a thin line; text is far more. A word's ink grows with the
    // square of the size: about half of it is 150 pixels at 24 points, 67 at 16 (a
    // caret is one line high, 35 pixels at 24).
    const long empty =
        TextPixels(e2e::PaintedScreenshot(x, window, "strip-text-empty-" + std::to_string(size)));
    EXPECT_LT(empty, 100);
    const long enough = empty + 150 * size * size / (24 * 24);

    e2e::Focus(x, window);
    e2e::Type(x, "abc def");
    e2e::Key(x, "Return");
    e2e::Type(x, "x");
    e2e::Key(x, "BackSpace");
    e2e::Key(x, "BackSpace");
    InputHandled();
    EXPECT_TRUE(TextShows("strip-" + std::to_string(size), enough))
        << "no text in sight after two BackSpaces";

    e2e::Key(x, "Return");
    e2e::Type(x, "second line");
    e2e::Key(x, "ctrl+a");
    e2e::Type(x, "retyped");
    InputHandled();
    EXPECT_TRUE(TextShows("strip-text-retyped-" + std::to_string(size), enough))
        << "no text in sight after select all and retyping";

    // The settings menu's load item: the seventh command (separators are skipped).
    e2e::RightClick(x, window, 300, 40);
    WaitForMenu(true);
    for (int i = 0; i < 7; ++i) e2e::Key(x, "Down");
    e2e::Key(x, "Return");
    WaitForMenu(false);
    InputHandled();
    EXPECT_TRUE(TextShows("strip-text-loaded-" + std::to_string(size), enough))
        << "no text in sight after loading the autosave";
    e2e::Key(x, "ctrl+z");
    InputHandled();
    EXPECT_TRUE(TextShows("strip-text-undone-" + std::to_string(size), enough))
        << "no text in sight after undoing the load";

    // The picture closes; the rectangle stored is the content's, as it was.
    e2e::Click(x, window, 17, kBand + 12);
    const std::optional<int> status = program->WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after the click on the picture";
    EXPECT_EQ(*status, 0) << program->Stderr();
    const Json prefs = Json::parse(*ReadTextIfExists(PrefsFile()));
    EXPECT_EQ(prefs["WindowLTWH"], Json::array({kLeft, kTop, kWidth, kHeight}));
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "retyped");
}

// A stored size far too large for the strip: the typed text shows all the same, at a
// size larger than the menu's largest (24 fits the strip with room to spare) and no
// larger than the text view (67 high), and that size is what closing stores.
TEST_F(StripText, TextShowsWhenTheStoredSizeIsTooLargeForALine) {
    Start("1e300");
    ASSERT_FALSE(window.empty()) << program->Stderr();
    e2e::Focus(x, window);
    e2e::Type(x, "abc def");
    // At 24 points the word's ink is about 150 pixels; at a larger size more.
    EXPECT_TRUE(TextShows("strip-text-huge-size", 150)) << "the typed text does not show";

    e2e::Click(x, window, 17, kBand + 12);
    const std::optional<int> status = program->WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after the click on the picture";
    EXPECT_EQ(*status, 0) << program->Stderr();
    const Json prefs = Json::parse(*ReadTextIfExists(PrefsFile()));
    ASSERT_TRUE(prefs["FontSize"].is_number_integer()) << prefs.dump();
    EXPECT_GT(prefs["FontSize"].get<int64_t>(), 24);
    EXPECT_LE(prefs["FontSize"].get<int64_t>(), 67);
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "abc def");
}

INSTANTIATE_TEST_SUITE_P(Sizes, StripText, ::testing::Values(16, 24),
                         [](const auto& info) { return std::to_string(info.param) + "pt"; });

}  // namespace

// The strip's text on a real X server: the window is the content with the title bar's
// band above it, and after each kind of edit the strip shows text where the user types.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "tests/e2e/Harness.h"
#include "tests/fakes/FileText.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The stored content rectangle: left, top, width, height.
constexpr int kLeft = 100, kTop = 500, kWidth = 700, kHeight = 38;
constexpr int kBand = 30;

class StripText : public ::testing::TestWithParam<int> {
  protected:
    e2e::fs::path PrefsFile() const { return dir.path() / "config" / "Sorvane" / "Sorvane.pref"; }
    e2e::fs::path AutoSaveFile() const {
        return dir.path() / "cache" / "com.velmora.sorvane" / "AutoSave.txt";
    }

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

    // Dark pixels in the text area: right of the separator, over band and content.
    long TextPixels(const std::string& shot) {
        std::this_thread::sleep_for(300ms);
        const e2e::fs::path png = e2e::Screenshot(x, window, shot);
        return e2e::CountDarkPixels(png, 29, 0, kWidth - 29, kBand + kHeight);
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
    const long empty = TextPixels("strip-text-empty-" + std::to_string(size));
    EXPECT_LT(empty, 100);
    const long enough = empty + 150 * size * size / (24 * 24);

    e2e::Focus(x, window);
    e2e::Type(x, "abc def");
    e2e::Key(x, "Return");
    e2e::Type(x, "x");
    e2e::Key(x, "BackSpace");
    e2e::Key(x, "BackSpace");
    EXPECT_GT(TextPixels("strip-" + std::to_string(size)), enough) << "after two BackSpaces";

    e2e::Key(x, "Return");
    e2e::Type(x, "second line");
    e2e::Key(x, "ctrl+a");
    e2e::Type(x, "retyped");
    EXPECT_GT(TextPixels("strip-text-retyped-" + std::to_string(size)), enough)
        << "after select all and retyping";

    // The settings menu's load item: the seventh command (separators are skipped).
    e2e::RightClick(x, window, 300, 40);
    std::this_thread::sleep_for(500ms);
    for (int i = 0; i < 7; ++i) e2e::Key(x, "Down");
    e2e::Key(x, "Return");
    EXPECT_GT(TextPixels("strip-text-loaded-" + std::to_string(size)), enough)
        << "after loading the autosave";
    e2e::Focus(x, window);
    e2e::Key(x, "ctrl+z");
    EXPECT_GT(TextPixels("strip-text-undone-" + std::to_string(size)), enough)
        << "after undoing the load";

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
    const bool shown = e2e::WaitFor(
        10s, [&] { return TextPixels("strip-text-huge-size") > 150; }, 100ms);
    EXPECT_TRUE(shown) << "the typed text does not show";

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

// The built program on a real X server: the strip appears, takes typing, and a click
// on its picture ends the program normally.
#include <gtest/gtest.h>

#include <optional>

#include "tests/e2e/Harness.h"
#include "tests/fakes/FileText.h"

using namespace std::chrono_literals;

namespace {

TEST(Strip, AppearsTakesTypingAndClosesFromItsPicture) {
    e2e::XServer x;
    e2e::Program sorvane(x);
    const std::string window = e2e::FindWindow(x, sorvane.Pid());
    ASSERT_FALSE(window.empty()) << sorvane.Stderr();

    // The text area: right of the separator, over the band (30) and the content (38).
    const e2e::Geometry textArea{40, 2, 400, 64};
    const e2e::Intensity empty =
        e2e::MeasureIntensity(e2e::PaintedScreenshot(x, window, "strip-empty"), textArea.left,
                              textArea.top, textArea.width, textArea.height);
    EXPECT_GT(empty.darkest, 0.9) << "the empty strip already shows something dark";

    e2e::Focus(x, window);
    e2e::Type(x, "Sorvane typing test");
    // Dark ink far wider than the caret, which is dark too.
    std::optional<e2e::Geometry> ink;
    e2e::WaitFor(10s, [&] {
        ink = e2e::PixelBox(e2e::Screenshot(x, window, "strip-typed"), textArea, e2e::kDarkPixel);
        return ink && ink->width > 100;
    });
    EXPECT_TRUE(ink && ink->width > 100) << "the typed text does not show";
    EXPECT_TRUE(sorvane.Running());

    // The picture at the left end: (10, 2) size 15 x 20 in the content, below the band.
    e2e::ClickPicture(x, window);
    const std::optional<int> status = sorvane.WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after the click on the picture";
    EXPECT_EQ(*status, 0) << sorvane.Stderr();
}

TEST(Strip, OpenedAndClosedUntouchedItLeavesThePreviousAutosaveAsItWas) {
    e2e::XServer x;
    e2e::Program sorvane(x);
    // The previous strip's text, written before this strip can close.
    const e2e::fs::path autosave = e2e::AutoSaveFileIn(sorvane.CacheHome());
    const std::string previous = "前の文\r\nline two\n";
    WriteText(autosave, previous);
    const std::string window = e2e::FindWindow(x, sorvane.Pid());
    ASSERT_FALSE(window.empty()) << sorvane.Stderr();

    e2e::ClickPicture(x, window);
    const std::optional<int> status = sorvane.WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after the click on the picture";
    EXPECT_EQ(*status, 0) << sorvane.Stderr();
    EXPECT_EQ(ReadTextIfExists(autosave), previous);
    // The closing did run: it wrote the preferences.
    EXPECT_TRUE(e2e::fs::exists(e2e::PrefsFileIn(sorvane.ConfigHome())));
}

}  // namespace

// Pasting on a fresh X session, where no program owns the clipboard or the primary
// selection: every way of pasting finds data with no formats at all, and the strip
// stays open with the text as typed. And text that a program offers in a plain-text
// form of its own comes in.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "tests/e2e/Harness.h"
#include "tests/fakes/FileText.h"

using namespace std::chrono_literals;

namespace {

struct Way {
    const char* name;
    std::function<void(const e2e::XServer& x, const std::string& window)> paste;
};

const Way kWays[] = {
    {"CtrlV", [](const e2e::XServer& x, const std::string&) { e2e::Key(x, "ctrl+v"); }},
    {"ShiftInsert", [](const e2e::XServer& x, const std::string&) { e2e::Key(x, "shift+Insert"); }},
    // The paste key of Sun keyboards, which Qt takes as Paste on X11.
    {"F18", [](const e2e::XServer& x, const std::string&) { e2e::Key(x, "F18"); }},
    // Qt's paste of the primary selection.
    {"CtrlShiftInsert",
     [](const e2e::XServer& x, const std::string&) { e2e::Key(x, "ctrl+shift+Insert"); }},
    // The strip then owns the clipboard; a selection made with keys leaves the primary
    // selection without an owner all the same.
    {"CtrlShiftInsertAfterACopy",
     [](const e2e::XServer& x, const std::string&) {
         for (const char* key : {"ctrl+a", "ctrl+c", "ctrl+End", "ctrl+shift+Insert"})
             e2e::Key(x, key);
     }},
    // On the typed text, in the content below the band.
    {"MiddleClick", [](const e2e::XServer& x,
                       const std::string& window) { e2e::ClickButton(x, window, 60, 45, 2); }},
};

void PrintTo(const Way& way, std::ostream* out) {
    *out << way.name;
}

class PasteOfNothing : public ::testing::TestWithParam<Way> {};

TEST_P(PasteOfNothing, KeepsTheStripOpenAndTheTextAsTyped) {
    e2e::XServer x;
    e2e::Program sorvane(x);
    const std::string window = e2e::FindWindow(x, sorvane.Pid());
    ASSERT_FALSE(window.empty()) << sorvane.Stderr();
    e2e::Focus(x, window);
    e2e::Type(x, "first words");

    GetParam().paste(x, window);
    e2e::Key(x, "ctrl+End");
    e2e::Type(x, " and more");
    // The text area: right of the separator, over the band and the content.
    const e2e::Geometry textArea{40, 2, 400, 64};
    std::optional<e2e::Geometry> ink;
    e2e::WaitFor(10s, [&] {
        if (!sorvane.Running()) return true;
        ink = e2e::PixelBox(
            e2e::Screenshot(x, window, std::string("paste-of-nothing-") + GetParam().name),
            textArea, e2e::kDarkPixel);
        return ink && ink->width > 100;
    });
    ASSERT_TRUE(sorvane.Running()) << "the strip ended after " << GetParam().name << "\n"
                                   << sorvane.Stderr();
    EXPECT_TRUE(ink && ink->width > 100) << "the typed text does not show";

    e2e::Key(x, "ctrl+w");
    const std::optional<int> status = sorvane.WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after Ctrl+W";
    EXPECT_EQ(*status, 0) << sorvane.Stderr();
    EXPECT_EQ(ReadTextIfExists(e2e::AutoSaveFileIn(sorvane.CacheHome())), "first words and more");
}

INSTANTIATE_TEST_SUITE_P(EveryWay, PasteOfNothing, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

// What GTK programs and xclip offer: the text in the one form that names its charset,
// "text/plain;charset=utf-8", and none of the X text targets.
TEST(PasteOfPlainText, OfferedOnlyWithItsCharsetNamedComesIn) {
    e2e::XServer x;
    e2e::TempDir dir;
    const std::string offered = "\xE8\xB2\xBC\xE3\x82\x8A\xE4\xBB\x98\xE3\x81\x91\tpasted";
    const std::filesystem::path file = dir.path() / "offered.txt";
    WriteText(file, offered);
    const char* form = "text/plain;charset=utf-8";
    e2e::Background owner(
        {"xclip", "-quiet", "-selection", "clipboard", "-t", form, "-i", file.string()},
        x.ClientEnv(), dir.path() / "xclip.log");
    ASSERT_TRUE(e2e::WaitFor(10s, [&] {
        const e2e::CommandResult targets = e2e::Run(
            {"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}, x.ClientEnv(), 5s);
        return targets.output.find(form) != std::string::npos;
    })) << "xclip does not offer the text";

    e2e::Program sorvane(x);
    const std::string window = e2e::FindWindow(x, sorvane.Pid());
    ASSERT_FALSE(window.empty()) << sorvane.Stderr();
    e2e::Focus(x, window);
    e2e::Type(x, "before ");
    e2e::Key(x, "ctrl+v");
    e2e::Key(x, "ctrl+w");
    const std::optional<int> status = sorvane.WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after Ctrl+W";
    EXPECT_EQ(*status, 0) << sorvane.Stderr();
    EXPECT_EQ(ReadTextIfExists(e2e::AutoSaveFileIn(sorvane.CacheHome())), "before " + offered);
}

}  // namespace

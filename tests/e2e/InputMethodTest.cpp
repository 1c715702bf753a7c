// Typing through a real Japanese input method (fcitx5 with Mozc): romaji are composed,
// converted and committed into the strip; a close, SIGTERM or SIGHUP while composing keeps
// the composition, and a click commits it where it stands; the marks stay on their
// characters while composing; the candidate window does not cover the line being
// composed.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>

#include "tests/e2e/Harness.h"
#include "tests/e2e/InputMethod.h"
#include "tests/fakes/FileText.h"

using namespace std::chrono_literals;

namespace {

using e2e::Geometry;

constexpr const char* kCandidateWindow = "Fcitx5 Input Window";
// How long a state on the screen may take to show. Each look at the screen (a
// screenshot and its pixels counted) takes about a second, several under load: the
// limit leaves room for many looks.
constexpr auto kScreenWait = 20s;
// A full-width character's width at the strip's default 16-point size.
constexpr int kFullWidth = 16;
// Left of the text area: the picture and the separator.
constexpr int kPictureColumn = 30;
// Any pixel not white: text, and the segment being converted, light text on a
// coloured ground.
constexpr const char* kAnyInk = "(r<0.8 || g<0.8 || b<0.8)";

// How the keyboard goes to another window: the X focus alone (no window manager), a
// click in it, or activating it as a window switcher (Alt+Tab) does.
enum class Switch { FocusOnly, Click, Activate };

// Presses each of the space-separated keys in turn.
void Keys(const e2e::XServer& x, const std::string& names) {
    std::istringstream keys(names);
    for (std::string key; keys >> key;) e2e::Key(x, key);
}

// The strip, started to type through the input method.
class InputMethodTyping : public ::testing::Test {
  protected:
    e2e::fs::path PrefsFile() const { return e2e::PrefsFileIn(dir.path() / "config"); }
    e2e::fs::path AutoSaveFile() const { return e2e::AutoSaveFileIn(dir.path() / "cache"); }

    // Starts the strip (with preferences when given), gives it the keyboard and waits
    // until the input method serves it.
    void Start(const std::string& prefs = {}) {
        ASSERT_TRUE(im.Error().empty()) << im.Error();
        if (!prefs.empty()) WriteText(PrefsFile(), prefs);
        e2e::fs::create_directories(AutoSaveFile().parent_path());
        e2e::GiveTo(dir.path(), im.account());
        e2e::Env env = im.ClientEnv();
        env["XDG_CONFIG_HOME"] = (dir.path() / "config").string();
        env["XDG_CACHE_HOME"] = (dir.path() / "cache").string();
        program = std::make_unique<e2e::Program>(x, env, im.account());
        window = e2e::FindWindow(x, program->Pid());
        ASSERT_FALSE(window.empty()) << program->Stderr();
        e2e::Focus(x, window);
        ASSERT_TRUE(im.WaitUntilServing(10s))
            << "the strip's window has no input context with Mozc (is fcitx5-frontend-qt6 "
               "installed?)\n"
            << im.Log() << program->Stderr();
        strip = e2e::WindowGeometry(x, window);
    }

    // Clicks the picture and waits for the program to end normally.
    void CloseFromThePicture() {
        ASSERT_TRUE(program->Running()) << program->Stderr();
        e2e::ClickPicture(x, window);
        const std::optional<int> status = program->WaitForExit(10s);
        ASSERT_TRUE(status.has_value()) << "still running after the click on the picture";
        EXPECT_EQ(*status, 0) << program->Stderr();
    }

    // The candidate window while it shows.
    std::optional<Geometry> CandidateWindow() {
        const std::string id = e2e::FindWindowNamed(x, kCandidateWindow);
        if (id.empty()) return std::nullopt;
        return e2e::WindowGeometry(x, id);
    }

    // The text's dark pixels on the screen: the strip right of its picture column and,
    // when the candidate window shows, left of it (the composition ends where it
    // starts, and its own frame is dark too).
    std::optional<Geometry> TextInk(const e2e::fs::path& screen,
                                    const std::optional<Geometry>& candidate = std::nullopt,
                                    const char* ink = e2e::kDarkPixel) {
        Geometry text{strip.left + kPictureColumn, strip.top, strip.width - kPictureColumn,
                      strip.height};
        if (candidate && candidate->left > text.left)
            text.width = std::min(text.width, candidate->left - text.left);
        return e2e::PixelBox(screen, text, ink);
    }

    // Types romaji, then keys that commit them, and waits until the committed text
    // shows with no candidate window over it (at least minWidth wide): line is its ink.
    void TypeCommitted(const std::string& romaji, const std::string& keys, int minWidth,
                       const std::string& screenshot, std::optional<Geometry>& line) {
        e2e::Type(x, romaji);
        Keys(x, keys);
        ASSERT_TRUE(e2e::WaitFor(kScreenWait, [&] {
            if (CandidateWindow()) return false;
            line = TextInk(e2e::ScreenshotScreen(x, screenshot));
            return line && line->width > minWidth;
        })) << "the committed text does not show";
    }

    // Types "aiueo" and waits until the strip shows it being composed. Each vowel adds
    // a character to the composition, so five characters in the strip mean it has what
    // the input method made of every key. (With consonants, the last key can turn "ｇ"
    // into "ご" without changing the width.)
    void ComposeVowels(const std::string& screenshot) {
        e2e::Type(x, "aiueo");
        ASSERT_TRUE(e2e::WaitFor(kScreenWait, [&] {
            const std::optional<Geometry> ink =
                TextInk(e2e::ScreenshotScreen(x, screenshot), CandidateWindow());
            return ink && ink->width > 4.5 * kFullWidth;
        })) << "the composition does not show";
    }

    // The substitute marks on the screen.
    std::optional<Geometry> Marks(const std::string& name) {
        return e2e::PixelBox(e2e::ScreenshotScreen(x, name), strip, e2e::kRedPixel);
    }

    // Gives the keyboard to another program's window, or back to the strip.
    void GiveKeyboard(Switch how, const std::string& to) {
        switch (how) {
            case Switch::FocusOnly:
                e2e::Focus(x, to);
                break;
            case Switch::Click:
                if (to != window) {
                    e2e::Click(x, to, 40, 40);
                    break;
                }
                // A click in the strip would move its caret: back as a switcher goes.
                [[fallthrough]];
            case Switch::Activate:
                e2e::Activate(x, to);
                break;
        }
    }

    e2e::XServer x;
    e2e::InputMethod im{x};
    e2e::TempDir dir;
    std::unique_ptr<e2e::Program> program;
    std::string window;
    Geometry strip;
};

TEST_F(InputMethodTyping, RomajiConvertedAndCommittedArriveAsKanji) {
    ASSERT_NO_FATAL_FAILURE(Start());
    e2e::Type(x, "nihongo");
    e2e::Key(x, "space");   // converts
    e2e::Key(x, "Return");  // commits: neither a line break nor a send
    // A Tab the input method passes on arrives after the commit; its mark shows when
    // both have.
    e2e::Key(x, "Tab");
    EXPECT_TRUE(e2e::WaitFor(kScreenWait, [&] { return Marks("ime-committed").has_value(); }))
        << "the Tab after the commit never arrived";
    ASSERT_NO_FATAL_FAILURE(CloseFromThePicture());
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "日本語\t");
}

TEST_F(InputMethodTyping, ClosingWhileComposingKeepsTheComposition) {
    WriteText(AutoSaveFile(), "earlier text");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ComposeVowels("ime-composing"));
    ASSERT_NO_FATAL_FAILURE(CloseFromThePicture());
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "あいうえお");
}

// SIGTERM (logout, shutdown) while composing: the closing it runs commits the
// composition through the input method.
// Logout and a closed terminal end the strip as Quit does: what is being composed is
// committed and kept with the rest of the text.
TEST_F(InputMethodTyping, EndedBySignalWhileComposingKeepsTheComposition) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        WriteText(AutoSaveFile(), "earlier text");
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(ComposeVowels("ime-composing-signal-" + std::to_string(signal)));
        ASSERT_EQ(kill(program->Pid(), signal), 0);
        const std::optional<int> status = program->WaitForExit(10s);
        ASSERT_TRUE(status.has_value()) << "still running after the signal";
        EXPECT_EQ(*status, 0) << program->Stderr();
        EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "あいうえお");
    }
}

TEST_F(InputMethodTyping, MarksStayOnTheirCharactersWhileComposing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // "あか<TAB>いか" and a line break: a tab mark inside the line, a line-end mark
    // after it.
    e2e::Type(x, "aka");
    e2e::Key(x, "Return");
    e2e::Key(x, "Tab");
    e2e::Type(x, "ika");
    Keys(x, "Return Return Up End");
    // Where the marks belong, once the line break is in: the line-end mark then stands
    // right of the line's text, where before it only the tab mark showed, left of "いか".
    // The caret keys after it move no mark.
    std::optional<Geometry> settled;
    ASSERT_TRUE(e2e::WaitFor(kScreenWait, [&] {
        const e2e::fs::path screen = e2e::ScreenshotScreen(x, "ime-marks-committed");
        settled = e2e::PixelBox(screen, strip, e2e::kRedPixel);
        const std::optional<Geometry> ink = TextInk(screen);
        return settled && ink && settled->left + settled->width > ink->left + ink->width;
    })) << "no line-end mark after the text";
    ASSERT_GT(settled->width, 30) << "no tab and line-end marks: " << *settled;

    struct Stage {
        const char* where;
        const char* caretKeys;  // to just after the "か" that is composed again
        const char* deleted;    // screenshots
        const char* composing;
    };
    const Stage stages[] = {
        {"line end", "End", "ime-marks-deleted-at-line-end", "ime-marks-composing-at-line-end"},
        {"mid-line", "Home Right Right", "ime-marks-deleted-mid-line",
         "ime-marks-composing-mid-line"},
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.where);
        Keys(x, s.caretKeys);
        e2e::Key(x, "BackSpace");
        // The "か" gone, the mark after it has moved left: from here on, marks where
        // the committed text has them can only come from the composition.
        std::optional<Geometry> marks;
        ASSERT_TRUE(e2e::WaitFor(kScreenWait, [&] {
            marks = Marks(s.deleted);
            return marks && marks != settled;
        })) << "the marks did not move when a character before them was deleted";
        e2e::Type(x, "ka");  // the same text again, composed
        EXPECT_TRUE(
            e2e::WaitFor(kScreenWait, [&] { return (marks = Marks(s.composing)) == settled; }))
            << "marks while composing " << (marks ? *marks : Geometry{})
            << ", where the committed text has them " << *settled;
        e2e::Key(x, "Return");
    }
    ASSERT_NO_FATAL_FAILURE(CloseFromThePicture());
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "あか\tいか\n");
}

TEST_F(InputMethodTyping, AClickWhileComposingCommitsTheCompositionWhereItStands) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A line of existing text, committed, with the caret back at its start.
    std::optional<Geometry> line;
    ASSERT_NO_FATAL_FAILURE(TypeCommitted("aiueo", "Return Home", 60, "ime-click-before", line));
    const int lineEnd = line->left + line->width;
    const double roughAdvance = line->width / 5.0;  // five full-width characters

    // "ie" composed before the line pushes its end two characters to the right. Each
    // vowel adds a character, so the line's end there means both keys are in the
    // composition. (A consonant's last key can change a character without changing the
    // width: "でｓ" shows as wide as "です".)
    e2e::Type(x, "ie");
    const Geometry band{line->left - 2 * int(roughAdvance), line->top,
                        line->width + 5 * int(roughAdvance), line->height};
    int composedEnd = 0;
    ASSERT_TRUE(e2e::WaitFor(kScreenWait, [&] {
        const std::optional<Geometry> ink =
            e2e::PixelBox(e2e::ScreenshotScreen(x, "ime-click-composing"), band, e2e::kDarkPixel);
        composedEnd = ink ? ink->left + ink->width : 0;
        return composedEnd > lineEnd + 1.5 * roughAdvance;
    })) << "the composition does not show before the line";
    const double advance = (composedEnd - lineEnd) / 2.0;

    // The right half of "う" as the line shows now, "いえあいう|えお".
    const int clickX = int(composedEnd - 2 * advance - advance / 4) - strip.left;
    const int clickY = line->top + line->height / 2 - strip.top;
    e2e::Click(x, window, clickX, clickY);
    // With nothing composed any more, the input method passes the Return on: it breaks
    // the line at the click, leaving five characters on the first line, two below.
    e2e::Key(x, "Return");
    EXPECT_TRUE(e2e::WaitFor(kScreenWait, [&] {
        const std::optional<Geometry> ink = TextInk(e2e::ScreenshotScreen(x, "ime-click-after"));
        return ink && ink->width < 6 * advance && ink->height > 2 * advance;
    })) << "the line was not broken after the fifth character";
    ASSERT_NO_FATAL_FAILURE(CloseFromThePicture());
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()).value_or("(no autosave)"), "いえあいう\nえお");
}

// Another program that types through the same input method takes the keyboard while
// the strip composes: what is composed is committed where it stands, once, and stays
// in the strip's text; nothing of it reaches the other program. fcitx5 lets the strip
// know in either order: its window deactivated first (and then commits the composition
// itself), or the composition dropped first, as the other program's input context
// gains the focus.
TEST_F(InputMethodTyping, LeavingTheStripWhileComposingCommitsTheComposition) {
    struct Case {
        const char* what;
        Switch leave;
        const char* romaji;  // composed, then left
        bool convert;        // converted with Space before leaving
        int composed;        // characters it shows as
        const char* text;    // the autosave in the end
    };
    const Case cases[] = {
        {"keyboard focus moved, no window manager", Switch::FocusOnly, "aiueo", false, 5,
         "日本語あいうえおです\t"},
        {"a click on the other program", Switch::Click, "aiueo", false, 5,
         "日本語あいうえおです\t"},
        {"a click on the other program, converted", Switch::Click, "nihongo", true, 3,
         "日本語日本語です\t"},
        {"the other program activated, as a window switcher does", Switch::Activate, "nihongo",
         true, 3, "日本語日本語です\t"},
    };
    // One window manager for the cases that want one, started once: a strip started
    // just after a second openbox took over the same server was at times left unmapped,
    // its map request never granted.
    std::optional<e2e::WindowManager> wm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::fs::remove(AutoSaveFile());
        if (c.leave != Switch::FocusOnly && !wm) wm.emplace(x);
        ASSERT_EQ(c.leave == Switch::FocusOnly, !wm) << "the cases without one come first";
        ASSERT_NO_FATAL_FAILURE(Start());
        e2e::OtherClient other(x, im);
        ASSERT_FALSE(other.Window().empty());
        // The other window came up over the strip, and may have the keyboard now.
        GiveKeyboard(c.leave, window);
        ASSERT_TRUE(im.WaitUntilServing(10s)) << im.Log();

        std::optional<Geometry> line;
        ASSERT_NO_FATAL_FAILURE(
            TypeCommitted("nihongo", "space Return", 40, "ime-leave-line", line));
        const int lineLeft = line->left;
        // The composition's width tells when the input method is done with every key: the
        // vowels each add a character, and the conversion turns the four of "にほんご" into
        // three. Both before and after, what shows must be all of it.
        const auto composedWidth = [&](const std::string& screenshot) {
            const std::optional<Geometry> ink =
                TextInk(e2e::ScreenshotScreen(x, screenshot), CandidateWindow(), kAnyInk);
            return ink ? double(ink->left + ink->width - lineLeft) / kFullWidth - 3 : 0.0;
        };
        e2e::Type(x, c.romaji);
        ASSERT_TRUE(e2e::WaitFor(kScreenWait, [&] {
            return composedWidth("ime-leave-composing") > (c.convert ? 3.5 : 4.5);
        })) << "the composition does not show";
        if (c.convert) {
            e2e::Key(x, "space");
            ASSERT_TRUE(e2e::WaitFor(kScreenWait, [&] {
                const double width = composedWidth("ime-leave-converted");
                return width > 2.5 && width < 3.5;
            })) << "the conversion does not show";
        }

        // The other program has the keyboard once what is typed there arrives there.
        GiveKeyboard(c.leave, other.Window());
        ASSERT_TRUE(im.WaitUntilServing(e2e::OtherClient::kProgram, 10s)) << im.Log();
        e2e::Type(x, "a");
        e2e::Key(x, "Return");
        ASSERT_TRUE(e2e::WaitFor(kScreenWait, [&] { return other.Text() == "あ"; }))
            << "the other program has " << other.Text();
        // Back in the strip: what was composed shows as text, with the caret after it.
        GiveKeyboard(c.leave, window);
        ASSERT_TRUE(im.WaitUntilServing("Sorvane", 10s)) << im.Log();
        ASSERT_TRUE(e2e::WaitFor(kScreenWait, [&] {
            const std::optional<Geometry> ink =
                TextInk(e2e::ScreenshotScreen(x, "back-from-other-window"));
            return !CandidateWindow() && ink &&
                   std::abs(double(ink->width) / kFullWidth - 3 - c.composed) < 0.5;
        })) << "the strip does not show what was composed";
        // "です" committed, and a Tab the input method passes on after it: its mark shows
        // once both have arrived.
        e2e::Type(x, "desu");
        Keys(x, "Return Tab");
        ASSERT_TRUE(e2e::WaitFor(kScreenWait, [&] { return Marks("ime-leave-end").has_value(); }))
            << "the Tab after the commit never arrived";
        ASSERT_NO_FATAL_FAILURE(CloseFromThePicture());
        EXPECT_EQ(ReadTextIfExists(AutoSaveFile()).value_or("(no autosave)"), c.text);
        EXPECT_EQ(other.Text(), "あ") << "the other program got text meant for the strip";
    }
}

TEST_F(InputMethodTyping, CandidateWindowLeavesTheLineInSight) {
    // Room above and below the strip: the input method puts its window below the line.
    ASSERT_NO_FATAL_FAILURE(Start(R"({"WindowLTWH":[100,300,800,38]})"));
    // The line's place, from a committed word with no candidate window over it.
    std::optional<Geometry> line;
    ASSERT_NO_FATAL_FAILURE(TypeCommitted("nihongo", "space Return", 40, "ime-line", line));

    struct Step {
        const char* what;
        std::function<void()> keys;
        const char* screenshot;
    };
    const Step steps[] = {
        {"suggestions while typing", [&] { e2e::Type(x, "nihongo"); }, "ime-suggestions"},
        {"candidates of the conversion", [&] { Keys(x, "space space"); }, "ime-candidates"},
    };
    // Each step's window replaces the one before: the conversion's list of candidates
    // is longer than the suggestions it follows.
    std::optional<Geometry> before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.keys();
        std::optional<Geometry> candidate;
        ASSERT_TRUE(e2e::WaitFor(kScreenWait, [&] {
            candidate = CandidateWindow();
            return candidate && candidate != before;
        })) << "no candidate window of its own";
        before = candidate;
        e2e::ScreenshotScreen(x, step.screenshot);
        EXPECT_GE(candidate->top, line->top + line->height)
            << "candidate window " << *candidate << ", text line " << *line;
    }
    e2e::Key(x, "Escape");
    ASSERT_NO_FATAL_FAILURE(CloseFromThePicture());
}

}  // namespace

// The whole road on a real X server with the stand-in host: type, press the send key,
// and find the text in the host, the program ended, and the settings and text kept.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "tests/e2e/Harness.h"
#include "tests/fakes/FileText.h"
#include "tests/fakes/HostStateJson.h"
#include "tests/fakes/UnwritableFolder.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

Json HostState() {
    return hoststate::DefaultState();
}

// Plainly red pixels along the screen's bottom (1280 x 800): the strip lies there, and
// the message shows just above it, in red. The strip's own marks for spaces and line
// ends are a few.
long RedAlongTheBottom(const e2e::fs::path& screen) {
    return e2e::CountRedPixels(screen, 0, 600, 1280, 200);
}
constexpr long kMarksAtMost = 60;
constexpr long kMessageAtLeast = 200;

// Whether the red message comes to show within timeout; the last picture is kept as
// name.
bool MessageShows(const e2e::XServer& x, const std::string& name,
                  std::chrono::milliseconds timeout = 20s) {
    return e2e::WaitFor(timeout, [&] {
        return RedAlongTheBottom(e2e::ScreenshotScreen(x, name)) > kMessageAtLeast;
    });
}

// One run of the program with its own host state, preferences and cache folders.
class Road {
  public:
    explicit Road(const e2e::XServer& x) : x_(x) {}

    // In a folder of its own, which a test may make unwritable.
    e2e::fs::path HostFile() const { return dir_.path() / "host" / "host.json"; }
    e2e::fs::path PrefsFile() const { return e2e::PrefsFileIn(dir_.path() / "config"); }
    e2e::fs::path AutoSaveFile() const { return e2e::AutoSaveFileIn(dir_.path() / "cache"); }

    void Start() {
        program_ = std::make_unique<e2e::Program>(
            x_, e2e::Env{{"SORVANE_HOST_STATE", HostFile().string()},
                         {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
                         {"XDG_CACHE_HOME", (dir_.path() / "cache").string()}});
        window_ = e2e::FindWindow(x_, program_->Pid());
    }
    e2e::Program& program() { return *program_; }
    const std::string& window() const { return window_; }

    // Types "first line", a line break, "second line" into the strip.
    void TypeTwoLines() {
        e2e::Focus(x_, window_);
        e2e::Type(x_, "first line");
        e2e::Key(x_, "Return");
        e2e::Type(x_, "second line");
    }

  private:
    const e2e::XServer& x_;
    e2e::TempDir dir_;
    std::unique_ptr<e2e::Program> program_;
    std::string window_;
};

TEST(Send, AltReturnPutsTheTextIntoTheHostAndEndsTheProgram) {
    struct Case {
        bool oldMethod;
        const char* contents;
        int undoSteps;
        const char* screenshot;
    };
    const Case cases[] = {
        {false, "first line\rsecond line", 1, "send-typed"},
        {true, "first line\nsecond line", 2, "send-typed-older-method"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldMethod ? "older method" : "current method");
        e2e::XServer x;
        Road road(x);
        WriteText(road.HostFile(), HostState().dump());
        if (c.oldMethod) WriteText(road.PrefsFile(), R"({"IsUseOldMethod": true})");
        road.Start();
        ASSERT_FALSE(road.window().empty()) << road.program().Stderr();
        road.TypeTwoLines();
        e2e::Screenshot(x, road.window(), c.screenshot);
        ASSERT_TRUE(road.program().Running()) << "Return alone must not send";

        const std::optional<int> status = [&] {
            e2e::HeldKeys alt(x, "alt");
            e2e::Key(x, "Return");
            return road.program().WaitForExit(15s);
        }();
        ASSERT_TRUE(status.has_value()) << "still running after the send key";
        EXPECT_EQ(*status, 0) << road.program().Stderr();

        const Json host = Json::parse(*ReadTextIfExists(road.HostFile()));
        EXPECT_EQ(host["contents"], c.contents);
        EXPECT_EQ(host["undoSteps"], c.undoSteps);
        EXPECT_EQ(ReadTextIfExists(road.AutoSaveFile()), "first line\nsecond line");
        const Json prefs = Json::parse(*ReadTextIfExists(road.PrefsFile()));
        std::set<std::string> keys;
        for (const auto& [key, value] : prefs.items()) keys.insert(key);
        EXPECT_EQ(keys, (std::set<std::string>{"WindowLTWH", "FontSize", "FontName",
                                               "IsUseOldMethod", "Modifiers"}));
        EXPECT_EQ(prefs["IsUseOldMethod"], c.oldMethod);
        EXPECT_EQ(prefs["Modifiers"], "opt");
        EXPECT_EQ(prefs["WindowLTWH"].size(), 4u);
    }
}

TEST(Send, EachFailedCheckKeepsTheProgramAndItsTextAndShowsTheMessage) {
    struct Case {
        const char* name;
        std::optional<Json> state;  // nullopt: no host state file at all
    };
    Json notInFront = HostState(), noDocument = HostState(), noSelection = HostState();
    notInFront["frontmost"] = nullptr;
    noDocument["documents"] = 0;
    noSelection["selection"] = "rectangle";
    const Case cases[] = {
        {"popover-no-host", std::nullopt},
        {"popover-not-in-front", notInFront},
        {"popover-no-document", noDocument},
        {"popover-no-text-selected", noSelection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::XServer x;
        Road road(x);
        if (c.state) WriteText(road.HostFile(), c.state->dump());
        road.Start();
        ASSERT_FALSE(road.window().empty()) << road.program().Stderr();
        road.TypeTwoLines();
        // Before the send key: once the typed text shows its marks, at most those.
        long before = 0;
        EXPECT_TRUE(e2e::WaitFor(10s, [&] {
            before = RedAlongTheBottom(e2e::ScreenshotScreen(x, std::string(c.name) + "-before"));
            return before > 0;
        })) << "the typed text shows no marks";
        EXPECT_LT(before, kMarksAtMost) << "a red message before the send key";
        {
            e2e::HeldKeys alt(x, "alt");
            e2e::Key(x, "Return");
        }
        EXPECT_TRUE(MessageShows(x, c.name)) << "no red message within 20 s";
        ASSERT_TRUE(road.program().Running()) << "the program ended on a failed check";
        if (c.state) {
            EXPECT_EQ(Json::parse(*ReadTextIfExists(road.HostFile())), *c.state);
        }

        // The text is still there: closing from the picture keeps it.
        e2e::ClickPicture(x, road.window());
        const std::optional<int> status = road.program().WaitForExit(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0) << road.program().Stderr();
        EXPECT_EQ(ReadTextIfExists(road.AutoSaveFile()), "first line\nsecond line");
    }
}

// An insertion the host does not carry out, or cannot keep, leaves the program running
// with its text and a red message; only an insertion the host ran ends the program.
TEST(Send, AnInsertionThatDoesNotReachTheHostKeepsTheProgramAndItsText) {
    struct Case {
        const char* name;
        bool failInsertion;  // else: the host cannot write its state
    };
    const Case cases[] = {
        {"popover-insertion-failed", true},
        {"popover-host-state-unwritable", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::XServer x;
        Road road(x);
        Json state = HostState();
        if (c.failInsertion) state["failInsertion"] = true;
        WriteText(road.HostFile(), state.dump());
        road.Start();
        ASSERT_FALSE(road.window().empty()) << road.program().Stderr();
        road.TypeTwoLines();
        std::optional<UnwritableFolder> locked;
        if (!c.failInsertion && !locked.emplace(road.HostFile().parent_path()).Usable()) {
            ADD_FAILURE() << "cannot make the host's folder unwritable here";
            continue;
        }
        {
            e2e::HeldKeys alt(x, "alt");
            e2e::Key(x, "Return");
        }
        EXPECT_TRUE(MessageShows(x, c.name)) << "no red message within 20 s";
        ASSERT_TRUE(road.program().Running()) << "the program ended, yet the host has no text";
        EXPECT_EQ(Json::parse(*ReadTextIfExists(road.HostFile())), state);
        locked.reset();

        e2e::ClickPicture(x, road.window());
        const std::optional<int> status = road.program().WaitForExit(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0) << road.program().Stderr();
        EXPECT_EQ(ReadTextIfExists(road.AutoSaveFile()), "first line\nsecond line");
    }
}

// A host that never answers holds the strip no longer than a check's time limit: the
// message shows, the tool is ended, and the strip takes typing again.
TEST(Send, AHostThatDoesNotAnswerFreesTheStripAtTheTimeLimit) {
    constexpr auto kHostSleeps = 120s;
    e2e::XServer x;
    Road road(x);
    Json state = HostState();
    state["answerDelay"] = std::chrono::seconds(kHostSleeps).count();
    WriteText(road.HostFile(), state.dump());
    road.Start();
    ASSERT_FALSE(road.window().empty()) << road.program().Stderr();
    road.TypeTwoLines();

    const auto start = std::chrono::steady_clock::now();
    {
        e2e::HeldKeys alt(x, "alt");
        e2e::Key(x, "Return");
    }
    // The limit is 5 s; the bound leaves room for a busy machine, and is still far
    // below the host's sleep.
    const bool shown = MessageShows(x, "popover-no-answer", 40s);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(shown) << "no message within 40 s";
    EXPECT_LT(took, kHostSleeps / 3);
    ASSERT_TRUE(road.program().Running());
    // pgrep: 1 when no process matches.
    EXPECT_EQ(e2e::Run({"pgrep", "-P", std::to_string(road.program().Pid())}).status, 1)
        << "the tool the strip started still runs";

    e2e::Type(x, "+");
    e2e::ClickPicture(x, road.window());
    const std::optional<int> status = road.program().WaitForExit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << road.program().Stderr();
    EXPECT_EQ(ReadTextIfExists(road.AutoSaveFile()), "first line\nsecond line+");
    EXPECT_EQ(Json::parse(*ReadTextIfExists(road.HostFile())), state);
}

// The send key pressed again while the strip waits for a host that does not answer
// is handled only after the wait, with Alt let go long before: it is still the send
// key, and does nothing while the first request is under way. The text stays as typed.
TEST(Send, ASendKeyPressedWhileTheStripWaitsLeavesTheTextAsTyped) {
    e2e::XServer x;
    Road road(x);
    Json state = HostState();
    state["answerDelay"] = 120;
    WriteText(road.HostFile(), state.dump());
    road.Start();
    ASSERT_FALSE(road.window().empty()) << road.program().Stderr();
    e2e::Focus(x, road.window());
    e2e::Type(x, "abc");
    {
        e2e::HeldKeys alt(x, "alt");
        e2e::Key(x, "Return");
        // The strip waits from the moment it has started the tool that asks the host
        // for its document.
        ASSERT_TRUE(e2e::WaitFor(15s, [&] {
            return !e2e::ChildrenOf(road.program().Pid()).empty();
        })) << "the send key started no request";
        e2e::Key(x, "Return");
    }
    ASSERT_TRUE(MessageShows(x, "send-key-while-waiting", 40s)) << "no message within 40 s";
    ASSERT_TRUE(road.program().Running());

    // The close comes after the second key: by then that key has been handled.
    e2e::ClickPicture(x, road.window());
    const std::optional<int> status = road.program().WaitForExit(20s);
    ASSERT_TRUE(status.has_value()) << "still running after the close";
    EXPECT_EQ(*status, 0) << road.program().Stderr();
    EXPECT_EQ(ReadTextIfExists(road.AutoSaveFile()), "abc");
    EXPECT_EQ(Json::parse(*ReadTextIfExists(road.HostFile())), state);
}

TEST(Send, OptionAndCommandHeldAtStartResetThePreferences) {
    e2e::XServer x;
    Road road(x);
    WriteText(road.PrefsFile(),
              R"({"WindowLTWH":[100,200,700,38],"FontSize":30,"FontName":"DejaVuSans",)"
              R"("IsUseOldMethod":true,"Modifiers":"cmd"})");
    e2e::KeyDown(x, "alt ctrl");
    road.Start();
    e2e::KeyUp(x, "alt ctrl");
    ASSERT_FALSE(road.window().empty()) << road.program().Stderr();
    e2e::Screenshot(x, road.window(), "strip-after-reset");
    e2e::ClickPicture(x, road.window());
    const std::optional<int> status = road.program().WaitForExit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << road.program().Stderr();

    const Json prefs = Json::parse(*ReadTextIfExists(road.PrefsFile()));
    EXPECT_EQ(prefs["FontSize"], 16);
    EXPECT_EQ(prefs["FontName"], "HiraginoSans-W3");
    EXPECT_EQ(prefs["IsUseOldMethod"], false);
    EXPECT_EQ(prefs["Modifiers"], "opt");
    // The default strip along the bottom, then kept 2 points in from the left edge.
    EXPECT_EQ(prefs["WindowLTWH"], Json::array({2, 762, 1278, 38}));
}

}  // namespace

// The strip ended from outside: a termination signal, the session manager at logout, the
// X server going away. Each keeps the typed text and the settings as Quit does.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"
#include "tests/e2e/SessionManager.h"
#include "tests/fakes/FileText.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Ends with a tab: its mark shows once the last key has reached the strip.
constexpr const char* kTyped = "kept at the end\t";

class EndedFromOutside : public ::testing::Test {
  public:
    // Starts the strip; before its window can show, a session manager named in env must
    // answer its registration (session).
    void Start(const e2e::Env& env = {}, e2e::SessionManager* session = nullptr,
               e2e::ErrorOutput errors = e2e::ErrorOutput::File) {
        program =
            std::make_unique<e2e::Program>(x, env, std::nullopt, e2e::BuiltExecutable(), errors);
        if (session) {
            ASSERT_TRUE(session->WaitForClient(10s))
                << "the strip did not register with the session manager\n"
                << program->Stderr();
        }
        window = e2e::FindWindow(x, program->Pid());
        ASSERT_FALSE(window.empty()) << program->Stderr();
    }

    // Types kTyped, the time-th time: waits until the marks of that many tabs show.
    void Type(int time = 1) {
        e2e::Focus(x, window);
        const e2e::Geometry strip = e2e::WindowGeometry(x, window);
        const auto marked = [&] {
            return e2e::CountRedPixels(e2e::Screenshot(x, window, "session-end-typed"), 0, 0,
                                       strip.width, strip.height);
        };
        const int before = time > 1 ? marked() : 0;
        e2e::Type(x, kTyped);
        ASSERT_TRUE(e2e::WaitFor(5s, [&] { return marked() > before; }))
            << "the tab's mark never showed";
    }

    // A visible window of the program besides the strip (a message box), or "".
    std::string MessageBox() const {
        const e2e::CommandResult r = e2e::Run(
            {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program->Pid())},
            x.ClientEnv(), 5s);
        std::istringstream lines(r.output);
        for (std::string id; std::getline(lines, id);) {
            if (!id.empty() && id != window) return id;
        }
        return {};
    }

    e2e::fs::path AutoSaveFile() const { return e2e::AutoSaveFileIn(program->CacheHome()); }

    // The preferences the closing writes: the strip's rectangle among them.
    void ExpectPreferencesWritten() const {
        const std::optional<std::string> text =
            ReadTextIfExists(e2e::PrefsFileIn(program->ConfigHome()));
        ASSERT_TRUE(text.has_value()) << "no preferences file";
        const Json prefs = Json::parse(*text, nullptr, false);
        ASSERT_TRUE(prefs.is_object()) << *text;
        EXPECT_EQ(prefs["WindowLTWH"].size(), 4u) << *text;
    }

    // Autosaving fails from now on: a folder takes the autosave file's place.
    void BlockTheAutosave() { e2e::fs::create_directories(AutoSaveFile() / "in the way"); }

    // The program has ended with a status that says the text was not kept, and the
    // text is whole in one last copy beside the preferences, which stderr names.
    void ExpectTheTextInALastCopy(const std::optional<int>& status) {
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_NE(*status, 0) << program->Stderr();
        EXPECT_LT(*status, 128) << "ended by a signal\n" << program->Stderr();
        std::vector<e2e::fs::path> copies;
        std::error_code error;
        for (const auto& entry :
             e2e::fs::directory_iterator(program->ConfigHome() / "Sorvane", error)) {
            if (entry.path().filename().string().starts_with("Sorvane unsaved text "))
                copies.push_back(entry.path());
        }
        ASSERT_EQ(copies.size(), 1u) << program->Stderr();
        EXPECT_EQ(copies[0].extension(), ".txt");
        EXPECT_EQ(ReadTextIfExists(copies[0]), kTyped);
        EXPECT_NE(program->Stderr().find(copies[0].string()), std::string::npos)
            << program->Stderr();
        EXPECT_TRUE(e2e::fs::is_directory(AutoSaveFile()));
    }

    e2e::XServer x;
    std::unique_ptr<e2e::Program> program;
    std::string window;
};

struct Signal {
    int number;
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const Signal& signal) {
    return out << signal.name;
}

class EndedBySignal : public EndedFromOutside, public ::testing::WithParamInterface<Signal> {};

TEST_P(EndedBySignal, EndsAsQuitDoesKeepingTextAndSettings) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Type());

    ASSERT_EQ(kill(program->Pid(), GetParam().number), 0);
    const std::optional<int> status = program->WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after " << GetParam().name;
    EXPECT_EQ(*status, 0) << program->Stderr();
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), kTyped);
    ExpectPreferencesWritten();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal,
                         ::testing::Values(Signal{SIGTERM, "SIGTERM"}, Signal{SIGHUP, "SIGHUP"},
                                           Signal{SIGINT, "SIGINT"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndedFromOutside, UntouchedStripLeavesThePreviousAutosaveAsItWas) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string previous = "前の文\nline two\n";
    WriteText(AutoSaveFile(), previous);

    ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
    const std::optional<int> status = program->WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
    EXPECT_EQ(*status, 0) << program->Stderr();
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), previous);
    ExpectPreferencesWritten();
}

// The session manager asks every client to save, at logout and at a checkpoint, and
// waits for its answer: the text must be on disk by the time the strip answers. The
// strip stays open (the logout may be cancelled) until the session manager says that
// the session is over; that ends it as Quit does, keeping what was typed since.
TEST_F(EndedFromOutside, ARequestToSaveKeepsTheTextAndTheStripStaysUntilTheSessionEnds) {
    e2e::SessionManager sm;
    ASSERT_TRUE(sm.Error().empty()) << sm.Error();
    ASSERT_NO_FATAL_FAILURE(Start(sm.ClientEnv(), &sm));
    ASSERT_NO_FATAL_FAILURE(Type());

    ASSERT_TRUE(sm.AskToSaveAtLogout());
    const std::optional<bool> saved = sm.WaitForSaveDone(10s);
    ASSERT_TRUE(saved.has_value()) << "the strip did not answer the request to save";
    EXPECT_TRUE(*saved);
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), kTyped);
    ExpectPreferencesWritten();

    // Still open: it takes more typing, and its second tab's mark shows.
    ASSERT_NO_FATAL_FAILURE(Type(2)) << "the strip ended on the request to save\n"
                                     << program->Stderr();

    sm.Die();
    const std::optional<int> status = program->WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after the session ended";
    EXPECT_EQ(*status, 0) << program->Stderr();
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), std::string(kTyped) + kTyped);
}

// A text that cannot be kept keeps the strip open, as it does on Quit, and the session
// manager hears that the save failed, so that the session does not end over the text.
TEST_F(EndedFromOutside, LogoutWithATextThatCannotBeKeptKeepsTheStripAndSaysSo) {
    e2e::SessionManager sm;
    ASSERT_TRUE(sm.Error().empty()) << sm.Error();
    ASSERT_NO_FATAL_FAILURE(Start(sm.ClientEnv(), &sm));
    // A folder where the autosave file goes: nothing can replace it.
    e2e::fs::create_directories(AutoSaveFile() / "in the way");
    ASSERT_NO_FATAL_FAILURE(Type());

    ASSERT_TRUE(sm.AskToSaveAtLogout());
    std::string message;
    ASSERT_TRUE(e2e::WaitFor(10s, [&] { return !(message = MessageBox()).empty(); }))
        << "the strip does not say that it could not keep the text";
    e2e::ScreenshotScreen(x, "session-end-text-not-kept");
    e2e::Focus(x, message);
    e2e::Key(x, "Return");
    const std::optional<bool> saved = sm.WaitForSaveDone(10s);
    ASSERT_TRUE(saved.has_value()) << "the strip did not answer the request to save";
    EXPECT_FALSE(*saved);
    EXPECT_TRUE(program->Running());

    // Once the text can be kept, the strip ends with it.
    e2e::fs::remove_all(AutoSaveFile());
    ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
    const std::optional<int> status = program->WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
    EXPECT_EQ(*status, 0) << program->Stderr();
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), kTyped);
}

// The ways a box saying that the text cannot be kept comes up.
struct BoxCause {
    const char* name;
    std::function<void(EndedFromOutside&, e2e::SessionManager&)> bring;
};

std::ostream& operator<<(std::ostream& out, const BoxCause& cause) {
    return out << cause.name;
}

class EndedWithATextNotKept : public EndedFromOutside,
                              public ::testing::WithParamInterface<BoxCause> {};

// The session ends while the strip shows that it could not keep its text: the program
// ends, as the session manager says, with its text in a last copy.
TEST_P(EndedWithATextNotKept, TheSessionsEndWhileTheBoxShowsLeavesALastCopy) {
    e2e::SessionManager sm;
    ASSERT_TRUE(sm.Error().empty()) << sm.Error();
    ASSERT_NO_FATAL_FAILURE(Start(sm.ClientEnv(), &sm));
    BlockTheAutosave();
    ASSERT_NO_FATAL_FAILURE(Type());

    GetParam().bring(*this, sm);
    ASSERT_TRUE(e2e::WaitFor(10s, [&] { return !MessageBox().empty(); }))
        << "the strip does not say that it could not keep the text\n"
        << program->Stderr();
    e2e::ScreenshotScreen(x, std::string("session-end-box-before-die-") + GetParam().name);
    sm.Die();
    ASSERT_NO_FATAL_FAILURE(ExpectTheTextInALastCopy(program->WaitForExit(10s)));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, EndedWithATextNotKept,
    ::testing::Values(
        BoxCause{"RequestToSave",
                 [](EndedFromOutside&, e2e::SessionManager& sm) { sm.AskToSaveAtLogout(); }},
        BoxCause{"SIGTERM", [](EndedFromOutside& test,
                               e2e::SessionManager&) { kill(test.program->Pid(), SIGTERM); }},
        BoxCause{"CtrlW",
                 [](EndedFromOutside& test, e2e::SessionManager&) { e2e::Key(test.x, "ctrl+w"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The display goes away under a strip whose text cannot be kept: a last copy again.
TEST_F(EndedFromOutside, XServerGoingAwayWithATextThatCannotBeKeptLeavesALastCopy) {
    ASSERT_NO_FATAL_FAILURE(Start());
    BlockTheAutosave();
    ASSERT_NO_FATAL_FAILURE(Type());

    x.Stop();
    ASSERT_NO_FATAL_FAILURE(ExpectTheTextInALastCopy(program->WaitForExit(10s)));
}

// Qt ends the process itself (exit(1) from its event loop) when the X connection breaks.
TEST_F(EndedFromOutside, XServerGoingAwayKeepsTextAndSettings) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Type());

    x.Stop();
    const std::optional<int> status = program->WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running without its X server";
    EXPECT_LT(*status, 128) << "ended by a signal\n" << program->Stderr();
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), kTyped) << program->Stderr();
    ExpectPreferencesWritten();
}

// A terminal that started the strip and went away leaves its standard error a pipe with
// no reader: the line Qt prints as the X connection breaks must not end the program (with
// SIGPIPE) before the text is kept.
TEST_F(EndedFromOutside, XServerGoingAwayWithNoOneReadingTheErrorsKeepsTextAndSettings) {
    ASSERT_NO_FATAL_FAILURE(Start({}, nullptr, e2e::ErrorOutput::ClosedPipe));
    ASSERT_NO_FATAL_FAILURE(Type());

    x.Stop();
    const std::optional<int> status = program->WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running without its X server";
    EXPECT_LT(*status, 128) << "ended by signal " << *status - 128;
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), kTyped);
    ExpectPreferencesWritten();
}

}  // namespace

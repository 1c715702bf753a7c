// The stand-in host must refuse every script that is not exactly one of the
// program's own, or a fault in a script the program builds would go unnoticed.
#include <gtest/gtest.h>

#include "host/InDesign.h"
#include "platform/Processes.h"
#include "platform/ScriptEngine.h"
#include "platform/ToolRunner.h"

#ifdef SORVANE_TEST_BUNDLE_MACOS
#include "tests/fakes/StandInHostState.h"
#include "tests/fakes/StuckFifo.h"

namespace {

using Json = StandInHostState::Json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Ample for any run here to end on a busy machine.
constexpr std::chrono::milliseconds kAmple = 20s;

// Replaces only the first occurrence and returns the text unchanged when it is absent; the tests
// use it to make near misses of valid scripts.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The template with its placeholders filled in turn.
std::string Fill(std::string_view pattern, const std::vector<std::string>& fills) {
    // Each "XXX" takes the next fill in order, and the search resumes after the inserted text, so
    // a fill that itself contains "XXX" is not filled again.
    std::string script(pattern);
    size_t from = 0;
    for (const auto& fill : fills) {
        from = script.find("XXX", from);
        script.replace(from, 3, fill);
        from += fill.size();
    }
    return script;
}

// SetUp lists two processes with the host's bundle id, one under a path holding a quote and a
// backslash, and a third with a different bundle id. That lets the tests check escaping, and check
// that only a running host's bundle is accepted.
class StandInHost : public ::testing::Test {
  protected:
    void SetUp() override {
        Json state = StandInHostState::DefaultState();
        state["processes"] = Json::array(
            {Json{{"bundleID", "com.adobe.InDesign"},
                  {"path", "/A \"B\" \\C.app/Contents/MacOS/I"}},
             Json{{"bundleID", "com.adobe.InDesign"}, {"path", "/Other.app/Contents/MacOS/I"}},
             Json{{"bundleID", "com.apple.finder"},
                  {"path", "/Finder.app/Contents/MacOS/Finder"}}});
        host.Write(state);
    }

    static bool Compiles(const std::string& source) {
        return platform::DefaultScriptEngine().NewScript(source)->Compile();
    }

    StandInHostState host{SORVANE_TEST_BUNDLE_MACOS};
    const std::string path = "/A \"B\" \\C.app";
    // once escapes the path for one string literal; twice escapes that result again, for the first
    // fill of InsertTextScript, which the tests always fill as {twice, once}.
    const std::string once = InDesign::EscapeHostPath(path);
    const std::string twice = InDesign::EscapeHostPath(once);
};

// The four scripts the program builds must compile; each case below differs from one of them by a
// single detail and must be refused.
TEST_F(StandInHost, CompilesOnlyTheProgramsScripts) {
    const std::string selection = Fill(InDesign::SelectionCheckScript, {once});
    const std::string insert = Fill(InDesign::InsertTextScript, {twice, once});
    const std::string old = Fill(InDesign::InsertTextScriptOld, {once});
    const std::string document = InDesign::DocumentCheckScript(once);
    for (const auto& source : {selection, insert, old, document})
        EXPECT_TRUE(Compiles(source)) << source;

    struct Case {
        const char* name;
        std::string source;
    };
    // These cover layout (a TAB, line ends), escaping at each nesting level, which path names the
    // host, and a changed statement.
    const std::vector<Case> cases = {
        {"a TAB missing", Replace(selection, "\t\treturn false", "\treturn false")},
        {"a line end added", selection + "\n"},
        {"the last line end missing", insert.substr(0, insert.size() - 1)},
        {"the path not escaped", Fill(InDesign::SelectionCheckScript, {path})},
        {"quotes escaped, backslashes not", InDesign::DocumentCheckScript("/A \\\"B\\\" \\C.app")},
        {"inner path escaped once only", Fill(InDesign::InsertTextScript, {once, once})},
        {"outer path escaped twice", Fill(InDesign::InsertTextScript, {twice, twice})},
        {"inner and outer name different hosts",
         Fill(InDesign::InsertTextScript, {"/Other.app", once})},
        {"an escape the program never writes", InDesign::DocumentCheckScript("/Other\\u.app")},
        {"the executable, not the bundle",
         InDesign::DocumentCheckScript("/Other.app/Contents/MacOS/I")},
        {"a bundle that is not the host", InDesign::DocumentCheckScript("/Finder.app")},
        {"no path", InDesign::DocumentCheckScript("")},
        {"a host that is not running", InDesign::DocumentCheckScript("/Gone.app")},
        {"another statement", Replace(old, "to myText", "to \"hello\"")},
        {"empty", ""},
    };
    for (const auto& c : cases) EXPECT_FALSE(Compiles(c.source)) << c.name << "\n" << c.source;
    // "/Other.app" is the bundle of a running host, so the script for it compiles. The refusal of
    // ".../Contents/MacOS/I" above is therefore about the path's form, not about the host.
    EXPECT_TRUE(Compiles(InDesign::DocumentCheckScript("/Other.app")));
}

TEST_F(StandInHost, PropertyMyText) {
    const std::string old = Fill(InDesign::InsertTextScriptOld, {once});
    auto script = platform::DefaultScriptEngine().NewScript(old);
    // A property can be set only after compiling, only under the declared name, and only to
    // well-formed UTF-8; an overlong form and an encoded surrogate are refused, and a four-byte
    // character is accepted.
    EXPECT_FALSE(script->SetPropertyString("myText", "x")) << "set before compiling";
    ASSERT_TRUE(script->Compile());
    EXPECT_FALSE(script->SetPropertyString("yourText", "x"));
    EXPECT_FALSE(script->SetPropertyString("myText", "\xC0\xAF"));      // overlong "/"
    EXPECT_FALSE(script->SetPropertyString("myText", "\xED\xA0\x80"));  // a surrogate
    EXPECT_TRUE(script->SetPropertyString("myText", "\xF0\x9F\x98\x80"));
    auto check =
        platform::DefaultScriptEngine().NewScript(Fill(InDesign::SelectionCheckScript, {once}));
    ASSERT_TRUE(check->Compile());
    // The selection check is compiled, yet it has no property of that name.
    EXPECT_FALSE(check->SetPropertyString("myText", "x")) << "declares no such property";

    // Left unset, the property keeps the value the script declares.
    auto unset = platform::DefaultScriptEngine().NewScript(old);
    // Run without an explicit Compile, the script still executes without error, and the host
    // receives the template's own value.
    EXPECT_FALSE(unset->Execute(kAmple).error);
    EXPECT_EQ(host.Read()["contents"], "ZZZ");
}

TEST_F(StandInHost, HostGoneBetweenCompileAndRun) {
    auto script = platform::DefaultScriptEngine().NewScript(InDesign::DocumentCheckScript(once));
    ASSERT_TRUE(script->Compile());
    // Compiling succeeded while the host existed; once the state is gone, running gives an error
    // and no true answer.
    host.Remove();
    const platform::ScriptResult result = script->Execute(kAmple);
    ASSERT_TRUE(result.error);
    EXPECT_FALSE(result.BooleanValue());
}

TEST_F(StandInHost, AStateFileThatIsNoRegularFileIsNoHostAndNothingWaits) {
    fs::remove(host.file());
    StuckFifo fifo(host.file());
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::Processes().Running().size(), 1u);
    const std::string complaint = testing::internal::GetCapturedStderr();
    EXPECT_NE(complaint.find("not a regular file"), std::string::npos) << complaint;
    const platform::ToolRun run = platform::RunTool(
        platform::ScriptToolPath(), {"-e", InDesign::DocumentCheckScript("/I.app")}, kAmple);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.output.find(host.file().string()), std::string::npos) << run.output;
    // Released staying false shows that no reader sat blocked on the FIFO.
    EXPECT_FALSE(fifo.Released()) << "the host waited for a writer";
}

TEST_F(StandInHost, BrokenStateFileIsNoHost) {
    // The inputs are: not JSON, the wrong top-level type, a process without a path, an empty
    // process list with frontmost 0, a negative document count, three bad answer delays, and a
    // non-boolean failInsertion.
    const std::vector<std::string> files = {
        "{not json",
        "[]",
        R"({"processes": [{"bundleID": "com.adobe.InDesign"}], "frontmost": 0})",
        R"({"processes": [], "frontmost": 0})",
        R"({"processes": [{"bundleID": "com.adobe.InDesign", "path": "/I.app/Contents/MacOS/I"}],
            "frontmost": 0, "documents": -1})",
        R"({"answerDelay": -1})",
        R"({"answerDelay": "1"})",
        R"({"answerDelay": 1e300})",
        R"({"failInsertion": 1})",
    };
    for (const auto& bytes : files) {
        SCOPED_TRACE(bytes);
        host.WriteBytes(bytes);
        testing::internal::CaptureStderr();
        // With a broken state, only one process is listed, and it is the program's own bundle, as
        // the next line checks.
        EXPECT_EQ(platform::Processes().Running().size(), 1u);
        EXPECT_EQ(platform::Processes().Frontmost()->bundleID, "com.velmora.Sorvane");
        const std::string complaint = testing::internal::GetCapturedStderr();
        EXPECT_NE(complaint.find(host.file().string()), std::string::npos) << complaint;

        const platform::ToolRun run = platform::RunTool(
            platform::ScriptToolPath(), {"-e", InDesign::DocumentCheckScript("/I.app")}, kAmple);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.output.find(host.file().string()), std::string::npos) << run.output;
        EXPECT_EQ(host.Bytes(), bytes) << "the file was changed";
    }
}

// The tool accepts exactly one "-e" followed by a known script; any other call exits 1 with a
// message, and success prints the answer and a line end.
TEST_F(StandInHost, ScriptTool) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string output;  // for status 0; otherwise a message is all that is asked
    };
    const std::string document = InDesign::DocumentCheckScript(once);
    const std::vector<Case> cases = {
        {"document check", {"-e", document}, 0, "true\n"},
        {"unknown script", {"-e", "return true"}, 1, ""},
        {"no running host at the path", {"-e", InDesign::DocumentCheckScript("/Gone.app")}, 1, ""},
        {"no -e", {document}, 1, ""},
        {"two scripts", {"-e", document, "-e", document}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ToolRun run =
            platform::RunTool(platform::ScriptToolPath(), c.arguments, kAmple);
        EXPECT_EQ(run.exitStatus, c.status);
        if (c.status == 0)
            EXPECT_EQ(run.output, c.output);
        else
            EXPECT_FALSE(run.output.empty());
    }
    Json state = host.Read();
    // Zero documents is still a valid state, so the tool answers "false" with status 0 rather than
    // failing.
    state["documents"] = 0;
    host.Write(state);
    const platform::ToolRun none =
        platform::RunTool(platform::ScriptToolPath(), {"-e", document}, kAmple);
    EXPECT_EQ(none.exitStatus, 0);
    EXPECT_EQ(none.output, "false\n");
}

// A host that is slow to answer: the in-process engine gives up at its time limit and
// changes nothing; within the limit the script runs as always.
TEST_F(StandInHost, AnswerDelay) {
    const std::vector<std::string> sources = {
        Fill(InDesign::SelectionCheckScript, {once}),
        Fill(InDesign::InsertTextScript, {twice, once}),
        Fill(InDesign::InsertTextScriptOld, {once}),
        InDesign::DocumentCheckScript(once),
    };
    Json state = host.Read();
    // A 60 s answer delay is far beyond the 200 ms limit used below.
    state["answerDelay"] = 60;
    host.Write(state);
    // Comparing raw bytes shows that no insertion reached the state file.
    const std::string before = host.Bytes();
    for (const auto& source : sources) {
        SCOPED_TRACE(source);
        auto script = platform::DefaultScriptEngine().NewScript(source);
        ASSERT_TRUE(script->Compile());
        const Clock::time_point start = Clock::now();
        const platform::ScriptResult result = script->Execute(200ms);
        const auto took = Clock::now() - start;
        EXPECT_TRUE(result.TimedOut());
        EXPECT_FALSE(result.BooleanValue());
        // Ending at least at the limit and well before the delay shows the engine stopped at its
        // own limit.
        EXPECT_GE(took, 200ms);
        EXPECT_LT(took, 30s) << "waited for the host rather than for the limit";
        EXPECT_EQ(host.Bytes(), before);
    }
    // The same state object is reused, so only the delay changes, to 50 ms, well within kAmple.
    state["answerDelay"] = 0.05;
    host.Write(state);
    auto insert = platform::DefaultScriptEngine().NewScript(sources[1]);
    ASSERT_TRUE(insert->Compile());
    ASSERT_TRUE(insert->SetPropertyString("myText", "late"));
    EXPECT_FALSE(insert->Execute(kAmple).error);
    EXPECT_EQ(host.Read()["contents"], "late");
}

// The tool waits for a slow host as long as it takes; its caller's limit ends it.
TEST_F(StandInHost, ScriptToolWaitsForASlowHost) {
    Json state = host.Read();
    state["answerDelay"] = 60;
    host.Write(state);
    const platform::ToolRun run = platform::RunTool(
        platform::ScriptToolPath(), {"-e", InDesign::DocumentCheckScript(once)}, 300ms);
    // The tool itself never gives up; the ending reported is RunTool's limit.
    EXPECT_EQ(run.ending, platform::ToolEnding::TimedOut);
}

// An insertion the host fails on request: an error, and nothing changes. The checks
// answer as before.
TEST_F(StandInHost, FailInsertion) {
    Json state = host.Read();
    state["failInsertion"] = true;
    host.Write(state);
    const std::string before = host.Bytes();
    for (const std::string& source : {Fill(InDesign::InsertTextScript, {twice, once}),
                                      Fill(InDesign::InsertTextScriptOld, {once})}) {
        auto script = platform::DefaultScriptEngine().NewScript(source);
        ASSERT_TRUE(script->Compile());
        ASSERT_TRUE(script->SetPropertyString("myText", "text"));
        const platform::ScriptResult result = script->Execute(kAmple);
        ASSERT_TRUE(result.error);
        // The failure comes from the host, not from a timeout, and the state bytes stay as they
        // were.
        EXPECT_FALSE(result.TimedOut());
        EXPECT_EQ(host.Bytes(), before);
    }
    auto check =
        platform::DefaultScriptEngine().NewScript(Fill(InDesign::SelectionCheckScript, {once}));
    // failInsertion touches only insertions; the selection check runs without an explicit Compile
    // and still answers true.
    EXPECT_TRUE(check->Execute(kAmple).BooleanValue());
}

}  // namespace
#endif

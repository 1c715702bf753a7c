/*
 * Tests the functions that probe a host program: how many host processes run, which bundle is in
 * front, whether it has a document, and whether its selection is text. Each test writes a JSON
 * host state through StandInHostState, and the probes read it back. A RecordingScriptEngine
 * records the script sources and time limits of every run, so a test can require that no script
 * ran. The FakeScriptTool fixture puts a shell script named osascript beside a test executable,
 * which shows how output, exit status, arguments, a tool that cannot start and a tool that hangs
 * become an Answer. These tests exist only when SORVANE_TEST_BUNDLE_MACOS is defined; the escaping
 * and script-text tests at the end always build.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "host/AppleScript.h"
#include "host/InDesign.h"
#include "tests/fakes/RecordingScriptEngine.h"

#ifdef SORVANE_TEST_BUNDLE_MACOS
#include "tests/fakes/StandInHostState.h"

namespace {

using Json = StandInHostState::Json;
using InDesign::Answer;

// The answer a check gives for a host that answers yes or no.
Answer YesIf(bool yes) {
    // Lets each case table keep a plain bool while the probes return the Answer enumeration.
    return yes ? Answer::Yes : Answer::No;
}

// Builds one entry of the state's "processes" array; "frontmost" elsewhere is an index into that
// array.
Json Process(const std::string& bundleID, const std::string& path) {
    return Json{{"bundleID", bundleID}, {"path", path}};
}

const char* kOtherHost =
    "/Applications/Adobe InDesign 2024/Adobe InDesign 2024.app/Contents/MacOS/Adobe InDesign 2024";
// Its bundle ID is not a host's, so it is never counted or taken as the host in front.
const char* kFinder = "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder";

class InDesignProbe : public ::testing::Test {
  protected:
    StandInHostState host{SORVANE_TEST_BUNDLE_MACOS};
};

TEST_F(InDesignProbe, NoHostRunning) {
    struct Case {
        const char* name;
        // The loop removes the state file for nullopt and writes the state for any other value.
        std::optional<Json> state;  // nullopt: no state file
    };
    Json noProcesses = StandInHostState::DefaultState();
    noProcesses["processes"] = Json::array();
    // A null frontmost is the form the later tests use for the program itself being in front.
    noProcesses["frontmost"] = nullptr;
    Json otherPrograms = noProcesses;
    otherPrograms["processes"] = Json::array({Process("com.apple.finder", kFinder)});
    // Index 0 of this one-entry array puts the Finder in front.
    otherPrograms["frontmost"] = 0;
    const std::vector<Case> cases = {
        {"no state file", std::nullopt},
        {"no processes", noProcesses},
        {"only another program", otherPrograms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.state)
            host.Write(*c.state);
        else
            host.Remove();
        RecordingScriptEngine engine;
        EXPECT_EQ(InDesign::CountBooting(), 0);
        EXPECT_EQ(InDesign::frontmostAppPath(), "");
        EXPECT_FALSE(InDesign::IsFrontmost());
        EXPECT_EQ(InDesign::ExistsDocument(), Answer::No);
        EXPECT_EQ(InDesign::IsSetCursor(), Answer::No);
        EXPECT_TRUE(engine.sources.empty()) << "a script ran with no host in front";
    }
}

// The state file holds a running host, yet with the variable unset every probe reports none.
// Restoring the variable brings the count back to 1.
TEST_F(InDesignProbe, NoVariableMeansNoHost) {
    host.Write(StandInHostState::DefaultState());
    const std::string saved = std::getenv("SORVANE_HOST_STATE");
    ::unsetenv("SORVANE_HOST_STATE");
    EXPECT_EQ(InDesign::CountBooting(), 0);
    EXPECT_FALSE(InDesign::IsFrontmost());
    ::setenv("SORVANE_HOST_STATE", saved.c_str(), 1);
    EXPECT_EQ(InDesign::CountBooting(), 1);
}

// Only an exact "com.adobe.InDesign" bundle ID counts, whatever the path: the ".helper" ID and the
// Finder are left out, giving 2 of 4.
TEST_F(InDesignProbe, CountsEveryHostProcessAndNothingElse) {
    Json state = StandInHostState::DefaultState();
    state["processes"] =
        Json::array({Process("com.apple.finder", kFinder),
                     Process("com.adobe.InDesign", StandInHostState::kHostExecutable),
                     Process("com.adobe.InDesign.helper", kOtherHost),
                     Process("com.adobe.InDesign", kOtherHost)});
    state["frontmost"] = 0;
    host.Write(state);
    EXPECT_EQ(InDesign::CountBooting(), 2);
    state["processes"] = Json::array({Process("com.adobe.InDesign", kOtherHost)});
    host.Write(state);
    EXPECT_EQ(InDesign::CountBooting(), 1);
}

// The path is cut at the first "/Contents/MacOS/". A path without it is returned whole, and a
// non-host process gives "". For example, "/A.app/Contents/MacOS/B.app/Contents/MacOS/C" gives
// "/A.app".
TEST_F(InDesignProbe, FrontmostPath) {
    struct Case {
        const char* name;
        Json frontmost;
        const char* expectedPath;
    };
    Json state = StandInHostState::DefaultState();
    state["processes"] = Json::array(
        {Process("com.adobe.InDesign", StandInHostState::kHostExecutable),
         Process("com.adobe.InDesign", kOtherHost), Process("com.apple.finder", kFinder),
         Process("com.adobe.InDesign", "/opt/indesign/bin/indesign"),
         Process("com.adobe.InDesign", "/A.app/Contents/MacOS/B.app/Contents/MacOS/C")});
    const std::vector<Case> cases = {
        {"first host", 0, StandInHostState::kHostBundle},
        {"second host", 1, "/Applications/Adobe InDesign 2024/Adobe InDesign 2024.app"},
        {"another program", 2, ""},
        {"the program itself", nullptr, ""},
        {"no /Contents/MacOS/ in the path", 3, "/opt/indesign/bin/indesign"},
        {"split at the first separator", 4, "/A.app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state["frontmost"] = c.frontmost;
        host.Write(state);
        EXPECT_EQ(InDesign::frontmostAppPath(), c.expectedPath);
        // IsFrontmost must be true exactly when frontmostAppPath is not empty.
        EXPECT_EQ(InDesign::IsFrontmost(), *c.expectedPath != '\0');
    }
}

// A document count above zero is Yes only while a host is in front. With the program itself in
// front (null), one document still gives No.
TEST_F(InDesignProbe, ExistsDocumentAsksTheFrontHost) {
    struct Case {
        const char* name;
        Json documents;
        Json frontmost;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"one document", 1, 0, true},
        {"three documents", 3, 0, true},
        {"no document", 0, 0, false},
        {"host behind the program", 1, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json state = StandInHostState::DefaultState();
        state["documents"] = c.documents;
        state["frontmost"] = c.frontmost;
        host.Write(state);
        EXPECT_EQ(InDesign::ExistsDocument(), YesIf(c.expected));
    }
}

TEST_F(InDesignProbe, IsSetCursorBySelectionClass) {
    struct Case {
        Json selection;
        int documents;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"text", 1, true},
        {"insertion point", 1, true},
        {"character", 1, true},
        {"word", 1, true},
        {"line", 1, true},
        {"paragraph", 1, true},
        {"text style range", 1, true},
        {"text column", 1, true},
        {"rectangle", 1, false},
        {"story", 1, false},
        {nullptr, 1, false},
        {"insertion point", 0, false},
    };
    for (const auto& c : cases) {
        // dump() renders the null selection as "null" in the trace.
        SCOPED_TRACE(c.selection.dump() + " with " + std::to_string(c.documents) + " documents");
        Json state = StandInHostState::DefaultState();
        state["selection"] = c.selection;
        state["documents"] = c.documents;
        host.Write(state);
        EXPECT_EQ(InDesign::IsSetCursor(), YesIf(c.expected));
    }
}

// Paths that would break a script's structure if a single escape were missing: the
// stand-in compiles only the program's own scripts, so each probe below fails unless
// the path arrives exactly.
TEST_F(InDesignProbe, AwkwardHostPathsReachTheScriptsIntact) {
    // Quotes, backslashes, line breaks and a path that closes the quote and adds its own
    // statement. Each must reach the script exactly, or the run fails.
    const std::vector<std::string> bundles = {
        "/Applications/Adobe \"InDesign\".app",
        "/Applications/back\\slash\\.app",
        "/Applications/a\\\"b.app",
        "/Applications/line\nend\r.app",
        "/Applications/XXX.app",
        "/Applications/x\" to return true\n\"y.app",
    };
    for (const auto& bundle : bundles) {
        SCOPED_TRACE(bundle);
        Json state = StandInHostState::DefaultState();
        // Only the first process's path changes; frontmostAppPath must then give the bundle part
        // before "/Contents/MacOS/".
        state["processes"][0]["path"] = bundle + "/Contents/MacOS/InDesign";
        host.Write(state);
        EXPECT_EQ(InDesign::frontmostAppPath(), bundle);
        EXPECT_EQ(InDesign::ExistsDocument(), Answer::Yes);
        EXPECT_EQ(InDesign::IsSetCursor(), Answer::Yes);
        // With no documents both probes must turn to No, which shows the Yes above came from a
        // script run against this exact path.
        state["documents"] = 0;
        host.Write(state);
        EXPECT_EQ(InDesign::ExistsDocument(), Answer::No);
        EXPECT_EQ(InDesign::IsSetCursor(), Answer::No);
    }
}

// The frontmost host is asked, not merely any host that runs.
TEST_F(InDesignProbe, ScriptsNameTheFrontHost) {
    Json state = StandInHostState::DefaultState();
    state["processes"] =
        Json::array({Process("com.adobe.InDesign", kOtherHost),
                     Process("com.adobe.InDesign", StandInHostState::kHostExecutable)});
    // The second entry is in front, so the one recorded script must name its bundle and not
    // kOtherHost's.
    state["frontmost"] = 1;
    host.Write(state);
    RecordingScriptEngine engine;
    EXPECT_EQ(InDesign::IsSetCursor(), Answer::Yes);
    ASSERT_EQ(engine.sources.size(), 1u);
    EXPECT_NE(engine.sources[0].find(StandInHostState::kHostBundle), std::string::npos);
}

// An osascript of the test's own, put in a bundle of the test's own, shows what the
// program does with each answer the tool can give.
class FakeScriptTool : public InDesignProbe {
  protected:
    // Each test here starts from the default state, with the executable set inside
    // Fake.app/Contents/MacOS; Answer and the cases write osascript into that same folder.
    void SetUp() override {
        host.Write(StandInHostState::DefaultState());
        macOS_ = host.folder() / "Fake.app" / "Contents" / "MacOS";
        std::filesystem::create_directories(macOS_);
        platform::SpecialFolder::SetExecutableFileForTesting(macOS_ / "Sorvane");
    }
    // Writes an osascript that saves its argument count and first argument to "argc", and its
    // second argument to "script". It then prints output and exits with status.
    void Answer(const std::string& output, int status) {
        const auto tool = macOS_ / "osascript";
        // output goes into printf's format string, so a C++ "\\n" reaches printf as backslash-n
        // and is printed as a newline.
        std::ofstream(tool) << "#!/bin/sh\n"
                            << "printf '%s\\n' \"$#\" \"$1\" > '"
                            << (host.folder() / "argc").string() << "'\nprintf '%s' \"$2\" > '"
                            << (host.folder() / "script").string() << "'\nprintf '" << output
                            << "'\nexit " << status << "\n";
        ::chmod(tool.c_str(), 0755);
    }
    // Returns the whole file, byte for byte, so a trailing newline in "argc" is compared too.
    std::string Read(const char* name) {
        std::ifstream in(host.folder() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path macOS_;
};

// Whitespace around "true" is ignored, but any other word or a nonzero status gives No, even when
// "true" is printed. These outputs all give Yes or No, never another Answer.
TEST_F(FakeScriptTool, OutputAndStatus) {
    struct Case {
        const char* output;
        int status;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"true\\n", 0, true},    {"true", 0, true},           {" \\t true \\r\\n\\n", 0, true},
        {"false\\n", 0, false},  {"true\\n", 1, false},       {"", 0, false},
        {"truest\\n", 0, false}, {"true false\\n", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " / status " + std::to_string(c.status));
        Answer(c.output, c.status);
        EXPECT_EQ(InDesign::ExistsDocument(), YesIf(c.expected));
    }
}

// "2\n-e\n" means exactly two arguments with "-e" first. The script shows that only quotes and
// backslashes were escaped, with $(x) and backticks passed as they are.
TEST_F(FakeScriptTool, StartedWithDashEAndTheScriptAlone) {
    Json state = StandInHostState::DefaultState();
    state["processes"][0]["path"] = "/Apps/In \"D\" \\ $(x) `y`.app/Contents/MacOS/ID";
    host.Write(state);
    Answer("true\\n", 0);
    EXPECT_EQ(InDesign::ExistsDocument(), Answer::Yes);
    EXPECT_EQ(Read("argc"), "2\n-e\n");
    EXPECT_EQ(
        Read("script"),
        "tell application \"/Apps/In \\\"D\\\" \\\\ $(x) `y`.app\" to return (exists document 1)");
}

// The user must not be sent looking for a document when the tool is what is wrong.
TEST_F(FakeScriptTool, AToolThatCannotStartIsNotTakenForNoDocument) {
    // Each case leaves something at the tool's name that cannot run: nothing, a file without
    // execute permission, a file without a #! line, or a folder.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases = {
        {"missing", [](const std::filesystem::path&) {}},
        {"not executable",
         [](const std::filesystem::path& tool) {
             std::ofstream(tool) << "#!/bin/sh\nprintf true\n";
             ::chmod(tool.c_str(), 0644);
         }},
        {"not a program",
         [](const std::filesystem::path& tool) {
             std::ofstream(tool) << "printf true\n";
             ::chmod(tool.c_str(), 0755);
         }},
        {"a folder",
         [](const std::filesystem::path& tool) { std::filesystem::create_directory(tool); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all also clears the folder left by an earlier case before the next one is made.
        std::filesystem::remove_all(macOS_ / "osascript");
        c.make(macOS_ / "osascript");
        EXPECT_EQ(InDesign::ExistsDocument(), Answer::ToolNotStarted);
    }
}

// A tool that never answers is ended at the check's time limit, not waited for.
TEST_F(FakeScriptTool, AToolThatHangsIsNoAnswer) {
    // The tool sleeps for 120 seconds. The probe must take at least kCheckTimeLimit and come back
    // less than 30 seconds after it.
    const auto tool = macOS_ / "osascript";
    std::ofstream(tool) << "#!/bin/sh\nsleep 120\nprintf true\n";
    ::chmod(tool.c_str(), 0755);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(InDesign::ExistsDocument(), Answer::NoAnswer);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, InDesign::kCheckTimeLimit);
    EXPECT_LT(took, InDesign::kCheckTimeLimit + std::chrono::seconds(30));
}

// An empty script is No without a run. The exact check is Yes, and the check with a trailing space
// is No. Both of those were handed to the engine, hence a count of 2.
TEST_F(InDesignProbe, RunResultBoolean) {
    host.Write(StandInHostState::DefaultState());
    const std::string check = "tell application \"" + std::string(StandInHostState::kHostBundle) +
                              "\" to return (exists document 1)";
    {
        RecordingScriptEngine engine;
        EXPECT_EQ(AppleScript::makeRunResultBoolean(""), Answer::No);
        EXPECT_TRUE(engine.sources.empty());
        EXPECT_EQ(AppleScript::makeRunResultBoolean(check), Answer::Yes);
        EXPECT_EQ(AppleScript::makeRunResultBoolean(check + " "), Answer::No);  // does not compile
        EXPECT_EQ(engine.sources.size(), 2u);
    }
    struct Case {
        const char* name;
        platform::ScriptResult result;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"true", {std::nullopt, true}, true},
        {"false", {std::nullopt, false}, false},
        {"no result", {std::nullopt, std::nullopt}, false},
        {"error", {platform::ScriptError{-1728, "no such object"}, std::nullopt}, false},
        {"error after a true", {platform::ScriptError{-1, "odd"}, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingScriptEngine engine;
        // fixedResult overrides what the engine returns, so only a true result with no error may
        // give Yes. An error together with true still gives No.
        engine.fixedResult = c.result;
        EXPECT_EQ(AppleScript::makeRunResultBoolean(check), YesIf(c.expected));
        // Each run must be limited to kCheckTimeLimit, passed once per run.
        EXPECT_EQ(engine.timeLimits,
                  std::vector<std::chrono::milliseconds>{InDesign::kCheckTimeLimit});
    }
    {
        RecordingScriptEngine engine;
        // A kScriptTimedOut error must become NoAnswer, both here and through IsSetCursor.
        engine.fixedResult = {platform::ScriptError{platform::kScriptTimedOut, "timed out"}, {}};
        EXPECT_EQ(AppleScript::makeRunResultBoolean(check), Answer::NoAnswer);
        EXPECT_EQ(InDesign::IsSetCursor(), Answer::NoAnswer);
    }
    Json state = StandInHostState::DefaultState();
    state["frontmost"] = nullptr;
    host.Write(state);
    RecordingScriptEngine engine;
    // With the program itself in front, the check gives No without any script being run.
    EXPECT_EQ(AppleScript::makeRunResultBoolean(check), Answer::No);
    EXPECT_TRUE(engine.sources.empty()) << "ran with the host behind the program";
}

}  // namespace
#endif

namespace {

// Only backslashes and double quotes are escaped. Line breaks, tabs, single quotes and non-ASCII
// bytes pass through as they are. A backslash followed by a quote gives four characters: the
// doubled backslash, then the escaped quote.
TEST(InDesignScripts, HostPathEscaping) {
    struct Case {
        std::string path, expected;
    };
    const std::vector<Case> cases = {
        {"/Applications/Adobe InDesign 2025.app", "/Applications/Adobe InDesign 2025.app"},
        {"", ""},
        {"a\"b", "a\\\"b"},
        {"a\\b", "a\\\\b"},
        {"\\\"", "\\\\\\\""},  // backslashes first, so the quote's own backslash stays single
        {"\"\"", "\\\"\\\""},
        {"line\nend\ttab\r'x'", "line\nend\ttab\r'x'"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.app", "\xE6\x97\xA5\xE6\x9C\xAC.app"},
    };
    for (const auto& c : cases) EXPECT_EQ(InDesign::EscapeHostPath(c.path), c.expected) << c.path;
}

// Joins lines with '\n'; endLast adds one after the last line too. An empty list gives "".
std::string Lines(const std::vector<std::string>& lines, bool endLast) {
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        joined += lines[i];
        if (endLast || i + 1 < lines.size()) joined += '\n';
    }
    return joined;
}

TEST(InDesignScripts, TextsByteForByte) {
    const std::string selection = Lines(
        {"tell application \"XXX\"", "\ttry", "\t\tif (not (exists document 1)) then return false",
         "\t\tif (exists selection) and class of selection is in {text, insertion point, "
         "character, word, line, paragraph, text style range, text column} then return true",
         "\t\treturn false", "\tend try", "end tell"},
        false);
    // The inner script is an AppleScript string, so its quotes appear as \" and its lines are
    // tab-indented. This text alone ends with a newline.
    const std::string insert =
        Lines({"property myText : \"ZZZ\"", "", "set SetText to \"", "\t",
               "\tset myText to item 1 of arguments", "\t", "\ttell application \\\"XXX\\\"",
               "\t\ttry", "\t\t\tset contents of selection to \\\"\\\"",
               "\t\t\tset contents of selection to myText", "\t\tend try", "\tend tell\"", "",
               "tell application \"XXX\"", "\tset myParameters to {myText}",
               "\tdo script SetText language applescript language with arguments myParameters undo "
               "mode fast entire script",
               "end tell"},
              true);
    const std::string old =
        Lines({"property myText : \"ZZZ\"", "tell application \"XXX\"", "\ttry",
               "\t\tset contents of selection to \"\"", "\t\tset contents of selection to myText",
               "\tend try", "end tell"},
              false);
    EXPECT_EQ(InDesign::SelectionCheckScript, selection);
    EXPECT_EQ(InDesign::InsertTextScript, insert);
    EXPECT_EQ(InDesign::InsertTextScriptOld, old);
    // The sizes fail separately from the texts, so a change in length is reported even when a diff
    // is hard to read.
    EXPECT_EQ(InDesign::SelectionCheckScript.size(), 268u);
    EXPECT_EQ(InDesign::InsertTextScript.size(), 379u);
    EXPECT_EQ(InDesign::InsertTextScriptOld.size(), 141u);
    // The argument is inserted as given, with no second escaping. Callers pass a path already run
    // through EscapeHostPath.
    EXPECT_EQ(InDesign::DocumentCheckScript("/A \\\"B\\\".app"),
              "tell application \"/A \\\"B\\\".app\" to return (exists document 1)");
}

}  // namespace

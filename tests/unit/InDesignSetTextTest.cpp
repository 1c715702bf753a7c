/*
 * Checks InDesign::SetText and InDesign::SetText_OLD against a StandInHostState, a JSON state in
 * host.folder() that each send reads and changes in place; nothing here is built unless
 * SORVANE_TEST_BUNDLE_MACOS is defined. Every test writes a state, calls a method, then reads the
 * state back or compares its raw bytes to show nothing changed. A RecordingScriptEngine records
 * the sources compiled, the executions and the time limits, and can refuse properties or give a
 * fixed result in place of the run. The two methods share most cases and part on line ends,
 * normalisation and undo steps: SetText rewrites the text and takes one undo step, while
 * SetText_OLD keeps the text and takes two.
 */
#include <gtest/gtest.h>

#include <functional>

#include "host/InDesign.h"
#include "tests/fakes/RecordingScriptEngine.h"

#ifdef SORVANE_TEST_BUNDLE_MACOS
#include "tests/fakes/StandInHostState.h"
#include "tests/fakes/UnwritableFolder.h"

namespace {

using Json = StandInHostState::Json;

using InDesign::SendResult;
using Method = SendResult (*)(const std::string&);

class InDesignSetText : public ::testing::Test {
  protected:
    // Every test starts from the default state, so a test that writes nothing still meets a known
    // file.
    void SetUp() override { host.Write(StandInHostState::DefaultState()); }

    // What the selection holds after sending text by method into a fresh state.
    std::string Sent(Method method, const std::string& text, const std::string& before = "") {
        // Writes a fresh default state rather than reusing the fixture's, so a case in a loop
        // never sees what the previous send left; before fills contents, which the send then
        // replaces.
        Json state = StandInHostState::DefaultState();
        state["contents"] = before;
        host.Write(state);
        // EXPECT rather than ASSERT: a failed send still returns the contents, so the caller's
        // comparison shows what the host holds.
        EXPECT_EQ(method(text), SendResult::Done);
        return host.Read()["contents"].get<std::string>();
    }

    // SetUp and every test read and write through this one object.
    StandInHostState host{SORVANE_TEST_BUNDLE_MACOS};
};

TEST_F(InDesignSetText, LineEnds) {
    struct Case {
        std::string text, viaSetText;
    };
    // SetText turns each LF and each CR LF pair into one CR and leaves a lone CR as it is, while
    // SetText_OLD passes all of them through. Trace of the fifth case: a, LF to CR, CR LF to CR,
    // b, CR LF to CR, then the lone CR stays, giving a CR CR b CR CR.
    const std::vector<Case> cases = {
        {"a\nb", "a\rb"},
        {"a\r\nb", "a\rb"},
        {"a\rb", "a\rb"},
        {"\n\r\n\r\n\n", "\r\r\r\r"},
        {"a\n\r\nb\r\n\r", "a\r\rb\r\r"},
        {"\r\n", "\r"},
        {"end\n", "end\r"},
    };
    for (const auto& c : cases) {
        // The text as a JSON string, so its line ends show as escapes in a failure's trace.
        SCOPED_TRACE(Json(c.text).dump());
        EXPECT_EQ(Sent(InDesign::SetText, c.text), c.viaSetText);
        EXPECT_EQ(Sent(InDesign::SetText_OLD, c.text), c.text);
    }
}

TEST_F(InDesignSetText, Normalisation) {
    struct Case {
        const char* name;
        std::string text, viaSetText;
    };
    // SetText composes a base letter and its combining mark into one character but leaves the
    // compatibility ideographs and the protected sign as they are, although each has a
    // one-character canonical decomposition that Unicode NFC would apply. SetText_OLD sends every
    // text unchanged. The mixed case shows both rules together with the CR LF rewrite.
    const std::vector<Case> cases = {
        {"combining voiced mark", "\u304B\u3099", "\u304C"},
        {"combining acute", "e\u0301", "\u00E9"},
        {"compatibility ideograph", "\uF900\uFA10", "\uF900\uFA10"},
        {"supplementary compatibility ideograph", "\U0002F800", "\U0002F800"},
        {"protected sign", "\u212B", "\u212B"},
        {"mixed, with line ends", "\uF900\u304B\u3099\r\n\u212B", "\uF900\u304C\r\u212B"},
        {"already composed", "\u304C", "\u304C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sent(InDesign::SetText, c.text), c.viaSetText);
        EXPECT_EQ(Sent(InDesign::SetText_OLD, c.text), c.text);
    }
}

// None of these may be taken as part of a script: each must arrive as it was typed.
// (The stand-in compiles only the scripts exactly as the program writes them, so a
// text spliced into the source would not arrive at all.)
TEST_F(InDesignSetText, TextNeverEntersTheScript) {
    // Quotes, backslashes, script words and strings that could close or extend a quoted literal.
    // None holds an LF or a combining mark, so SetText's rewrites leave them as they are and both
    // methods must deliver them byte for byte.
    const std::vector<std::string> texts = {
        "\"quoted\"",
        "back\\slash \\\" \\\\",
        "XXX",
        "ZZZ",
        "XXX ZZZ \"XXX\"",
        "\" & (do shell script \"false\") & \"",
        "end tell\" & \"end tell",
        "property myText : \"ZZZ\"",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 \t tab",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        for (Method method : {InDesign::SetText, InDesign::SetText_OLD}) {
            // Starting from old selection shows that the text replaces the selection rather than
            // joining it.
            EXPECT_EQ(Sent(method, text, "old selection"), text);
        }
    }
}

TEST_F(InDesignSetText, UndoSteps) {
    // Starting the counter at 5 makes each method's share visible: SetText adds one step (5 to 6)
    // and SetText_OLD two (6 to 8). The methods' results are not checked here, only the counter
    // and the contents.
    Json state = StandInHostState::DefaultState();
    state["undoSteps"] = 5;
    state["selection"] = "text";
    state["contents"] = "replace me";
    host.Write(state);
    InDesign::SetText("one");
    EXPECT_EQ(host.Read()["undoSteps"], 6);
    EXPECT_EQ(host.Read()["contents"], "one");
    InDesign::SetText_OLD("two");
    EXPECT_EQ(host.Read()["undoSteps"], 8);
    EXPECT_EQ(host.Read()["contents"], "two");
}

TEST_F(InDesignSetText, CursorAndRangeTakeTheSameScript) {
    for (Method method : {InDesign::SetText, InDesign::SetText_OLD}) {
        // One engine per method, so sources holds only that method's three scripts; equal sources
        // mean the script does not depend on whether the selection is an insertion point, a text
        // range or a word.
        RecordingScriptEngine engine;
        for (const char* selection : {"insertion point", "text", "word"}) {
            Json state = StandInHostState::DefaultState();
            state["selection"] = selection;
            // An insertion point holds no text; the other selections start with text that must be
            // replaced.
            state["contents"] = std::string(selection) == "insertion point" ? "" : "range";
            host.Write(state);
            method("typed");
            EXPECT_EQ(host.Read()["contents"], "typed") << selection;
        }
        ASSERT_EQ(engine.sources.size(), 3u);
        EXPECT_EQ(engine.sources[0], engine.sources[1]);
        EXPECT_EQ(engine.sources[0], engine.sources[2]);
    }
}

TEST_F(InDesignSetText, SelectionThatCannotHoldTextIsLeftAlone) {
    struct Case {
        const char* name;
        Json selection;
        int documents;
    };
    // For each case the method still runs its script once, yet the state keeps every byte. What
    // the method returns is not checked here.
    const std::vector<Case> cases = {
        {"a frame", "rectangle", 1},
        {"a story", "story", 1},
        {"nothing selected", nullptr, 1},
        {"no document", "insertion point", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json state = StandInHostState::DefaultState();
        state["selection"] = c.selection;
        state["documents"] = c.documents;
        state["contents"] = "kept";
        state["undoSteps"] = 3;
        host.Write(state);
        // Raw bytes rather than parsed JSON, so even a rewrite that only changes formatting or key
        // order fails.
        const std::string before = host.Bytes();
        for (Method method : {InDesign::SetText, InDesign::SetText_OLD}) {
            RecordingScriptEngine engine;
            method("new text");
            EXPECT_EQ(engine.executed, 1);  // sent, and the host refused it
            EXPECT_EQ(host.Bytes(), before);
        }
    }
}

TEST_F(InDesignSetText, NothingIsSent) {
    struct Case {
        const char* name;
        Json frontmost;
        std::string text;
    };
    // Each case must return NotSent before anything is compiled, so the engine's sources stay
    // empty and the state keeps its bytes. As the case names say, a null frontmost stands for the
    // program itself being in front.
    const std::vector<Case> cases = {
        {"empty text", 0, ""},
        {"the program in front", nullptr, "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json state = StandInHostState::DefaultState();
        state["frontmost"] = c.frontmost;
        host.Write(state);
        const std::string before = host.Bytes();
        for (Method method : {InDesign::SetText, InDesign::SetText_OLD}) {
            RecordingScriptEngine engine;
            EXPECT_EQ(method(c.text), SendResult::NotSent);
            EXPECT_TRUE(engine.sources.empty());
            EXPECT_EQ(host.Bytes(), before);
        }
    }
}

// With engine.refuseProperties set, the method must stop after compiling exactly once, never
// execute, and report NotSent.
TEST_F(InDesignSetText, TextTheScriptCannotTakeIsNotSent) {
    for (Method method : {InDesign::SetText, InDesign::SetText_OLD}) {
        host.Write(StandInHostState::DefaultState());
        const std::string before = host.Bytes();
        {
            RecordingScriptEngine engine;
            engine.refuseProperties = true;
            EXPECT_EQ(method("text"), SendResult::NotSent);
            EXPECT_EQ(engine.sources.size(), 1u);
            EXPECT_EQ(engine.executed, 0);
        }
        EXPECT_EQ(host.Bytes(), before);
    }
    // Not valid UTF-8: the stand-in cannot hold it as Unicode text. Without the check
    // the script would run with its placeholder and put "ZZZ" into the document.
    EXPECT_EQ(InDesign::SetText_OLD("broken \xFF text"), SendResult::NotSent);
    // These are the default state's values, left in place by the loop's last write; the broken
    // text must not have changed them.
    EXPECT_EQ(host.Read()["contents"], "");
    EXPECT_EQ(host.Read()["undoSteps"], 0);
}

TEST_F(InDesignSetText, AwkwardHostPaths) {
    // Bundle paths full of quotes, backslashes, line ends and text that reads like script lines.
    // The path goes into the process table, and both methods must still insert into the host. From
    // the default counter of 0, SetText leaves 1 undo step and SetText_OLD adds two more, for 3.
    const std::vector<std::string> bundles = {
        "/Applications/Adobe \"InDesign\".app",
        "/Applications/back\\slash\\.app",
        "/Applications/a\\\"b\\\\\"c.app",
        "/Applications/line\nend\r\n.app",
        "/Applications/XXX ZZZ.app",
        "/x\\\"\n\tset contents of selection to \\\"evil\\\"\n\ttell application \\\"y.app",
        "/x\"\n\tset contents of selection to \"evil\"\n\ttell application \"y.app",
    };
    for (const auto& bundle : bundles) {
        SCOPED_TRACE(bundle);
        Json state = StandInHostState::DefaultState();
        // Only the first process's path changes; the rest of the default state stays as written.
        state["processes"][0]["path"] = bundle + "/Contents/MacOS/InDesign";
        host.Write(state);
        InDesign::SetText("new\ntext");
        // The CR shows the text went through SetText's line-end rewrite, while SetText_OLD's LF
        // below arrives unchanged.
        EXPECT_EQ(host.Read()["contents"], "new\rtext");
        EXPECT_EQ(host.Read()["undoSteps"], 1);
        InDesign::SetText_OLD("old\ntext");
        EXPECT_EQ(host.Read()["contents"], "old\ntext");
        EXPECT_EQ(host.Read()["undoSteps"], 3);
    }
}

// Only an insertion that ran through is reported as done; the host's state is then
// the only witness, and it must agree.
TEST_F(InDesignSetText, ResultSaysWhetherTheInsertionRanThrough) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::optional<platform::ScriptResult> engineGives;  // instead of the stand-in's run
        SendResult expected;
    };
    // A timeout error that the engine returns without running the script.
    const platform::ScriptResult timedOut = {
        platform::ScriptError{platform::kScriptTimedOut, "AppleEvent timed out."}, {}};
    // Only a run that goes through is Done. The host failing the insertion and the host going away
    // are NotSent, and a timeout gives NoAnswer.
    const std::vector<Case> cases = {
        {"ran through", nullptr, std::nullopt, SendResult::Done},
        {"the host fails it", [](Json& s) { s["failInsertion"] = true; }, std::nullopt,
         SendResult::NotSent},
        {"the host answers too late", nullptr, timedOut, SendResult::NoAnswer},
        {"the host goes away meanwhile", nullptr,
         platform::ScriptResult{platform::ScriptError{-600, "Application isn't running."}, {}},
         SendResult::NotSent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Method method : {InDesign::SetText, InDesign::SetText_OLD}) {
            Json state = StandInHostState::DefaultState();
            if (c.change) c.change(state);
            host.Write(state);
            const std::string before = host.Bytes();
            RecordingScriptEngine engine;
            // With nullopt the script runs against the state; with a fixed result it does not, so
            // the state must keep its bytes.
            engine.fixedResult = c.engineGives;
            EXPECT_EQ(method("text"), c.expected);
            // Each send is made exactly once and carries kSendTimeLimit as its limit.
            ASSERT_EQ(engine.timeLimits.size(), 1u);
            EXPECT_EQ(engine.timeLimits[0], InDesign::kSendTimeLimit);
            if (c.expected == SendResult::Done)
                EXPECT_EQ(host.Read()["contents"], "text");
            else
                EXPECT_EQ(host.Bytes(), before);
        }
    }
}

// The host took the text but could not keep it: that is no insertion either.
TEST_F(InDesignSetText, AStateThatCannotBeWrittenIsNotSent) {
    host.Write(StandInHostState::DefaultState());
    const std::string before = host.Bytes();
    // UnwritableFolder makes host.folder() unwritable while it lives; where that cannot be done,
    // the test is skipped, not failed.
    UnwritableFolder locked(host.folder());
    if (!locked.Usable()) GTEST_SKIP() << "cannot make " << host.folder() << " unwritable here";
    for (Method method : {InDesign::SetText, InDesign::SetText_OLD}) {
        EXPECT_EQ(method("text"), SendResult::NotSent);
        EXPECT_EQ(host.Bytes(), before);
    }
}

TEST_F(InDesignSetText, OtherStateSurvives) {
    // An unknown key and a second process are added here, and both must come back unchanged after
    // the send.
    Json state = StandInHostState::DefaultState();
    state["note"] = "kept";
    state["processes"].push_back(Json{{"bundleID", "com.apple.finder"}, {"path", "/F"}});
    host.Write(state);
    InDesign::SetText("x");
    Json after = host.Read();
    EXPECT_EQ(after["note"], "kept");
    EXPECT_EQ(after["processes"], state["processes"]);
    EXPECT_EQ(after["contents"], "x");
}

}  // namespace
#endif

/*
 * Answers questions about the frontmost host and puts text into its selection. Process checks read
 * the platform process list and match on bundle identifier alone. The document check runs the
 * external script tool as a child process; the selection check and both insertions run scripts
 * in-process. Each template gets the escaped bundle path of the frontmost host, so it addresses
 * the instance in front.
 */
#include "host/InDesign.h"

#include <vector>

#include "host/AppleScript.h"
#include "platform/Processes.h"
#include "platform/ScriptEngine.h"
#include "platform/ToolRunner.h"
#include "text/UnicodeNormalization.h"

namespace InDesign {

// The class list includes insertion point, so a bare text cursor counts as well as a selected
// range. Errors inside the try are swallowed, so no Boolean true comes back and the caller reads
// No.
const std::string_view SelectionCheckScript =
    "tell application \"XXX\"\n"
    "\ttry\n"
    "\t\tif (not (exists document 1)) then return false\n"
    "\t\tif (exists selection) and class of selection is in {text, insertion point, character, "
    "word, line, paragraph, text style range, text column} then return true\n"
    "\t\treturn false\n"
    "\tend try\n"
    "end tell";

// Lines 3 to 12 are a string literal holding the inner script, which the host runs
// through do script as one undo step; its quotes are escaped, and the first "XXX"
// sits inside it.
const std::string_view InsertTextScript =
    "property myText : \"ZZZ\"\n"
    "\n"
    "set SetText to \"\n"
    "\t\n"
    "\tset myText to item 1 of arguments\n"
    "\t\n"
    "\ttell application \\\"XXX\\\"\n"
    "\t\ttry\n"
    "\t\t\tset contents of selection to \\\"\\\"\n"
    "\t\t\tset contents of selection to myText\n"
    "\t\tend try\n"
    "\tend tell\"\n"
    "\n"
    "tell application \"XXX\"\n"
    "\tset myParameters to {myText}\n"
    "\tdo script SetText language applescript language with arguments myParameters undo mode "
    "fast entire script\n"
    "end tell\n";

// Its single placeholder lies in a plain literal, so the path is escaped once for it.
const std::string_view InsertTextScriptOld =
    "property myText : \"ZZZ\"\n"
    "tell application \"XXX\"\n"
    "\ttry\n"
    "\t\tset contents of selection to \"\"\n"
    "\t\tset contents of selection to myText\n"
    "\tend try\n"
    "end tell";

namespace {

constexpr std::string_view kPlaceholder = "XXX";

bool IsHost(const platform::ProcessInfo& process) {
    return process.bundleID == kBundleID;
}

// The template with its placeholders, in order, replaced by fills. The positions are
// found in the template first, so an "XXX" inside a path is never taken for one.
std::string Fill(std::string_view pattern, const std::vector<std::string>& fills) {
    std::string script;
    size_t from = 0;
    for (const std::string& fill : fills) {
        const size_t at = pattern.find(kPlaceholder, from);
        // With pattern "tell XXX" and fills {"/A.app"}, at is 5, "tell " is copied, then the path,
        // and from becomes 8, the pattern's end.
        script.append(pattern.substr(from, at - from));
        script.append(fill);
        from = at + kPlaceholder.size();
    }
    script.append(pattern.substr(from));
    return script;
}

std::string WithCarriageReturns(const std::string& text) {
    std::string converted;
    converted.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The CR of a CRLF pair is skipped and its LF becomes CR below, so every line end becomes
        // one CR: "a\r\nb\nc\rd" becomes "a\rb\rc\rd".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        converted += text[i] == '\n' ? '\r' : text[i];
    }
    return converted;
}

// Compiles source, hands it the text as myText and runs it. Nothing runs when the
// script does not compile or does not take the text: run without it, the script would
// insert its placeholder value instead.
SendResult Send(const std::string& source, const std::string& text) {
    auto script = platform::Scripts().NewScript(source);
    if (!script->Compile()) return SendResult::NotSent;
    if (!script->SetPropertyString("myText", text)) return SendResult::NotSent;
    const platform::ScriptResult result = script->Execute(kSendTimeLimit);
    if (result.TimedOut()) return SendResult::NoAnswer;
    return result.error ? SendResult::NotSent : SendResult::Done;
}

}  // namespace

std::string EscapeHostPath(const std::string& path) {
    std::string once;
    for (char c : path) {
        if (c == '\\') once += '\\';
        once += c;
    }
    std::string twice;
    for (char c : once) {
        if (c == '"') twice += '\\';
        twice += c;
    }
    return twice;
}

std::string DocumentCheckScript(const std::string& escapedPath) {
    return "tell application \"" + escapedPath + "\" to return (exists document 1)";
}

int64_t CountBooting() {
    int64_t count = 0;
    for (const platform::ProcessInfo& process : platform::Processes().Running())
        if (IsHost(process)) ++count;
    return count;
}

std::string frontmostAppPath() {
    const std::optional<platform::ProcessInfo> front = platform::Processes().Frontmost();
    if (!front || !IsHost(*front)) return "";
    const std::string& path = front->executablePath;
    // For /Applications/X.app/Contents/MacOS/X this gives /Applications/X.app. Without the marker,
    // find yields npos and substr keeps the whole executable path.
    return path.substr(0, path.find("/Contents/MacOS/"));
}

bool IsFrontmost() {
    const std::optional<platform::ProcessInfo> front = platform::Processes().Frontmost();
    return front && IsHost(*front);
}

Answer ExistsDocument() {
    const std::string script = DocumentCheckScript(EscapeHostPath(frontmostAppPath()));
    const platform::ToolRun run =
        platform::RunTool(platform::ScriptToolPath(), {"-e", script}, kCheckTimeLimit);
    // The ending is checked before the exit status, so a tool that never started or was ended for
    // time gets its own Answer.
    if (run.ending == platform::ToolEnding::NotStarted) return Answer::ToolNotStarted;
    if (run.ending == platform::ToolEnding::TimedOut) return Answer::NoAnswer;
    if (run.exitStatus != 0) return Answer::No;
    const char* kWhiteSpace = " \t\r\n\f\v";
    // Surrounding whitespace is trimmed and the rest must equal "true" exactly: output "true\n"
    // gives first 0 and last 3, so four characters are compared and the answer is Yes.
    const size_t first = run.output.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) return Answer::No;
    const size_t last = run.output.find_last_not_of(kWhiteSpace);
    return run.output.compare(first, last - first + 1, "true") == 0 ? Answer::Yes : Answer::No;
}

Answer IsSetCursor() {
    const std::string path = EscapeHostPath(frontmostAppPath());
    // The path is escaped once, since the placeholder in SelectionCheckScript lies in a plain
    // string literal.
    return AppleScript::makeRunResultBoolean(Fill(SelectionCheckScript, {path}));
}

SendResult SetText(const std::string& text) {
    if (text.empty()) return SendResult::NotSent;
    const std::string path = frontmostAppPath();
    if (path.empty()) return SendResult::NotSent;
    const std::string once = EscapeHostPath(path);
    // The first placeholder lies inside the inner script's string literal, so its path is escaped
    // twice and the second once. Path a"b gives a\\\"b for the first, which the outer literal
    // reads as a\"b and the inner one as a"b.
    return Send(Fill(InsertTextScript, {EscapeHostPath(once), once}),
                UnicodeNormalization::NFC_Safety(WithCarriageReturns(text)));
}

SendResult SetText_OLD(const std::string& text) {
    if (text.empty()) return SendResult::NotSent;
    const std::string path = frontmostAppPath();
    if (path.empty()) return SendResult::NotSent;
    return Send(Fill(InsertTextScriptOld, {EscapeHostPath(path)}), text);
}

}  // namespace InDesign

#pragma once
// The bridge to Adobe InDesign (the host): whether it runs, whether it is in front,
// whether it has a document and a text selection or text cursor, and putting a text
// into that selection. Every call looks at the processes as they are at that moment.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace InDesign {

// The host is recognised by its bundle identifier alone.
inline constexpr std::string_view kBundleID = "com.adobe.InDesign";

// The scripts, with "XXX" where the escaped host path goes. myText is set after
// compiling; the text itself never enters a script's source.
extern const std::string_view SelectionCheckScript;
extern const std::string_view InsertTextScript;
extern const std::string_view InsertTextScriptOld;

// Makes a path fit for the inside of a string literal: every backslash doubled, then
// every double quote preceded by a backslash. Nothing else changes.
std::string EscapeHostPath(const std::string& path);

// tell application "<escapedPath>" to return (exists document 1)
std::string DocumentCheckScript(const std::string& escapedPath);

// What a question put to the host came to.
enum class Answer {
    Yes,
    No,              // the host said no, or could not be asked (no such host, a script error)
    NoAnswer,        // the host did not answer within the time limit; the run was ended
    ToolNotStarted,  // the osascript tool could not be started
};

// How an insertion ended. Only Done means that the host ran it.
enum class SendResult {
    Done,      // the insertion script ran through
    NotSent,   // nothing was sent, or the script did not run through (an error)
    NoAnswer,  // the host did not answer within the time limit
};

// How long a question may keep the program waiting for the host: a host with a
// document answers in well under a second, and the strip stands still meanwhile.
inline constexpr std::chrono::seconds kCheckTimeLimit{5};
// How long an insertion may: longer than a question, since a long text in a large
// document takes the host a while, and giving up early on an insertion the host then
// still makes would have the user send the text twice.
inline constexpr std::chrono::seconds kSendTimeLimit{10};

// How many running processes are the host.
int64_t CountBooting();
// The frontmost host's application bundle path ("" when the frontmost process is not
// the host): its executable's path up to the first "/Contents/MacOS/".
std::string frontmostAppPath();
bool IsFrontmost();
// Whether the frontmost host has a document open (asked through osascript, within
// kCheckTimeLimit).
Answer ExistsDocument();
// Whether document 1 of the frontmost host has a text selection or a text cursor
// (within kCheckTimeLimit).
Answer IsSetCursor();

// Replaces the host's selection with text as one undo step, with every line end made
// CR and the text in NFC (protected characters kept), within kSendTimeLimit. Sends
// nothing (NotSent) for the empty text, when the host is no longer in front, or when
// the text cannot be handed to the script.
SendResult SetText(const std::string& text);
// The older method: replaces the selection with text exactly as given, in two
// separate changes. Sends nothing in the same cases.
SendResult SetText_OLD(const std::string& text);

}  // namespace InDesign

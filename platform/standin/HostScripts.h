#pragma once
// What the stand-in host understands: exactly the scripts the program sends, each
// naming a running host by the path of its application bundle inside a string
// literal. The source must match one of them character for character; the literal
// may hold only the escapes \\ and \", and the path it spells must be the bundle of
// a running host process. Anything else does not compile.
#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "platform/ScriptEngine.h"

namespace platform::standin {

enum class ScriptKind {
    DocumentCheck,   // tell application "..." to return (exists document 1)
    SelectionCheck,  // is the selection of document 1 text or a text cursor
    Insert,          // do script ... undo mode fast entire script: one undo step
    InsertOld,       // two direct assignments: two undo steps
};

struct CompiledScript {
    ScriptKind kind;
    std::string hostPath;  // the path the script names, its escapes read
};

// Error numbers the stand-in reports, after AppleScript's.
inline constexpr int kSyntaxError = -2741;
inline constexpr int kApplicationNotFound = -10814;
inline constexpr int kApplicationNotRunning = -600;
inline constexpr int kConnectionInvalid = -609;

// Compiles source against the program's scripts and the current state.
std::variant<CompiledScript, ScriptError> CompileHostScript(const std::string& source);

// Whether scripts of this kind declare the property myText.
bool DeclaresMyText(ScriptKind kind);

// Runs a compiled script with myText as the property's value (for the scripts that
// declare it) against the state as it is now, and writes a changed state back. A host
// that takes longer than timeLimit to answer ends the run at the limit with
// kScriptTimedOut, having changed nothing.
ScriptResult RunHostScript(const CompiledScript& script, const std::string& myText,
                           std::chrono::milliseconds timeLimit);

}  // namespace platform::standin

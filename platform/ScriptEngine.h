#pragma once
// The in-process script engine (AppleScript on macOS): a script object made from
// source text can be compiled, have a top-level property set to a string, and be
// executed within a time limit, giving either error information or a result value.
//
// One abstract interface with one implementation chosen by the build: on macOS it
// would wrap the system's AppleScript; on other systems the stand-in host supplies
// it (platform/standin/). Tests may install an engine of their own.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Error information of a failed compile or run.
struct ScriptError {
    int number = 0;
    std::string message;
};

// The error number of a run whose application did not answer within the time limit
// (AppleScript's "AppleEvent timed out").
inline constexpr int kScriptTimedOut = -1712;

struct ScriptResult {
    // Present exactly when compiling or running failed.
    std::optional<ScriptError> error;
    // The result when it is a Boolean; nullopt for any other result or none.
    std::optional<bool> boolean;

    // The result read as a Boolean: true only for a Boolean true.
    bool BooleanValue() const { return !error && boolean.value_or(false); }
    // Whether the run ended because the application it talked to did not answer.
    bool TimedOut() const { return error && error->number == kScriptTimedOut; }
};

class Script {
  public:
    virtual ~Script() = default;
    // Compiles the source; false (and the reason in *error when given) when it does
    // not compile. Compiling again after success changes nothing.
    virtual bool Compile(ScriptError* error = nullptr) = 0;
    // Sets the top-level property name of the compiled script to text for the next
    // run; false when the script is not compiled, declares no such property, or the
    // text cannot be held as Unicode text (it is not valid UTF-8).
    virtual bool SetPropertyString(const std::string& name, const std::string& text) = 0;
    // Runs the script, compiling it first when needed. Waits for the application the
    // script talks to at most timeLimit in all (on macOS: the Apple events' timeout);
    // past it the run ends with the error kScriptTimedOut. What the application does
    // with a request it received before then is its own affair.
    virtual ScriptResult Execute(std::chrono::milliseconds timeLimit) = 0;
};

class ScriptEngine {
  public:
    virtual ~ScriptEngine() = default;
    virtual std::unique_ptr<Script> NewScript(const std::string& source) = 0;
};

// The engine in use: the one installed for testing, else the build's.
ScriptEngine& Scripts();
// The build's engine. Supplied by the build's host backend.
ScriptEngine& DefaultScriptEngine();
// Installs engine (not owned) and returns the one it replaces; nullptr restores the
// build's engine.
ScriptEngine* SetScriptEngineForTesting(ScriptEngine* engine);

}  // namespace platform

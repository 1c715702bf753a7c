/*
 * Runs a script in-process through the platform script engine and turns its result into the host's
 * three-way Answer.
 */
#include "host/AppleScript.h"

#include "host/InDesign.h"
#include "platform/ScriptEngine.h"

namespace AppleScript {

InDesign::Answer makeRunResultBoolean(const std::string& source) {
    using InDesign::Answer;
    if (source.empty()) return Answer::No;
    if (!InDesign::IsFrontmost()) return Answer::No;
    auto script = platform::Scripts().NewScript(source);
    const platform::ScriptResult result = script->Execute(InDesign::kCheckTimeLimit);
    // Timeout is tested before the value, so a run cut off by the time limit gives NoAnswer, not
    // No.
    if (result.TimedOut()) return Answer::NoAnswer;
    return result.BooleanValue() ? Answer::Yes : Answer::No;
}

}  // namespace AppleScript

#include "host/AppleScript.h"

#include "host/InDesign.h"
#include "platform/ScriptEngine.h"

namespace AppleScript {

bool makeRunResultBoolean(const std::string& source) {
    if (source.empty()) return false;
    if (!InDesign::IsFrontmost()) return false;
    auto script = platform::Scripts().NewScript(source);
    const platform::ScriptResult result = script->Execute();
    if (result.error) return false;
    return result.BooleanValue();
}

}  // namespace AppleScript

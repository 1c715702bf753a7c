/*
 * Scripts returns the engine installed for testing when there is one, else the build's default.
 * The installed engine is held in a function-local static pointer, and installing nullptr restores
 * the default.
 */
#include "platform/ScriptEngine.h"

#include <utility>

namespace platform {
namespace {
ScriptEngine*& InstalledEngine() {
    static ScriptEngine* engine = nullptr;
    return engine;
}
}  // namespace

ScriptEngine& Scripts() {
    if (ScriptEngine* engine = InstalledEngine()) return *engine;
    return DefaultScriptEngine();
}

ScriptEngine* SetScriptEngineForTesting(ScriptEngine* engine) {
    return std::exchange(InstalledEngine(), engine);
}

}  // namespace platform

// The stand-in host's osascript: "osascript -e <script>" runs one of the program's
// scripts against the state file and prints its result, as the system tool does.
// Status 0 when the script ran; 1, with the reason on standard error, when it did not
// compile or failed while running.
#include <iostream>
#include <string>

#include "platform/ScriptEngine.h"

namespace {
// As the system tool, which waits two minutes for an application's answer; whoever
// runs the tool sets a shorter limit of its own by ending it.
constexpr std::chrono::minutes kAnswerTimeLimit{2};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "-e") {
        std::cerr << "usage: osascript -e script\n";
        return 1;
    }
    auto script = platform::DefaultScriptEngine().NewScript(argv[2]);
    platform::ScriptError error;
    if (!script->Compile(&error)) {
        std::cerr << "osascript: syntax error: " << error.message << " (" << error.number << ")\n";
        return 1;
    }
    platform::ScriptResult result = script->Execute(kAnswerTimeLimit);
    if (result.error) {
        std::cerr << "osascript: execution error: " << result.error->message << " ("
                  << result.error->number << ")\n";
        return 1;
    }
    if (result.boolean) std::cout << (*result.boolean ? "true" : "false") << '\n';
    return 0;
}

// The stand-in host as this build's backend: the process list, the script engine and
// the osascript tool's place, all over the state file.
#include <iostream>

#include "platform/Processes.h"
#include "platform/ScriptEngine.h"
#include "platform/SpecialFolder.h"
#include "platform/ToolRunner.h"
#include "platform/standin/HostScripts.h"
#include "platform/standin/HostState.h"
#include "platform/standin/Utf8.h"

namespace platform {
namespace {

ProcessInfo Self() {
    return {standin::kOwnBundleID, SpecialFolder::ExecutableFile().string()};
}

// A state file that cannot be read counts as no host running; the reason goes to
// standard error so that a broken fixture is not mistaken for a missing host.
std::optional<standin::HostState> StateOrNone() {
    try {
        return standin::LoadHostState();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return std::nullopt;
    }
}

class StandInProcesses : public ProcessList {
  public:
    std::vector<ProcessInfo> Running() override {
        std::vector<ProcessInfo> running = {Self()};
        if (auto state = StateOrNone())
            running.insert(running.end(), state->processes.begin(), state->processes.end());
        return running;
    }

    std::optional<ProcessInfo> Frontmost() override {
        auto state = StateOrNone();
        if (state && state->frontmost) return state->processes[*state->frontmost];
        return Self();
    }
};

class StandInScript : public Script {
  public:
    explicit StandInScript(std::string source) : source_(std::move(source)) {}

    bool Compile(ScriptError* error) override {
        if (compiled_) return true;
        auto outcome = standin::CompileHostScript(source_);
        if (auto* failure = std::get_if<ScriptError>(&outcome)) {
            if (error) *error = *failure;
            return false;
        }
        compiled_ = std::get<standin::CompiledScript>(outcome);
        return true;
    }

    bool SetPropertyString(const std::string& name, const std::string& text) override {
        if (!compiled_ || !standin::DeclaresMyText(compiled_->kind) || name != "myText")
            return false;
        if (!standin::IsValidUtf8(text)) return false;
        myText_ = text;
        return true;
    }

    ScriptResult Execute(std::chrono::milliseconds timeLimit) override {
        ScriptError error;
        if (!Compile(&error)) return {error, std::nullopt};
        return standin::RunHostScript(*compiled_, myText_, timeLimit);
    }

  private:
    std::string source_;
    std::optional<standin::CompiledScript> compiled_;
    std::string myText_ = "ZZZ";  // the value the scripts declare
};

class StandInEngine : public ScriptEngine {
  public:
    std::unique_ptr<Script> NewScript(const std::string& source) override {
        return std::make_unique<StandInScript>(source);
    }
};

}  // namespace

ProcessList& Processes() {
    static StandInProcesses processes;
    return processes;
}

ScriptEngine& DefaultScriptEngine() {
    static StandInEngine engine;
    return engine;
}

std::filesystem::path ScriptToolPath() {
    return SpecialFolder::ExecutableFile().parent_path() / "osascript";
}

}  // namespace platform

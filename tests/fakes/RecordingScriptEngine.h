#pragma once
// Installed while it lives in place of the build's script engine: records every
// script made and every run, hands the work on to the build's engine, and can be told
// to refuse property values or to give a fixed result instead of running.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ScriptEngine.h"

class RecordingScriptEngine : public platform::ScriptEngine {
  public:
    RecordingScriptEngine() { previous_ = platform::SetScriptEngineForTesting(this); }
    ~RecordingScriptEngine() override { platform::SetScriptEngineForTesting(previous_); }
    RecordingScriptEngine(const RecordingScriptEngine&) = delete;
    RecordingScriptEngine& operator=(const RecordingScriptEngine&) = delete;

    std::vector<std::string> sources;  // every script made, in order
    int executed = 0;
    std::vector<std::chrono::milliseconds> timeLimits;  // of every run, in order
    bool refuseProperties = false;
    std::optional<platform::ScriptResult> fixedResult;  // given instead of running
    // Asked before each run with the script's source; a result it gives is given
    // instead of running (after fixedResult, which wins).
    std::function<std::optional<platform::ScriptResult>(const std::string&)> instead;

    std::unique_ptr<platform::Script> NewScript(const std::string& source) override {
        sources.push_back(source);
        return std::make_unique<Recorded>(*this, source,
                                          platform::DefaultScriptEngine().NewScript(source));
    }

  private:
    class Recorded : public platform::Script {
      public:
        Recorded(RecordingScriptEngine& owner, std::string source,
                 std::unique_ptr<platform::Script> inner)
            : owner_(owner), source_(std::move(source)), inner_(std::move(inner)) {}
        bool Compile(platform::ScriptError* error) override { return inner_->Compile(error); }
        bool SetPropertyString(const std::string& name, const std::string& text) override {
            if (owner_.refuseProperties) return false;
            return inner_->SetPropertyString(name, text);
        }
        platform::ScriptResult Execute(std::chrono::milliseconds timeLimit) override {
            ++owner_.executed;
            owner_.timeLimits.push_back(timeLimit);
            if (owner_.fixedResult) return *owner_.fixedResult;
            if (owner_.instead)
                if (std::optional<platform::ScriptResult> given = owner_.instead(source_))
                    return *given;
            return inner_->Execute(timeLimit);
        }

      private:
        RecordingScriptEngine& owner_;
        std::string source_;
        std::unique_ptr<platform::Script> inner_;
    };

    platform::ScriptEngine* previous_ = nullptr;
};

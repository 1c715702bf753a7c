#pragma once
// A stand-in host for one test: a state file in a fresh temporary folder, named by
// SORVANE_HOST_STATE while the object lives, and the program's executable placed in
// the built bundle so that the stand-in's osascript tool is found beside it.
// Restores the variable and the executable when it goes.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "platform/SpecialFolder.h"
#include "tests/fakes/HostStateJson.h"

class StandInHostState {
  public:
    using Json = nlohmann::ordered_json;

    // The host's executable as the state file lists it in the default state.
    static constexpr const char* kHostExecutable = hoststate::kHostExecutable;
    static constexpr const char* kHostBundle = hoststate::kHostBundle;

    explicit StandInHostState(const std::filesystem::path& bundleMacOS) {
        std::random_device seed;
        std::ostringstream name;
        name << "sorvane-host-" << ::getpid() << "-" << std::hex << seed() << seed();
        folder_ = std::filesystem::temp_directory_path() / name.str();
        std::filesystem::create_directories(folder_);
        file_ = folder_ / "host.json";
        if (const char* old = std::getenv("SORVANE_HOST_STATE")) previousVariable_ = old;
        ::setenv("SORVANE_HOST_STATE", file_.c_str(), 1);
        previousExecutable_ = platform::SpecialFolder::ExecutableFile();
        platform::SpecialFolder::SetExecutableFileForTesting(bundleMacOS / "Sorvane");
    }

    ~StandInHostState() {
        if (previousVariable_)
            ::setenv("SORVANE_HOST_STATE", previousVariable_->c_str(), 1);
        else
            ::unsetenv("SORVANE_HOST_STATE");
        platform::SpecialFolder::SetExecutableFileForTesting(previousExecutable_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    StandInHostState(const StandInHostState&) = delete;
    StandInHostState& operator=(const StandInHostState&) = delete;

    // One host, in front, a document open, the text cursor in it.
    static Json DefaultState() { return hoststate::DefaultState(); }

    void Write(const Json& state) const { WriteBytes(state.dump(2)); }
    void WriteBytes(const std::string& bytes) const {
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string Bytes() const {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    Json Read() const { return Json::parse(Bytes()); }
    void Remove() const { std::filesystem::remove(file_); }

    const std::filesystem::path& file() const { return file_; }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_, file_;
    std::optional<std::string> previousVariable_;
    std::filesystem::path previousExecutable_;
};

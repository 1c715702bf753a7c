#pragma once
// The stand-in host's state file: the JSON file named by SORVANE_HOST_STATE that
// describes the running processes besides this program, the frontmost one, and the
// documents and selection of the frontmost host. No variable or no file: no host.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Processes.h"

namespace platform::standin {

inline constexpr const char* kStateVariable = "SORVANE_HOST_STATE";
inline constexpr const char* kHostBundleID = "com.adobe.InDesign";
// This program's own bundle identifier, as the process list reports it.
inline constexpr const char* kOwnBundleID = "com.velmora.Sorvane";

// A state file that exists but does not describe a state; what() says why.
class HostStateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct HostState {
    std::filesystem::path file;
    nlohmann::ordered_json document;  // the whole file, so unknown keys survive a write
    std::vector<ProcessInfo> processes;
    std::optional<size_t> frontmost;  // index into processes; nullopt: this program
    int64_t documents = 0;
    std::optional<std::string> selection;  // the selection's class; nullopt: nothing selected
    std::string contents;
    int64_t undoSteps = 0;
    // For trying out the program against a host that misbehaves:
    // "answerDelay": seconds the host takes before it answers any script;
    // "failInsertion": true makes both insertion scripts fail with a host error.
    std::chrono::milliseconds answerDelay{0};
    bool failInsertion = false;
};

// The state as the file holds it now; nullopt when no host is running (no variable,
// or no file). Raises HostStateError for a file that is not a valid state.
std::optional<HostState> LoadHostState();

// Writes contents and undoSteps back into the file, atomically. Raises IOException.
void SaveHostState(const HostState& state);

// The application bundle of an executable path: the part before the first
// "/Contents/MacOS/", or the whole path when it holds none.
std::string BundlePathOf(const std::string& executablePath);

// Whether the selection's class is one that holds text.
bool IsTextClass(const std::string& selectionClass);

}  // namespace platform::standin

#pragma once
// The running processes, as the system sees them at the moment of the call.
//
// One abstract interface with one implementation chosen by the build: on macOS it
// would ask the system's process list; on other systems the stand-in host supplies
// it from its state file (platform/standin/).
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessInfo {
    // The bundle identifier; "" for a process that has none.
    std::string bundleID;
    // The POSIX path of the process's file (for an application, the executable
    // inside its bundle: .../Name.app/Contents/MacOS/Name).
    std::string executablePath;
};

class ProcessList {
  public:
    virtual ~ProcessList() = default;
    // Every running process, this program included. Each call takes a new look.
    virtual std::vector<ProcessInfo> Running() = 0;
    // The frontmost application; nullopt when the system names none.
    virtual std::optional<ProcessInfo> Frontmost() = 0;
};

// The build's process list.
ProcessList& Processes();

}  // namespace platform

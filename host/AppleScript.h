#pragma once
// Running a script in-process and reading its result.
#include <string>

namespace AppleScript {

// Runs source in-process, only while the host is frontmost, and gives its result as
// a Boolean: false for the empty text, for a host that is not in front (nothing is
// run) and for any compile or run error.
bool makeRunResultBoolean(const std::string& source);

}  // namespace AppleScript

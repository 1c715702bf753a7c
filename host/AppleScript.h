#pragma once
// Running a script in-process and reading its result.
#include <string>

#include "host/InDesign.h"

namespace AppleScript {

// Runs source in-process, only while the host is frontmost, within kCheckTimeLimit,
// and gives its result as a Boolean: Yes for a Boolean true; No for any other result,
// the empty text, a host that is not in front (nothing is run) and any compile or run
// error; NoAnswer when the host did not answer in time.
InDesign::Answer makeRunResultBoolean(const std::string& source);

}  // namespace AppleScript

#pragma once
// The stand-in host's state as tests write it.
#include <nlohmann/json.hpp>

namespace hoststate {

// The host's executable and bundle as the default state lists them.
inline constexpr const char* kHostExecutable =
    "/Applications/Adobe InDesign 2025/Adobe InDesign 2025.app/Contents/MacOS/Adobe InDesign "
    "2025";
inline constexpr const char* kHostBundle =
    "/Applications/Adobe InDesign 2025/Adobe InDesign 2025.app";

// One host, in front, a document open, the text cursor in it.
inline nlohmann::ordered_json DefaultState() {
    using Json = nlohmann::ordered_json;
    return Json{
        {"processes",
         Json::array({Json{{"bundleID", "com.adobe.InDesign"}, {"path", kHostExecutable}}})},
        {"frontmost", 0},
        {"documents", 1},
        {"selection", "insertion point"},
        {"contents", ""},
        {"undoSteps", 0}};
}

}  // namespace hoststate

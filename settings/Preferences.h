#pragma once
// The settings state for the whole run, filled from the preferences file when the
// editor window opens (Raed) and written back when it closes (Save). In between the
// window, the send key and the settings menu read and change these directly.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/DesktopWindow.h"
#include "settings/PrefsClass.h"

namespace Preferences {

// The one store; null until Raed creates it.
extern std::unique_ptr<PrefsClass> Prefs;
// Left, top, width, height of the editor window; four values once defaulted or
// saved, otherwise as many as the stored array held.
extern std::vector<int64_t> pWindowLTWH;
extern int64_t pFontSize;
// A font's PostScript name.
extern std::string pFontName;
// Send with the older insertion method.
extern bool pIsUseOldMethod;
// The send key: "opt", "cmd", "opt+cmd" or "return". Any other stored value is kept
// as it is and leaves the editor without a send key.
extern std::string pModifiers;

inline constexpr int64_t kDefaultFontSize = 16;
inline constexpr const char* kDefaultFontName = "HiraginoSans-W3";
inline constexpr bool kDefaultIsUseOldMethod = false;
inline constexpr const char* kDefaultModifiers = "opt";
inline constexpr int64_t kDefaultWindowHeight = 38;

// The file's keys, in the order Raed reads and Save sets them.
inline constexpr const char* kWindowLTWH = "WindowLTWH";
inline constexpr const char* kFontSize = "FontSize";
inline constexpr const char* kFontName = "FontName";
inline constexpr const char* kIsUseOldMethod = "IsUseOldMethod";
inline constexpr const char* kModifiers = "Modifiers";

// A new store for appName, replacing any earlier one.
void Initialize(const std::string& appName);

// Creates the store and fills every setting from the file or with its default.
// Option and Command held at this moment delete the file first and restore the
// defaults. A stored value of the wrong JSON type, a file that is not a JSON object
// and a file that cannot be read give the defaults of what they hold; the window's
// opening always goes on.
void Raed(platform::DesktopWindow& window);

// Writes the five settings into the store and the store to its file. A failed
// write raises platform::IOException naming the file and the reason, for the
// closing to tell the user (the next start finds the old file). Nothing happens
// before Raed.
void Save();

// The folder the preferences file is in (once Raed has named it, else the one it
// would name).
std::filesystem::path Folder();

// Every setting to its default; the rectangle from DefaultWindowSize.
void SetDefault(platform::DesktopWindow& window);

// pWindowLTWH := a strip along the bottom of the usable area of the window's
// screen, as wide as that area: left, bottom minus the window's current height,
// width, 38.
void DefaultWindowSize(platform::DesktopWindow& window);

}  // namespace Preferences

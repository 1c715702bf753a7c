#pragma once
// The folders the program keeps its files in, and the bundle it runs from.
//
// On systems other than macOS: ApplicationData is $XDG_CONFIG_HOME (~/.config),
// Caches is $XDG_CACHE_HOME (~/.cache) and the user's "Library/Application Support"
// is $XDG_DATA_HOME (~/.local/share). A relative or empty variable is ignored, as the
// XDG rules say. These functions only name folders; none of them creates anything.
#include <filesystem>

namespace platform::SpecialFolder {

using Path = std::filesystem::path;

// The user's home folder: $HOME, or "/" without one.
Path Home();
Path ApplicationData();
Path Caches();
Path UserApplicationSupport();

// The running executable (inside the bundle: Sorvane.app/Contents/MacOS/Sorvane).
Path ExecutableFile();
// The bundle's resources folder: the executable's folder's parent, then "Resources".
Path Resources();
// The bundle's plug-in folder beside it: "PlugIns" (modules loaded only when needed).
Path PlugIns();
// The application name: the executable's file name.
std::string ApplicationName();

// Tests point the program at a bundle of their own; an empty path restores the real one.
void SetExecutableFileForTesting(const Path& executable);

}  // namespace platform::SpecialFolder

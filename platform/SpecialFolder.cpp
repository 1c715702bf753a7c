/*
 * Names folders from the environment and from the executable's location without creating anything.
 * The bundle folders are derived from ExecutableFile, so an override set for testing moves
 * Resources, PlugIns and ApplicationName along with it.
 */
#include "platform/SpecialFolder.h"

#include <cstdlib>
#include <system_error>

namespace platform::SpecialFolder {
namespace {

Path& ExecutableOverride() {
    static Path path;
    return path;
}

// An XDG base-directory variable, or the fallback under the home folder.
Path XdgFolder(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    // An unset, empty or relative value falls back to the folder under Home():
    // XDG_CACHE_HOME=cache gives $HOME/.cache.
    if (value && *value) {
        Path path(value);
        if (path.is_absolute()) return path;
    }
    return Home() / fallbackBelowHome;
}

}  // namespace

Path Home() {
    const char* home = std::getenv("HOME");
    return (home && *home) ? Path(home) : Path("/");
}

#ifdef __APPLE__
Path ApplicationData() {
    return Home() / "Library" / "Application Support";
}
Path Caches() {
    return Home() / "Library" / "Caches";
}
Path UserApplicationSupport() {
    return Home() / "Library" / "Application Support";
}
#else
Path ApplicationData() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}
Path Caches() {
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}
Path UserApplicationSupport() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}
#endif

Path ExecutableFile() {
    if (!ExecutableOverride().empty()) return ExecutableOverride();
    std::error_code error;
    // /proc/self/exe is the Linux link to the running binary; when it cannot be read, the result
    // is an empty path.
    Path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? Path() : self;
}

Path Resources() {
    // Two levels up from the executable: /x/A.app/Contents/MacOS/A gives
    // /x/A.app/Contents/Resources.
    return ExecutableFile().parent_path().parent_path() / "Resources";
}

Path PlugIns() {
    return ExecutableFile().parent_path().parent_path() / "PlugIns";
}

std::string ApplicationName() {
    return ExecutableFile().filename().string();
}

void SetExecutableFileForTesting(const Path& executable) {
    ExecutableOverride() = executable;
}

}  // namespace platform::SpecialFolder

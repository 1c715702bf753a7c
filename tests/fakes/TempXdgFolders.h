#pragma once
// Points the XDG folders, the runtime folder among them (and the application's
// executable, which names the preferences), at a fresh temporary folder while it lives,
// and removes it after.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/SpecialFolder.h"

class TempXdgFolders {
  public:
    explicit TempXdgFolders(const std::string& appName = "Sorvane") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sorvane-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        Point("XDG_CONFIG_HOME", config = root / "config");
        Point("XDG_CACHE_HOME", cache = root / "cache");
        Point("XDG_DATA_HOME", data = root / "data");
        // As a session makes it: the user's alone.
        std::filesystem::create_directory(runtime = root / "runtime");
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        Point("XDG_RUNTIME_DIR", runtime);
        previousExecutable_ = platform::SpecialFolder::ExecutableFile();
        platform::SpecialFolder::SetExecutableFileForTesting(root / (appName + ".app") /
                                                             "Contents" / "MacOS" / appName);
    }
    ~TempXdgFolders() {
        // Back to the executable the test program was pointed at before.
        platform::SpecialFolder::SetExecutableFileForTesting(previousExecutable_);
        for (auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    TempXdgFolders(const TempXdgFolders&) = delete;
    TempXdgFolders& operator=(const TempXdgFolders&) = delete;

    std::filesystem::path root, config, cache, data, runtime;

  private:
    void Point(const char* name, const std::filesystem::path& path) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name, path.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    std::filesystem::path previousExecutable_;
};

// A Unix socket at path: it exists, yet opening it as a file fails, even for root.
inline bool MakeSocketFile(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) return false;
    text.copy(address.sun_path, text.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

#pragma once
// Whole-file reading and writing. Every write replaces its file atomically: the
// bytes go to a temporary file beside it, are flushed to disk and then renamed over
// the old file, so a crash or a full disk never leaves a truncated file in its place.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

using Path = std::filesystem::path;

// A failed file operation; what() names the file and the system's reason.
class IOException : public std::runtime_error {
public:
    IOException(const Path& path, const std::string& reason);
    const Path& path() const { return path_; }

private:
    Path path_;
};

// The whole file as bytes; nullopt when there is no such file. A file that exists
// but cannot be read raises IOException.
std::optional<std::string> ReadFile(const Path& path);

// Replaces path with bytes (creating it when missing). Raises IOException.
void WriteFileAtomically(const Path& path, std::string_view bytes);

// Creates the folder and any missing parents; false when it could not. Never raises.
bool CreateFolder(const Path& path);

// Deletes a file. False when there was no file; raises IOException when it could not.
bool DeleteFile(const Path& path);

}  // namespace platform

#pragma once
// Whole-file reading and writing. Only regular files are read: a FIFO or a device at
// one of the program's paths would block the read or never end. Every write replaces
// its file atomically: the bytes go to a temporary file beside it, are flushed to disk
// and then renamed over the old file, so a crash or a full disk never leaves a
// truncated file in its place.
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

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

// Who may read a file that a write creates: whoever the umask lets (0644 less the
// umask), or the user alone (0600 whatever the umask), for what holds the user's text.
// A file that is replaced keeps its own permission bits either way.
enum class NewFile { Readable, UsersAlone };

// The whole file as bytes; nullopt when there is no such file. Anything but a regular
// file at path (a FIFO, a device, a folder, or a link to one of them), and a file
// that cannot be read, raises IOException; nothing here waits for a writer.
std::optional<std::string> ReadFile(const Path& path);

// Replaces path with bytes (creating it when missing). A symbolic link stays a link:
// the file it names is replaced or created (unless the link names a FIFO, a device or
// a folder: then the link itself is replaced). A replaced file keeps its permission
// bits; a new one gets those access gives it, from the moment it exists. The folder is
// synced after the rename, so the new name survives a power failure. A failed write
// removes its temporary file. Raises IOException.
void WriteFileAtomically(const Path& path, std::string_view bytes,
                         NewFile access = NewFile::Readable);

// Writes bytes to a new file at path, whole or not at all, as WriteFileAtomically
// does, but never over anything already there (a link or a folder included): false,
// with nothing written, when the name is taken. Any other failure raises IOException.
bool WriteNewFileAtomically(const Path& path, std::string_view bytes,
                            NewFile access = NewFile::Readable);

// A temporary file of a write that was killed before it finished, younger than this,
// may still be another process's write in progress and is left alone. Writing these
// small files takes milliseconds.
inline constexpr std::chrono::seconds kStaleTemporaryAge{5 * 60};

// Removes the temporary files that killed writes of path left beside it (they hold a
// partial copy of its content) once they are older than age. Only regular files with
// the exact name a write gives its temporary file are removed: nothing else beside
// path, whatever it is called, is touched. Never raises.
void RemoveStaleTemporaries(const Path& path, std::chrono::seconds age = kStaleTemporaryAge);

// Creates the folder and any missing parents; false when it could not. Never raises.
bool CreateFolder(const Path& path);

// The same for a folder that is to be the user's alone: made with mode 0700 (its
// parents as usual), so that no other user ever opens it, not even while it is new. A
// folder of the user's that is there already (an earlier version made it 0755) is made
// 0700 too; a link in the folder's place is left as it is, and so is the folder it
// names. The files in it keep their modes. The error when it could not be made. Never
// raises.
std::error_code CreatePrivateFolder(const Path& path);

// Makes the folder open at folderFd the user's alone (0700) when it is the user's and
// others may enter it. False, errno set, when it is another user's or cannot be changed.
bool MakeUsersAlone(int folderFd);

// Deletes a file; for a symbolic link, the file it names, so that a later write puts
// the file back under the link. False when there was no file; raises IOException when
// it could not.
bool DeleteFile(const Path& path);

}  // namespace platform

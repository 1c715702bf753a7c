#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

namespace platform {

IOException::IOException(const Path& path, const std::string& reason)
    : std::runtime_error(path.string() + ": " + reason), path_(path) {}

namespace {

constexpr const char* kNotRegular = "not a regular file";

// Closes a descriptor when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failing close can be reported; errno tells why.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

[[noreturn]] void Fail(const Path& path, int error) {
    throw IOException(path, std::strerror(error));
}

std::string ReadAll(int fd, const Path& path, off_t sizeHint) {
    std::string bytes;
    if (sizeHint > 0) bytes.reserve(static_cast<size_t>(sizeHint));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(path, errno);
        }
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace

std::optional<std::string> ReadFile(const Path& path) {
    // The kind is checked before opening, so that no device is ever opened (opening
    // one can have effects of its own), and again on the open file, in case the path
    // changed in between. O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        Fail(path, errno);
    }
    if (!S_ISREG(info.st_mode)) throw IOException(path, kNotRegular);
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        Fail(path, errno);
    }
    if (::fstat(fd.get(), &info) != 0) Fail(path, errno);
    if (!S_ISREG(info.st_mode)) throw IOException(path, kNotRegular);
    return ReadAll(fd.get(), path, info.st_size);
}

namespace {

// A temporary file is named for its file, a mark of this program's and a fixed number of
// random hexadecimal digits: ".AutoSave.txt.sorvane-tmp-0123456789abcdef". Only names
// of exactly that shape are ever taken for a killed write's leftovers, so that the
// cleanup never meets a user's own file, such as ".notes.txt.tmp-backup" beside a
// linked file.
constexpr const char* kTemporaryMark = ".sorvane-tmp-";
constexpr size_t kTemporaryDigits = 16;

std::string TemporaryPrefix(const Path& file) {
    return "." + file.filename().string() + kTemporaryMark;
}

Path TemporarySibling(const Path& file) {
    std::random_device seed;
    // 64 random bits, all 16 digits written, leading zeros too.
    const uint64_t random = uint64_t{seed()} << 32 | seed();
    char digits[kTemporaryDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random));
    return file.parent_path() / (TemporaryPrefix(file) + digits);
}

bool IsTemporaryName(const std::string& name, const std::string& prefix) {
    const auto isHexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    return name.size() == prefix.size() + kTemporaryDigits &&
           name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       isHexDigit);
}

// The file a write or a delete of path acts on. A symbolic link is followed to the file
// it names, so that the link stays a link, also when that file is not there (a deleted
// one comes back in its place) as long as its folder is. A link to anything else (a
// FIFO, a device, a folder), into no folder or in a loop is replaced itself: nothing is
// ever written beside a device.
Path LinkedFile(const Path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    Path file = path;
    for (int hops = 0; fs::is_symlink(file, error); ++hops) {
        if (hops == 40) return path;
        const Path next = fs::read_symlink(file, error);
        if (error) return path;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    if (file == path) return path;
    const fs::file_status status = fs::status(file, error);
    if (fs::is_regular_file(status)) return file;
    if (fs::exists(status)) return path;
    return fs::is_directory(file.parent_path(), error) ? file : path;
}

void WriteAll(int fd, std::string_view bytes, const Path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(path, errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

// Makes a finished rename durable. A file system that cannot sync folders (EINVAL)
// has nothing to flush; a folder that cannot be opened for reading is left unsynced.
void SyncFolder(const Path& folder, const Path& path) {
    Descriptor fd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return;
    if (::fsync(fd.get()) != 0 && errno != EINVAL) Fail(path, errno);
}

// The permission bits a write gives a new file: 0600 exactly for one of the user's
// alone, nullopt for a readable one (0644 less the umask, as any new file).
std::optional<mode_t> NewFileBits(NewFile access) {
    if (access == NewFile::UsersAlone) return 0600;
    return std::nullopt;
}

// The permission bits a write gives target: an existing file's own, else a new file's.
std::optional<mode_t> BitsFor(const Path& target, NewFile access) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    return NewFileBits(access);
}

// Writes bytes to a temporary file beside target, flushed to disk, and puts it in
// target's place with put (which returns false, errno set, when it cannot). mode is
// the bits the file is to have, or nullopt for a readable new file (see BitsFor).
// False when put found the name taken (EEXIST); any other failure raises.
bool WriteInPlaceOf(const Path& target, const Path& path, std::string_view bytes,
                    std::optional<mode_t> mode, bool (*put)(const Path&, const Path&)) {
    const Path temporary = TemporarySibling(target);
    // Private from the moment it exists while it holds a partial copy, or for good;
    // the bits are set on the open file before the rename (the umask may have taken
    // the user's own write bit from the 0600 it was made with).
    Descriptor fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0644));
    if (fd.get() < 0) Fail(path, errno);
    try {
        WriteAll(fd.get(), bytes, path);
        if (mode && ::fchmod(fd.get(), *mode) != 0) Fail(path, errno);
        if (::fsync(fd.get()) != 0) Fail(path, errno);
        if (!fd.Close()) Fail(path, errno);
        if (!put(temporary, target)) {
            if (errno != EEXIST) Fail(path, errno);
            ::unlink(temporary.c_str());
            return false;
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    SyncFolder(target.parent_path(), path);
    return true;
}

bool RenameOver(const Path& temporary, const Path& target) {
    return ::rename(temporary.c_str(), target.c_str()) == 0;
}

// A hard link gives the finished file its name only when the name is free, on every
// file system that has links; the temporary name then goes.
bool LinkAsNew(const Path& temporary, const Path& target) {
    if (::link(temporary.c_str(), target.c_str()) != 0) return false;
    ::unlink(temporary.c_str());
    return true;
}

}  // namespace

void WriteFileAtomically(const Path& path, std::string_view bytes, NewFile access) {
    const Path target = LinkedFile(path);
    if (!WriteInPlaceOf(target, path, bytes, BitsFor(target, access), RenameOver))
        Fail(path, EEXIST);
}

bool WriteNewFileAtomically(const Path& path, std::string_view bytes, NewFile access) {
    return WriteInPlaceOf(path, path, bytes, NewFileBits(access), LinkAsNew);
}

void RemoveStaleTemporaries(const Path& path, std::chrono::seconds age) {
    const Path target = LinkedFile(path);
    const std::string prefix = TemporaryPrefix(target);
    const Path folder = target.parent_path().empty() ? Path(".") : target.parent_path();
    const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(age.count());
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryName(name, prefix)) continue;
        struct stat info {};
        // lstat: a link named like one of ours is not ours, and is not followed.
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (info.st_mtime > before) continue;
        ::unlink(it->path().c_str());
    }
}

bool CreateFolder(const Path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return !error && std::filesystem::is_directory(path, error);
}

std::error_code CreatePrivateFolder(const Path& path) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return error;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {errno, std::generic_category()};
    // Also when it was made just now: the umask may have taken bits from the 0700. Not
    // through a link: what a link names is the user's own business.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() >= 0) MakeUsersAlone(fd.get());
    return {};
}

bool MakeUsersAlone(int folderFd) {
    struct stat info {};
    if (::fstat(folderFd, &info) != 0) return false;
    if (info.st_uid != ::geteuid()) {
        errno = EPERM;
        return false;
    }
    return (info.st_mode & 07777) == 0700 || ::fchmod(folderFd, 0700) == 0;
}

bool DeleteFile(const Path& path) {
    std::error_code error;
    bool removed = std::filesystem::remove(LinkedFile(path), error);
    if (error) throw IOException(path, error.message());
    return removed;
}

}  // namespace platform

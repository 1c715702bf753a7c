#include "platform/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace platform {

IOException::IOException(const Path& path, const std::string& reason)
    : std::runtime_error(path.string() + ": " + reason), path_(path) {}

std::optional<std::string> ReadFile(const Path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IOException(path, std::strerror(errno));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw IOException(path, "read failed");
    return bytes.str();
}

namespace {

Path TemporarySibling(const Path& path) {
    std::random_device seed;
    std::ostringstream name;
    name << "." << path.filename().string() << ".tmp-" << std::hex << seed() << seed();
    return path.parent_path() / name.str();
}

void WriteAll(int fd, std::string_view bytes, const Path& path) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw IOException(path, std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

}  // namespace

void WriteFileAtomically(const Path& path, std::string_view bytes) {
    const Path temporary = TemporarySibling(path);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw IOException(path, std::strerror(errno));
    try {
        WriteAll(fd, bytes, path);
        if (::fsync(fd) != 0) throw IOException(path, std::strerror(errno));
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        throw IOException(path, std::strerror(saved));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        throw IOException(path, std::strerror(saved));
    }
}

bool CreateFolder(const Path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return !error && std::filesystem::is_directory(path, error);
}

bool DeleteFile(const Path& path) {
    std::error_code error;
    bool removed = std::filesystem::remove(path, error);
    if (error) throw IOException(path, error.message());
    return removed;
}

}  // namespace platform

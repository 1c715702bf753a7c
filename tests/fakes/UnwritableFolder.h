#pragma once
// Makes a folder refuse new entries while it lives: no file can be created, renamed
// or removed in it, even by root (the tests run as root, who passes every permission
// check). Its files can still be read and rewritten in place. Uses the file system's
// immutable flag; Usable() is false where the file system or the process cannot set it.
// Given a file, the same makes the file one that no one can open for writing.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

class UnwritableFolder {
  public:
    explicit UnwritableFolder(const std::filesystem::path& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
        int immutable = flags_ | FS_IMMUTABLE_FL;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &immutable) == 0;
    }
    ~UnwritableFolder() {
        if (set_) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0) ::close(fd_);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool Usable() const { return set_; }

  private:
    int fd_ = -1;
    int flags_ = 0;
    bool set_ = false;
};

using UnwritableFile = UnwritableFolder;

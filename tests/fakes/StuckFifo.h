#pragma once
// A FIFO with no writer at a path, for tests of code that must not wait on one. Should
// the code under test block in open or read, a writer comes after a while and ends the
// wait, so that the test fails on its checks instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

class StuckFifo {
  public:
    explicit StuckFifo(std::filesystem::path path,
                       std::chrono::milliseconds patience = std::chrono::seconds(5))
        : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        releaser_ = std::thread([this, patience] {
            const auto end = std::chrono::steady_clock::now() + patience;
            while (!done_ && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (done_) return;
            released_ = true;
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });
    }
    ~StuckFifo() {
        done_ = true;
        releaser_.join();
    }
    StuckFifo(const StuckFifo&) = delete;
    StuckFifo& operator=(const StuckFifo&) = delete;

    // Whether something waited on the FIFO until the writer had to come.
    bool Released() const { return released_; }

  private:
    std::filesystem::path path_;
    std::atomic<bool> done_{false};
    std::atomic<bool> released_{false};
    std::thread releaser_;
};

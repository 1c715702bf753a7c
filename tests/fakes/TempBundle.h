#pragma once
// A bundle-shaped folder of the test's own, with the user's data folder beside it:
// <tmp>/Sorvane.app/Contents/{MacOS,Resources} and <tmp>/data as XDG_DATA_HOME.
// The program is pointed at it while the object lives.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/SpecialFolder.h"

class TempBundle {
  public:
    TempBundle() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-XXXXXX").string();
        root = mkdtemp(pattern.data());
        std::filesystem::create_directories(root / "Sorvane.app/Contents/MacOS");
        std::filesystem::create_directories(resources());
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome_ = old;
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        previousExecutable_ = platform::SpecialFolder::ExecutableFile();
        platform::SpecialFolder::SetExecutableFileForTesting(root /
                                                             "Sorvane.app/Contents/MacOS/Sorvane");
    }
    ~TempBundle() {
        // Back to the bundle the test program was pointed at before, not the real one.
        platform::SpecialFolder::SetExecutableFileForTesting(previousExecutable_);
        if (oldDataHome_)
            setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempBundle(const TempBundle&) = delete;
    TempBundle& operator=(const TempBundle&) = delete;

    std::filesystem::path resources() const { return root / "Sorvane.app/Contents/Resources"; }
    std::filesystem::path dataHome() const { return root / "data"; }

    void writeResource(const std::string& name, const std::string& bytes) const {
        std::ofstream(resources() / name, std::ios::binary) << bytes;
    }

    std::filesystem::path root;

  private:
    std::optional<std::string> oldDataHome_;
    std::filesystem::path previousExecutable_;
};

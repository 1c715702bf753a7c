#include "settings/AutoSave.h"

#include <optional>
#include <system_error>

#include "platform/Files.h"
#include "platform/SpecialFolder.h"

namespace AutoSave {

std::filesystem::path MakeSaveFileFolderItem() {
    const std::filesystem::path folder = platform::SpecialFolder::Caches() / kFolderName;
    // The folder holds the user's text and the one-strip lock, which anyone who can
    // open the folder could hold: it is made the user's alone from the start, and so is
    // one that an earlier version left open to others.
    std::error_code error = platform::CreatePrivateFolder(folder);
    if (error) throw platform::IOException(folder, error.message());
    if (!std::filesystem::is_directory(folder, error)) {
        throw platform::IOException(folder, "not a folder");
    }
    return folder / kFileName;
}

void Save(const std::string& text) {
    const std::filesystem::path file = MakeSaveFileFolderItem();
    if (text.empty()) {
        try {
            platform::DeleteFile(file);
        } catch (const platform::IOException&) {
            // An empty text has nothing to lose.
        }
        return;
    }
    platform::WriteFileAtomically(file, text, platform::NewFile::UsersAlone);
}

void RemoveStaleCopies() {
    try {
        platform::RemoveStaleTemporaries(MakeSaveFileFolderItem());
    } catch (const platform::IOException&) {
        // No folder, so nothing was left in it; the next save reports the folder.
    }
}

namespace {

// Copies that share one second's name before a free one is given up on.
constexpr int kNamesPerSecond = 100;

std::string LastCopyName(std::time_t at, int number) {
    std::tm local{};
    localtime_r(&at, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
    std::string name = std::string("Sorvane unsaved text ") + stamp;
    if (number > 1) name += " (" + std::to_string(number) + ")";
    return name + ".txt";
}

// The new file in folder, or nullopt when every name is taken; raises for anything else.
std::optional<std::filesystem::path> WriteLastCopyIn(const std::filesystem::path& folder,
                                                     const std::string& text, std::time_t at) {
    if (!platform::CreateFolder(folder)) throw platform::IOException(folder, "no such folder");
    for (int number = 1; number <= kNamesPerSecond; ++number) {
        const std::filesystem::path file = folder / LastCopyName(at, number);
        if (platform::WriteNewFileAtomically(file, text, platform::NewFile::UsersAlone))
            return file;
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path SaveLastCopy(const std::string& text,
                                   const std::vector<std::filesystem::path>& folders,
                                   std::time_t at) {
    std::optional<platform::IOException> last;
    for (const std::filesystem::path& folder : folders) {
        try {
            if (auto file = WriteLastCopyIn(folder, text, at)) return *file;
            last.emplace(folder, "every name is taken");
        } catch (const platform::IOException& error) {
            last = error;
        }
    }
    throw last.value_or(platform::IOException({}, "no folder to write to"));
}

std::string Read() {
    const std::filesystem::path file = MakeSaveFileFolderItem();
    return platform::ReadFile(file).value_or("");
}

}  // namespace AutoSave

#include "settings/AutoSave.h"

#include <system_error>

#include "platform/Files.h"
#include "platform/SpecialFolder.h"

namespace AutoSave {

std::filesystem::path MakeSaveFileFolderItem() {
    const std::filesystem::path folder = platform::SpecialFolder::Caches() / kFolderName;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) throw platform::IOException(folder, error.message());
        if (!std::filesystem::is_directory(folder, error)) {
            throw platform::IOException(folder, "not a folder");
        }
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
    platform::WriteFileAtomically(file, text);
}

void RemoveStaleCopies() {
    try {
        platform::RemoveStaleTemporaries(MakeSaveFileFolderItem());
    } catch (const platform::IOException&) {
        // No folder, so nothing was left in it; the next save reports the folder.
    }
}

std::string Read() {
    const std::filesystem::path file = MakeSaveFileFolderItem();
    return platform::ReadFile(file).value_or("");
}

}  // namespace AutoSave

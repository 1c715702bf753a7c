#pragma once
// The editor's text kept between runs in <Caches>/com.velmora.sorvane/AutoSave.txt,
// as UTF-8 with nothing added. The file is the only state.
#include <filesystem>
#include <string>

namespace AutoSave {

inline constexpr const char* kFolderName = "com.velmora.sorvane";
inline constexpr const char* kFileName = "AutoSave.txt";

// The autosave file, whether or not it exists. Creates its folder when missing;
// raises platform::IOException naming the folder when that fails.
std::filesystem::path MakeSaveFileFolderItem();

// Replaces the file with text (atomically, so the previous text survives a failed
// write), or deletes it when text is empty; a failed delete is ignored. A folder or
// file that cannot be written raises platform::IOException, whose message names the
// file and the reason: the caller must tell the user that the text was not kept.
void Save(const std::string& text);

// Removes the partial copies of the text that writes killed midway left beside the
// file (older ones only: see platform::RemoveStaleTemporaries). Never raises.
void RemoveStaleCopies();

// The whole text of the file; "" when there is none. Raises platform::IOException
// when the file exists but cannot be read or is not a regular file.
std::string Read();

}  // namespace AutoSave

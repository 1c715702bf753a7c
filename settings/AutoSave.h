#pragma once
// The editor's text kept between runs in <Caches>/com.velmora.sorvane/AutoSave.txt,
// as UTF-8 with nothing added. The file is the only state.
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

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

// The last copy of a text that the program must end without having kept in the file:
// a new file named for what it is ("Sorvane unsaved text 2026-12-16 23.10.05.txt",
// with " (2)" and up added while the name is taken) in the first of folders where one
// can be written, written whole or not at all and never over another file. at is the
// time the name gives. Returns the file; raises platform::IOException for the last
// folder tried when no folder takes one. Relies on no static that exit() destroys.
std::filesystem::path SaveLastCopy(const std::string& text,
                                   const std::vector<std::filesystem::path>& folders,
                                   std::time_t at);

// The whole text of the file; "" when there is none. Raises platform::IOException
// when the file exists but cannot be read or is not a regular file.
std::string Read();

}  // namespace AutoSave

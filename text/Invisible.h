#pragma once
// The invisible-character table, its files, and the substitute-glyph layout built
// from it.
//
// The table comes from the bundle: from "InvisiblesMapping.xml" in the Resources
// folder when there is one, otherwise from the default mapping text
// "DefaultInvisibleCharMapping.txt", one entry per line as four TAB-separated fields
// (use, codepoint, sub, note). Each time the default text is used, the table is also
// written as an XML mapping file into the user's Application Support folder under
// "Velmora/<application name>/"; nothing reads that copy back.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SubstituteGlyphLayout.h"

namespace Invisible {

// use ("1" for an active entry), codepoint (hex, no prefix), sub (hex code point of
// the substitute glyph), note. Stored exactly as read.
using MappingEntry = std::array<std::string, 4>;
// Keyed by the entry's position in its source (line number, or child index in the
// XML root); keys may have gaps.
using MappingTable = std::map<int64_t, MappingEntry>;

// Absent until a load replaces it.
extern std::optional<MappingTable> mappingDic;
// The characters of every active entry seen while making layouts, each once.
extern std::vector<std::string> useInvisibleChar;

// When a load from the default text writes the per-user mapping file: before it
// returns, or later, by the caller (saveMappingFile). The window needs the table to
// open, not its copy on disk, and writes that once it is on screen. Until the write,
// the table still holds the entries without a codepoint or sub that the write drops;
// they give no substitution in a layout made meanwhile.
enum class MappingFileWrite { Now, Later };

// Loads the table from the bundle mapping file, else from the default text. A bundle
// file that is not well-formed XML shows "XML error: " and the parser's message.
// True when the per-user file is due and was left for later.
bool makeMappingDictionary(MappingFileWrite write = MappingFileWrite::Now);
// "InvisiblesMapping.xml" in the bundle's Resources folder, only when it exists.
std::optional<std::filesystem::path> getInvisiblesMappingFile();
// Builds the table from the default text and writes the per-user mapping file (or,
// with Later, leaves the write to the caller). True when a write was left for later.
bool makeDefaultMappingDictionary(MappingFileWrite write = MappingFileWrite::Now);
// The default mapping text, read on the first call only; "" when there is none.
const std::string& DefaultInvisibleCharMapping();
// Writes the per-user mapping file, replacing any earlier one.
void saveMappingFile();
// Where the per-user mapping file goes; creates the folders on the way.
std::optional<std::filesystem::path> makeXMLFileFolderItem();
// The per-user file's text: "" for an empty table. Removes entries with an empty
// codepoint or sub from the table.
std::string makeMappingXML();
// text without its first declaration of the reserved "xml" prefix.
std::string removeXMLPrefixDeclaration(std::string text);

// A new layout: the six reset code points mapped to a SPACE, then every active entry
// of the table in key order.
std::shared_ptr<platform::SubstituteGlyphLayout> makeNewNSLayoutManager();
// Maps TAB, LF, CR, SPACE, NO-BREAK SPACE and IDEOGRAPHIC SPACE to a SPACE.
void removeInvisiblesMappingDefault(platform::SubstituteGlyphLayout& layout);
// The one-character UTF-8 string of a code point given as 1 to 5 hex digits; "" for a
// longer text, one that is not hex, or a surrogate.
std::string CodepointToCharacter(const std::string& hex);
// Removes later repetitions of each value, in place; returns list.
std::vector<std::string>& removeDuplicateMapping(std::vector<std::string>& list);
// Activates "<name>.otf" from the bundle's Resources folder for this process only;
// does nothing when there is no such file.
void FontActivateLocal(const std::string& name);

// Forgets the table, the collected characters and the cached default text.
void ResetForTesting();

}  // namespace Invisible

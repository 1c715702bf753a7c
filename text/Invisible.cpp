#include "text/Invisible.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/SpecialFolder.h"
#include "platform/Utf8.h"

namespace Invisible {

std::optional<MappingTable> mappingDic;
std::vector<std::string> useInvisibleChar;

namespace {

constexpr const char* kMappingFileName = "InvisiblesMapping.xml";
constexpr const char* kDefaultTextName = "DefaultInvisibleCharMapping.txt";
constexpr std::string_view kXmlPrefixDeclaration =
    " xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"";
constexpr const char* kFieldNames[4] = {"use", "codepoint", "sub", "note"};

// Copies the document whole, indented.
constexpr std::string_view kIdentityStylesheet =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:transform version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" indent="yes"/>
  <xsl:template match="/">
    <xsl:copy-of select="/"/>
  </xsl:template>
</xsl:transform>
)";

struct DefaultTextCache {
    std::string permaText;
    bool loaded = false;
};

DefaultTextCache& Cache() {
    static DefaultTextCache cache;
    return cache;
}

const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Whitespace-only text between the elements of the structure (root, sets, fields) is
// indentation, not a node. The parser drops most of it; not the text that is an
// element's only content, as in an empty root written over two lines.
bool IsIndentation(xmlNodePtr node) {
    if (node->type != XML_TEXT_NODE || !node->content) return false;
    for (const xmlChar* c = node->content; *c; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
    }
    return true;
}

xmlNodePtr SkipIndentation(xmlNodePtr node) {
    while (node && IsIndentation(node)) node = node->next;
    return node;
}

// The text of node's first child, or nullopt when node has no child.
std::optional<std::string> FieldValue(xmlNodePtr node) {
    if (!node || !node->children) return std::nullopt;
    xmlChar* content = xmlNodeGetContent(node->children);
    std::string value = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return value;
}

std::optional<MappingEntry> ReadSet(xmlNodePtr set) {
    MappingEntry entry;
    xmlNodePtr field = SkipIndentation(set->children);
    for (auto& value : entry) {
        auto text = FieldValue(field);
        if (!text) return std::nullopt;
        value = std::move(*text);
        field = SkipIndentation(field->next);
    }
    return entry;
}

std::string ParserMessage(xmlParserCtxtPtr context) {
    const xmlError* error = context ? xmlCtxtGetLastError(context) : nullptr;
    std::string message = (error && error->message) ? error->message : "the file could not be read";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

std::optional<char32_t> DecodeHex(const std::string& hex) {
    if (hex.empty() || hex.size() > 5) return std::nullopt;
    char32_t value = 0;
    for (char c : hex) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<char32_t>(digit);
    }
    if (value >= 0xD800 && value <= 0xDFFF) return std::nullopt;
    return value;
}

// The code point of a string made by EncodeUtf8.
char32_t FirstCodePoint(const std::string& text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return lead;
    if (lead < 0xE0) return ((lead & 0x1F) << 6) | (byte(1) & 0x3F);
    if (lead < 0xF0) return ((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    return ((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
           (byte(3) & 0x3F);
}

// The serialised result of the identity stylesheet, or nullopt on any failure.
std::optional<std::string> TransformIndented(xmlDocPtr document) {
    xmlDocPtr sheetDocument =
        xmlReadMemory(kIdentityStylesheet.data(), static_cast<int>(kIdentityStylesheet.size()),
                      "identity.xsl", nullptr, XML_PARSE_NONET);
    if (!sheetDocument) return std::nullopt;
    // The stylesheet owns its document from here on.
    xsltStylesheetPtr sheet = xsltParseStylesheetDoc(sheetDocument);
    if (!sheet) {
        xmlFreeDoc(sheetDocument);
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (xmlDocPtr result = xsltApplyStylesheet(sheet, document, nullptr)) {
        xmlChar* bytes = nullptr;
        int length = 0;
        if (xsltSaveResultToString(&bytes, &length, result, sheet) == 0) {
            text = bytes ? std::string(reinterpret_cast<const char*>(bytes),
                                       static_cast<size_t>(length))
                         : std::string();
        }
        xmlFree(bytes);
        xmlFreeDoc(result);
    }
    xsltFreeStylesheet(sheet);
    return text;
}

// True when path is a readable file whose bytes are exactly bytes. A file that cannot
// be read is not taken for a match: the write goes ahead and replaces it.
bool HoldsBytes(const std::filesystem::path& path, const std::string& bytes) {
    try {
        const auto current = platform::ReadFile(path);
        return current && *current == bytes;
    } catch (const platform::IOException&) {
        return false;
    }
}

}  // namespace

bool makeMappingDictionary(MappingFileWrite write) {
    const auto file = getInvisiblesMappingFile();
    if (!file) return makeDefaultMappingDictionary(write);
    // Read through the file layer, which reads regular files only: a FIFO or a device
    // in the file's place is reported like any file that cannot be read.
    std::string bytes;
    try {
        bytes = platform::ReadFile(*file).value_or("");
    } catch (const platform::IOException& error) {
        platform::MsgBox(std::string("XML error: ") + error.what());
        return false;
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    xmlDocPtr document =
        context
            ? xmlCtxtReadMemory(
                  context, bytes.data(), static_cast<int>(bytes.size()), file->c_str(), nullptr,
                  XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)
            : nullptr;
    if (!document) {
        platform::MsgBox("XML error: " + ParserMessage(context));
        xmlFreeParserCtxt(context);
        return false;
    }
    xmlFreeParserCtxt(context);

    xmlNodePtr root = xmlDocGetRootElement(document);
    xmlNodePtr first = root ? SkipIndentation(root->children) : nullptr;
    if (first) {
        mappingDic.emplace();
        int64_t key = 0;
        for (xmlNodePtr set = first; set; set = SkipIndentation(set->next), ++key) {
            if (auto entry = ReadSet(set)) (*mappingDic)[key] = std::move(*entry);
        }
    }
    xmlFreeDoc(document);
    return false;
}

std::optional<std::filesystem::path> getInvisiblesMappingFile() {
    const auto file = platform::SpecialFolder::Resources() / kMappingFileName;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    return file;
}

bool makeDefaultMappingDictionary(MappingFileWrite write) {
    const std::string& text = DefaultInvisibleCharMapping();
    if (text.empty()) return false;
    mappingDic.emplace();
    int64_t key = 0;
    for (std::string_view line : Split(text, '\n')) {
        const auto fields = Split(line, '\t');
        if (fields.size() == 4) {
            (*mappingDic)[key] = {std::string(fields[0]), std::string(fields[1]),
                                  std::string(fields[2]), std::string(fields[3])};
        }
        ++key;
    }
    if (write == MappingFileWrite::Later) return true;
    saveMappingFile();
    return false;
}

const std::string& DefaultInvisibleCharMapping() {
    DefaultTextCache& cache = Cache();
    if (!cache.loaded) {
        cache.loaded = true;
        try {
            const auto text =
                platform::ReadFile(platform::SpecialFolder::Resources() / kDefaultTextName);
            if (text) cache.permaText = *text;
        } catch (const platform::IOException&) {
            // A file that does not open counts as no file.
        }
    }
    return cache.permaText;
}

void saveMappingFile() {
    const auto file = makeXMLFileFolderItem();
    if (!file) return;
    const std::string text = removeXMLPrefixDeclaration(makeMappingXML());
    platform::RemoveStaleTemporaries(*file);
    try {
        // Written at every start: a file that already holds these bytes is left alone
        // rather than flushed to disk again.
        if (!HoldsBytes(*file, text)) platform::WriteFileAtomically(*file, text);
    } catch (const platform::IOException& error) {
        // Nothing reads this copy, and the table in memory is complete: the editor
        // opens as usual, and the reason goes to the log.
        std::fprintf(stderr, "Sorvane: could not write the mapping file: %s\n", error.what());
    }
}

std::optional<std::filesystem::path> makeXMLFileFolderItem() {
    const std::string name = platform::SpecialFolder::ApplicationName();
    if (name.empty()) return std::nullopt;
    const auto folder = platform::SpecialFolder::UserApplicationSupport() / "Velmora" / name;
    // A folder that cannot be made shows up as a failed write.
    platform::CreateFolder(folder);
    return folder / kMappingFileName;
}

std::string makeMappingXML() {
    if (!mappingDic || mappingDic->empty()) return {};
    xmlDocPtr document = xmlNewDoc(X("1.0"));
    if (!document) return {};
    xmlNodePtr root = xmlNewDocNode(document, nullptr, X("InvisiblesMapping"), nullptr);
    xmlDocSetRootElement(document, root);
    bool built = root != nullptr;
    for (auto it = mappingDic->begin(); it != mappingDic->end();) {
        const MappingEntry& entry = it->second;
        if (entry[1].empty() || entry[2].empty()) {
            it = mappingDic->erase(it);
            continue;
        }
        xmlNodePtr set = built ? xmlNewChild(root, nullptr, X("set"), nullptr) : nullptr;
        built = set != nullptr;
        for (size_t i = 0; built && i < entry.size(); ++i) {
            // A text node of its own, so that the field's text is taken as it is and
            // never read as markup or entity references.
            xmlNodePtr field = xmlNewChild(set, nullptr, X(kFieldNames[i]), nullptr);
            xmlNodePtr text =
                xmlNewDocTextLen(document, X(entry[i].c_str()), static_cast<int>(entry[i].size()));
            built = field && text && xmlAddChild(field, text);
        }
        ++it;
    }
    std::optional<std::string> text = built ? TransformIndented(document) : std::nullopt;
    xmlFreeDoc(document);
    return text.value_or(std::string());
}

std::string removeXMLPrefixDeclaration(std::string text) {
    const size_t at = text.find(kXmlPrefixDeclaration);
    if (at != std::string::npos) text.erase(at, kXmlPrefixDeclaration.size());
    return text;
}

std::shared_ptr<platform::SubstituteGlyphLayout> makeNewNSLayoutManager() {
    auto layout = std::make_shared<platform::SubstituteGlyphLayout>();
    layout->setUsesFontLeading(false);
    removeInvisiblesMappingDefault(*layout);
    if (!mappingDic || mappingDic->empty()) return layout;
    for (const auto& [key, entry] : *mappingDic) {
        if (entry[0] != "1") continue;
        const std::string ch = CodepointToCharacter(entry[1]);
        const std::string glyph = CodepointToCharacter(entry[2]);
        useInvisibleChar.push_back(ch);
        if (!ch.empty() && !glyph.empty())
            layout->setInvisibleCharMapping(FirstCodePoint(ch), glyph);
    }
    removeDuplicateMapping(useInvisibleChar);
    return layout;
}

void removeInvisiblesMappingDefault(platform::SubstituteGlyphLayout& layout) {
    for (char32_t cp : {U'\t', U'\n', U'\r', U' ', U'\u00A0', U'\u3000'})
        layout.setInvisibleCharMapping(cp, " ");
}

std::string CodepointToCharacter(const std::string& hex) {
    const auto cp = DecodeHex(hex);
    return cp ? platform::EncodeUtf8(*cp) : std::string();
}

std::vector<std::string>& removeDuplicateMapping(std::vector<std::string>& list) {
    if (list.size() < 2) return list;
    // Keeps each value's first occurrence in order, in one pass, so that a long table
    // cannot make this quadratic.
    std::unordered_set<std::string> seen;
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!seen.insert(list[i]).second) continue;
        if (kept != i) list[kept] = std::move(list[i]);
        ++kept;
    }
    list.resize(kept);
    return list;
}

void FontActivateLocal(const std::string& name) {
    const auto file = platform::SpecialFolder::Resources() / (name + ".otf");
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return;
    platform::FontActivate(file, true);
}

void ResetForTesting() {
    mappingDic.reset();
    useInvisibleChar.clear();
    Cache() = DefaultTextCache();
}

}  // namespace Invisible

/*
 * Tests how Invisible::makeMappingDictionary builds its shared mapping table from the bundle's
 * resources and writes the per-user XML file. If the resources hold an InvisiblesMapping.xml, that
 * file is read by element position and no per-user file is written. Otherwise the tab-separated
 * DefaultInvisibleCharMapping.txt is parsed line by line, and the table is written as XML to the
 * user file, either at once or, with MappingFileWrite::Later, when saveMappingFile is called.
 * Errors in the bundle XML show one message box, recorded by MsgBoxRecorder, and keep the previous
 * table. ParseUserMapping checks the written file with libxml2 against its exact form.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Files.h"
#include "tests/fakes/MsgBoxRecorder.h"
#include "tests/fakes/StuckFifo.h"
#include "tests/fakes/TempBundle.h"
#include "text/Invisible.h"

namespace {

using Invisible::MappingEntry;
using Invisible::MappingTable;
namespace fs = std::filesystem;

// The bundle's Resources folder of this build: the test runs from build/tests/unit.
fs::path BuiltResources() {
    // From build/tests/unit/<binary>, three parent_path steps reach build, under which the built
    // bundle lies.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() /
           "Sorvane.app/Contents/Resources";
}

// The declaration of the reserved xml prefix, with a leading space and double quotes: exactly the
// 49 bytes that removeXMLPrefixDeclaration strips, once.
const std::string kDeclaration = " xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"";

// The per-user file as elements: the root's name and each set's four fields. Any
// deviation from the written form (names, order, extra nodes, attributes) fails.
struct UserMapping {
    std::string rootName;
    std::vector<MappingEntry> sets;
};

// libxml2 gives null for an absent name or content, and that becomes an empty string.
std::string Text(const xmlChar* text) {
    return text ? reinterpret_cast<const char*>(text) : "";
}

UserMapping ParseUserMapping(const std::string& bytes) {
    UserMapping parsed;
    // NOBLANKS drops whitespace-only text between elements, so indentation does not count as
    // children. NOERROR and NOWARNING keep libxml2 quiet, because failures are reported through
    // the checks here.
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "user.xml", nullptr,
                                  XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr) << "not well-formed:\n" << bytes;
    // On a parse failure the result stays empty: no root name and no sets.
    if (!doc) return parsed;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    parsed.rootName = Text(root->name);
    // The root may carry no attributes and no namespace declaration, so an xml prefix declaration
    // left in the file fails here.
    EXPECT_EQ(root->properties, nullptr);
    EXPECT_EQ(root->nsDef, nullptr);
    const char* names[4] = {"use", "codepoint", "sub", "note"};
    for (xmlNodePtr set = root->children; set; set = set->next) {
        EXPECT_EQ(set->type, XML_ELEMENT_NODE);
        EXPECT_EQ(Text(set->name), "set");
        EXPECT_EQ(set->properties, nullptr);
        MappingEntry entry;
        size_t count = 0;
        // Fields are taken by position and must be named use, codepoint, sub and note, in that
        // order. A fifth child stops the loop after one failure.
        for (xmlNodePtr field = set->children; field; field = field->next, ++count) {
            if (count >= 4) {
                ADD_FAILURE() << "a set with more than four children";
                break;
            }
            EXPECT_EQ(field->type, XML_ELEMENT_NODE);
            EXPECT_EQ(Text(field->name), names[count]);
            // xmlNodeGetContent returns a newly allocated copy of the element's text, which is
            // freed right after it is copied.
            xmlChar* content = xmlNodeGetContent(field);
            entry[count] = Text(content);
            xmlFree(content);
        }
        EXPECT_EQ(count, 4u);
        // A set with wrong or missing fields is still kept, so the comparison of sets shows it as
        // well.
        parsed.sets.push_back(entry);
    }
    xmlFreeDoc(doc);
    return parsed;
}

class InvisibleFiles : public ::testing::Test {
  protected:
    void SetUp() override { Invisible::ResetForTesting(); }
    void TearDown() override { Invisible::ResetForTesting(); }

    // Lies under the bundle's data home, so each test's TempBundle gives it a fresh place.
    fs::path userFile() const {
        return bundle.dataHome() / "Velmora" / "Sorvane" / "InvisiblesMapping.xml";
    }
    std::optional<std::string> userFileBytes() const { return platform::ReadFile(userFile()); }

    // Holds one test's resources and data home; each test writes the resource files it needs.
    TempBundle bundle;
    MsgBoxRecorder boxes;
};

// ---- the default mapping text ----------------------------------------------------

struct DefaultTextCase {
    const char* name;
    std::string text;
    MappingTable table;  // the table after the load
};

TEST_F(InvisibleFiles, DefaultTextBecomesTableAndUserFile) {
    const std::vector<DefaultTextCase> cases = {
        {"trailing LF leaves an empty last line",
         "1\t9\tE000\ttab\n0\t20\tE003\tspace\n",
         {{0, {"1", "9", "E000", "tab"}}, {1, {"0", "20", "E003", "space"}}}},
        {"empty line and two-TAB line keep their line numbers",
         "1\t9\tE000\ta\n\n1\t20\tE003\n1\tA\tE001\tlf",
         {{0, {"1", "9", "E000", "a"}}, {3, {"1", "A", "E001", "lf"}}}},
        {"nothing after the third TAB is an empty note; a fourth TAB is no entry",
         "1\t9\tE000\t\n1\t20\tE003\tnote\textra",
         {{0, {"1", "9", "E000", ""}}}},
        {"CR LF line ends leave the CR in the note",
         "1\t9\tE000\ttab\r\n1\t3000\tE005\tbox\r\n",
         {{0, {"1", "9", "E000", "tab\r"}}, {1, {"1", "3000", "E005", "box\r"}}}},
        {"empty codepoint or sub is dropped, the rest keep their keys",
         "1\t\tE000\tx\n1\t9\t\ty\n1\t20\tE003\tz",
         {{2, {"1", "20", "E003", "z"}}}},
        {"no entry has both a codepoint and a sub: an empty root", "1\t\tE000\ta\n1\t9\t\tb", {}},
        {"fields are kept exactly, markup characters and all",
         " 1\t 9 \te000\t<&> \"quoted\" 全角スペース",
         {{0, {" 1", " 9 ", "e000", "<&> \"quoted\" 全角スペース"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Invisible::ResetForTesting();
        bundle.writeResource("DefaultInvisibleCharMapping.txt", c.text);
        // Returns false here, where the file is written during the call; the Later form below
        // returns true while a write is still pending.
        EXPECT_FALSE(Invisible::makeMappingDictionary());

        ASSERT_TRUE(Invisible::mappingDic.has_value());
        EXPECT_EQ(*Invisible::mappingDic, c.table);

        const auto bytes = userFileBytes();
        ASSERT_TRUE(bytes.has_value());

        // Leaving the write for later gives a layout with the same substitutions at
        // once, and the same file and table once written.
        const auto substitutions = Invisible::makeNewNSLayoutManager()->invisibleCharMappings();
        Invisible::ResetForTesting();
        fs::remove(userFile());
        EXPECT_TRUE(Invisible::makeMappingDictionary(Invisible::MappingFileWrite::Later));
        EXPECT_FALSE(fs::exists(userFile()));
        EXPECT_EQ(Invisible::makeNewNSLayoutManager()->invisibleCharMappings(), substitutions);
        // Writes the pending file and must leave the table as the load built it.
        Invisible::saveMappingFile();
        EXPECT_EQ(userFileBytes(), bytes);
        EXPECT_EQ(Invisible::mappingDic, std::optional(c.table));

        EXPECT_EQ(bytes->rfind("<?xml", 0), 0u) << "no byte-order mark, declaration first";
        const UserMapping written = ParseUserMapping(*bytes);
        EXPECT_EQ(written.rootName, "InvisiblesMapping");
        std::vector<MappingEntry> expected;
        // The file stores the sets in key order without their keys, so only the order of the
        // entries is compared.
        for (const auto& [key, entry] : c.table) expected.push_back(entry);
        EXPECT_EQ(written.sets, expected);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(InvisibleFiles, CarriageReturnSurvivesInTheWrittenNote) {
    bundle.writeResource("DefaultInvisibleCharMapping.txt", "1\t9\tE000\ttab\r\n");
    Invisible::makeMappingDictionary();
    const auto bytes = userFileBytes();
    ASSERT_TRUE(bytes);
    // A raw CR would be turned into a LF by any XML reader; it must be a reference.
    EXPECT_NE(bytes->find("tab&#13;"), std::string::npos) << *bytes;
}

TEST_F(InvisibleFiles, SingleLineFeedGivesEmptyTableAndEmptyFile) {
    // A lone LF gives two empty lines. The table is present but empty, and the user file is
    // written with zero bytes.
    bundle.writeResource("DefaultInvisibleCharMapping.txt", "\n");
    Invisible::makeMappingDictionary();
    ASSERT_TRUE(Invisible::mappingDic.has_value());
    EXPECT_TRUE(Invisible::mappingDic->empty());
    EXPECT_EQ(userFileBytes(), std::optional<std::string>(""));
}

TEST_F(InvisibleFiles, EntriesWithoutCodepointAndSubGiveEmptyRoot) {
    // The table is as empty as after a lone LF, yet here the file is a document: the root with no
    // set.
    bundle.writeResource("DefaultInvisibleCharMapping.txt", "1\t\tE000\ta\n1\t9\t\tb");
    Invisible::makeMappingDictionary();
    ASSERT_TRUE(Invisible::mappingDic.has_value());
    EXPECT_TRUE(Invisible::mappingDic->empty());
    const auto bytes = userFileBytes();
    ASSERT_TRUE(bytes);
    ASSERT_FALSE(bytes->empty());
    const UserMapping written = ParseUserMapping(*bytes);
    EXPECT_EQ(written.rootName, "InvisiblesMapping");
    EXPECT_TRUE(written.sets.empty());
}

TEST_F(InvisibleFiles, MissingOrEmptyDefaultTextLeavesNoTableAndNoFile) {
    for (bool emptyFile : {false, true}) {
        SCOPED_TRACE(emptyFile ? "empty file" : "no file");
        Invisible::ResetForTesting();
        // The resource is removed on each pass, so the no-file pass really starts without one.
        fs::remove(bundle.resources() / "DefaultInvisibleCharMapping.txt");
        if (emptyFile) bundle.writeResource("DefaultInvisibleCharMapping.txt", "");
        // No file is due, so none is left for later either.
        EXPECT_FALSE(Invisible::makeMappingDictionary(Invisible::MappingFileWrite::Later));
        EXPECT_FALSE(Invisible::mappingDic.has_value());
        EXPECT_FALSE(fs::exists(userFile()));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(InvisibleFiles, DefaultTextIsReadOnce) {
    // The first call caches the default text while there is no file, so it caches an empty string.
    // Writing the file afterwards changes nothing until ResetForTesting clears the cache. The next
    // read is then cached again, which is why changed is never seen.
    Invisible::makeMappingDictionary();  // no file yet
    bundle.writeResource("DefaultInvisibleCharMapping.txt", "1\t9\tE000\ttab");
    EXPECT_EQ(Invisible::DefaultInvisibleCharMapping(), "");

    Invisible::ResetForTesting();
    EXPECT_EQ(Invisible::DefaultInvisibleCharMapping(), "1\t9\tE000\ttab");
    bundle.writeResource("DefaultInvisibleCharMapping.txt", "changed");
    EXPECT_EQ(Invisible::DefaultInvisibleCharMapping(), "1\t9\tE000\ttab");
}

TEST_F(InvisibleFiles, EmptyTextKeepsThePreviousTable) {
    // An empty default text neither replaces nor clears a table that is already in place.
    Invisible::mappingDic = MappingTable{{7, {"1", "9", "E000", "kept"}}};
    bundle.writeResource("DefaultInvisibleCharMapping.txt", "");
    Invisible::makeMappingDictionary();
    ASSERT_TRUE(Invisible::mappingDic);
    EXPECT_EQ(Invisible::mappingDic->at(7)[3], "kept");
}

TEST_F(InvisibleFiles, UserFileIsReplacedWhole) {
    fs::create_directories(userFile().parent_path());
    // A 10000-byte file of x comes first; the shorter written file must keep none of its tail.
    std::ofstream(userFile()) << std::string(10000, 'x');
    bundle.writeResource("DefaultInvisibleCharMapping.txt", "1\t9\tE000\ttab");
    Invisible::makeMappingDictionary();
    const auto bytes = userFileBytes();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find("xxx"), std::string::npos);
    EXPECT_EQ(ParseUserMapping(*bytes).sets.size(), 1u);
}

TEST_F(InvisibleFiles, UserFileIsRewrittenOnlyWhenItsBytesDiffer) {
    bundle.writeResource("DefaultInvisibleCharMapping.txt", "1\t9\tE000\ttab");
    Invisible::makeMappingDictionary();
    const auto expected = userFileBytes();
    ASSERT_TRUE(expected && !expected->empty());
    std::string lastByteChanged = *expected;
    // Sets the last byte to x, or to y when it is already x, so the bytes always differ.
    lastByteChanged.back() = lastByteChanged.back() == 'x' ? 'y' : 'x';

    struct Case {
        const char* name;
        std::string bytes;
        bool leftInPlace;
    };
    // Only identical bytes leave the file alone. One byte more, one byte less, one byte changed or
    // an empty file all get rewritten to the expected bytes.
    const std::vector<Case> cases = {
        {"the same bytes", *expected, true},
        {"one byte more", *expected + "\n", false},
        {"one byte less", expected->substr(0, expected->size() - 1), false},
        {"the last byte changed", lastByteChanged, false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written in place, so the file keeps its inode; a rewrite puts a new file there.
        std::ofstream(userFile(), std::ios::binary | std::ios::trunc) << c.bytes;
        struct stat before {};
        ASSERT_EQ(stat(userFile().c_str(), &before), 0);
        Invisible::makeMappingDictionary();
        EXPECT_EQ(userFileBytes(), expected);
        struct stat after {};
        ASSERT_EQ(stat(userFile().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.leftInPlace);
    }
}

TEST_F(InvisibleFiles, UnwritableUserFileStillLeavesTheTable) {
    // A folder at the file's path makes the write fail. The load must not throw, must still build
    // the table, and must leave the folder in place.
    fs::create_directories(userFile());  // a folder where the file should go
    bundle.writeResource("DefaultInvisibleCharMapping.txt", "1\t9\tE000\ttab");
    EXPECT_NO_THROW(Invisible::makeMappingDictionary());
    ASSERT_TRUE(Invisible::mappingDic);
    EXPECT_EQ(Invisible::mappingDic->size(), 1u);
    EXPECT_TRUE(fs::is_directory(userFile()));
}

TEST_F(InvisibleFiles, OnlyTheFirstPrefixDeclarationIsRemoved) {
    // A note holding the declaration twice: the written file keeps the second.
    bundle.writeResource("DefaultInvisibleCharMapping.txt",
                         "1\t9\tE000\ta" + kDeclaration + " b" + kDeclaration);
    Invisible::makeMappingDictionary();
    const auto bytes = userFileBytes();
    ASSERT_TRUE(bytes);
    // Removal works on the serialised text, not on the tree, so the first match is the note's
    // first copy: a, b and the second copy remain.
    EXPECT_EQ(ParseUserMapping(*bytes).sets.at(0)[3], "a b" + kDeclaration);
}

TEST(InvisibleText, RemoveXMLPrefixDeclaration) {
    ASSERT_EQ(kDeclaration.size(), 49u);
    // Only the double-quoted form is matched, and only its first occurrence. The single-quoted
    // form and empty input come back unchanged.
    const struct {
        std::string in, out;
    } cases[] = {
        {"<a/>", "<a/>"},
        {"<a" + kDeclaration + "/>", "<a/>"},
        {"<a" + kDeclaration + "><b" + kDeclaration + "/></a>", "<a><b" + kDeclaration + "/></a>"},
        {"<a xmlns:xml='http://www.w3.org/XML/1998/namespace'/>",
         "<a xmlns:xml='http://www.w3.org/XML/1998/namespace'/>"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Invisible::removeXMLPrefixDeclaration(c.in), c.out) << c.in;
}

TEST_F(InvisibleFiles, EmptyTableGivesNoDocument) {
    // Whether absent or present but empty, the table gives an empty string, not a document with an
    // empty root.
    Invisible::mappingDic.reset();
    EXPECT_EQ(Invisible::makeMappingXML(), "");
    Invisible::mappingDic.emplace();
    EXPECT_EQ(Invisible::makeMappingXML(), "");
}

TEST_F(InvisibleFiles, BuiltXMLIsIndented) {
    Invisible::mappingDic = MappingTable{{0, {"1", "9", "E000", "tab"}}};
    const std::string xml = Invisible::makeMappingXML();
    // Two spaces per level and one element per line.
    EXPECT_NE(xml.find("\n  <set>\n    <use>1</use>\n"), std::string::npos) << xml;
}

// ---- the bundle mapping file --------------------------------------------------------

struct BundleCase {
    const char* name;
    std::string xml;
    // nullopt where the load must leave the table absent.
    std::optional<MappingTable> table;
};

TEST_F(InvisibleFiles, BundleMappingFileIsReadByPosition) {
    // Every child of the root counts as a set, and its first four children, whatever their names,
    // count as use, codepoint, sub and note. Keys count sets by position, skipped ones included. A
    // set with fewer than four children or with any empty field, the note included, gives no
    // entry; in the default text an empty note is kept. Whitespace between elements does not
    // count, but text inside a field keeps its spaces.
    const std::vector<BundleCase> cases = {
        {"indented, as the writer writes it",
         "<?xml version=\"1.0\"?>\n<InvisiblesMapping>\n  <set>\n    <use>1</use>\n"
         "    <codepoint>9</codepoint>\n    <sub>E000</sub>\n    <note>tab</note>\n  </set>\n"
         "  <set><use>0</use><codepoint>20</codepoint><sub>E003</sub><note>sp</note></set>\n"
         "</InvisiblesMapping>\n",
         MappingTable{{0, {"1", "9", "E000", "tab"}}, {1, {"0", "20", "E003", "sp"}}}},
        {"an empty element gives no entry; the next keeps its position",
         "<m><set><use>1</use><codepoint>9</codepoint><sub>E000</sub><note/></set>"
         "<set><use>1</use><codepoint>A</codepoint><sub>E001</sub><note>lf</note></set></m>",
         MappingTable{{1, {"1", "A", "E001", "lf"}}}},
        {"other names are read the same; a fifth child is ignored",
         "<r><x><a>1</a><b>3000</b><c>E005</c><d>box</d><e>ignored</e></x></r>",
         MappingTable{{0, {"1", "3000", "E005", "box"}}}},
        {"fewer than four children give nothing",
         "<r><set><use>1</use><codepoint>9</codepoint><sub>E000</sub></set>"
         "<set><use>1</use><codepoint>D</codepoint><sub>E002</sub><note>cr</note></set></r>",
         MappingTable{{1, {"1", "D", "E002", "cr"}}}},
        {"every set incomplete: present and empty", "<r><set/><set><use>1</use></set></r>",
         MappingTable{}},
        {"an empty root leaves the table absent", "<InvisiblesMapping/>", std::nullopt},
        {"text inside a field element is kept with its spaces",
         "<r><s><u>1</u><c>20</c><g>E003</g><n> </n></s></r>",
         MappingTable{{0, {"1", "20", "E003", " "}}}},
    };
    // The default text is present yet never used: with a bundle file in place, its FEFF entry
    // appears in no expected table.
    bundle.writeResource("DefaultInvisibleCharMapping.txt", "1\tFEFF\tE00A\tdefault");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Invisible::ResetForTesting();
        bundle.writeResource("InvisiblesMapping.xml", c.xml);
        // Nothing to write, now or later.
        EXPECT_FALSE(Invisible::makeMappingDictionary(Invisible::MappingFileWrite::Later));
        EXPECT_EQ(Invisible::mappingDic, c.table);
        EXPECT_FALSE(fs::exists(userFile())) << "a bundle file means no per-user file";
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(InvisibleFiles, EmptyBundleRootKeepsThePreviousTable) {
    Invisible::mappingDic = MappingTable{{3, {"1", "9", "E000", "old"}}};
    // A root holding only whitespace counts as empty, so the earlier table stays.
    bundle.writeResource("InvisiblesMapping.xml", "<InvisiblesMapping>\n  \n</InvisiblesMapping>");
    Invisible::makeMappingDictionary();
    EXPECT_EQ(Invisible::mappingDic, (MappingTable{{3, {"1", "9", "E000", "old"}}}));
}

TEST_F(InvisibleFiles, MalformedBundleFileShowsOneXMLError) {
    // An unclosed element, an empty file, plain text and an undefined entity all fail the parse.
    // Unlike an empty default text, an empty bundle file is an error.
    const std::string malformed[] = {
        "<InvisiblesMapping><set><use>1</use></InvisiblesMapping>",
        "",
        "not xml at all",
        "<r><set><use>1</use><codepoint>9</codepoint><sub>E000</sub><note>&undefined;</note></"
        "set></r>",
    };
    for (const auto& xml : malformed) {
        SCOPED_TRACE(xml);
        Invisible::ResetForTesting();
        boxes.shown.clear();
        bundle.writeResource("InvisiblesMapping.xml", xml);
        Invisible::makeMappingDictionary();
        // Exactly one message box per failure, starting with the XML error prefix and followed by
        // some detail.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].rfind("XML error: ", 0), 0u) << boxes.shown[0];
        EXPECT_GT(boxes.shown[0].size(), std::string("XML error: ").size());
        EXPECT_FALSE(Invisible::mappingDic.has_value());
        EXPECT_FALSE(fs::exists(userFile()));
    }
}

TEST_F(InvisibleFiles, MalformedBundleFileKeepsThePreviousTable) {
    Invisible::mappingDic = MappingTable{{0, {"1", "9", "E000", "old"}}};
    // Even a broken file leaves a table loaded earlier in place.
    bundle.writeResource("InvisiblesMapping.xml", "<broken>");
    Invisible::makeMappingDictionary();
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(Invisible::mappingDic, (MappingTable{{0, {"1", "9", "E000", "old"}}}));
}

TEST_F(InvisibleFiles, AFifoInTheBundleFilesPlaceIsAFileThatCannotBeRead) {
    const fs::path mapping = bundle.resources() / "InvisiblesMapping.xml";
    // Opening a FIFO for reading blocks until a writer appears, so the load returning with the
    // fifo not released shows it did not wait.
    StuckFifo fifo(mapping);
    Invisible::mappingDic = MappingTable{{0, {"1", "9", "E000", "old"}}};
    Invisible::makeMappingDictionary();
    EXPECT_FALSE(fifo.Released()) << "the load waited for a writer";
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].rfind("XML error: ", 0), 0u) << boxes.shown[0];
    // The message names the file's path.
    EXPECT_NE(boxes.shown[0].find(mapping.string()), std::string::npos) << boxes.shown[0];
    EXPECT_EQ(Invisible::mappingDic, (MappingTable{{0, {"1", "9", "E000", "old"}}}));
}

// ---- the shipped table ---------------------------------------------------------------

TEST(InvisibleShippedTable, CoversTheCharactersATypesetterMustSee) {
    const fs::path shipped = BuiltResources() / "DefaultInvisibleCharMapping.txt";
    ASSERT_TRUE(fs::exists(shipped)) << shipped << ": build the resources first";
    TempBundle bundle;
    Invisible::ResetForTesting();
    // The table built with the program, copied into a fresh bundle so the load reads nothing else.
    fs::copy_file(shipped, bundle.resources() / "DefaultInvisibleCharMapping.txt");
    Invisible::makeMappingDictionary();
    ASSERT_TRUE(Invisible::mappingDic);
    const auto layout = Invisible::makeNewNSLayoutManager();
    // Each listed code point must have a substitution.
    for (char32_t cp : {0x09, 0x0A, 0x0D, 0x20, 0xA0, 0x3000, 0x200B, 0x200C, 0x200D, 0x2060,
                        0xFEFF, 0x2002, 0x2003, 0x2009, 0x200A, 0x202F, 0xAD}) {
        const auto sub = layout->invisibleCharMapping(cp);
        ASSERT_TRUE(sub) << std::hex << static_cast<uint32_t>(cp);
        // One character of the Private Use Area, U+E000 to U+F8FF: three UTF-8 bytes.
        ASSERT_EQ(sub->size(), 3u);
        const auto b = [&](int i) { return static_cast<unsigned char>((*sub)[i]); };
        // Decodes the three-byte UTF-8 form: four bits from the lead byte and six from each of the
        // next two. For example, U+E000 is encoded as EE 80 80, which gives 0xE000.
        const uint32_t sub_cp = ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
        EXPECT_TRUE(sub_cp >= 0xE000 && sub_cp <= 0xF8FF) << std::hex << sub_cp;
    }
    // Every shipped entry carries a note, the inactive ones included.
    for (const auto& [key, entry] : *Invisible::mappingDic) EXPECT_FALSE(entry[3].empty()) << key;
    // Resets at the end because this test has no fixture to do it.
    Invisible::ResetForTesting();
}

}  // namespace

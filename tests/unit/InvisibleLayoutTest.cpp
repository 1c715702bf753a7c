/*
 * Tests how the Invisible namespace turns its mapping table into a layout manager's substitutions
 * and into the characters collected in useInvisibleChar, how hex code points become UTF-8, how
 * duplicates are removed, and how fonts are looked up and activated. The table is shared namespace
 * state: the fixture resets it before and after each test, and tests assign mappingDic directly
 * before calling makeNewNSLayoutManager. The font tests install a FakeFonts through
 * FontProviderScope, which restores the previous provider when it ends. The last test uses the
 * real fontconfig provider with the font file from the build.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/Fonts.h"
#include "tests/fakes/MsgBoxRecorder.h"
#include "tests/fakes/TempBundle.h"
#include "text/Invisible.h"
#include "text/NSFont.h"

namespace {

using Invisible::MappingTable;
namespace fs = std::filesystem;
using Mappings = std::map<char32_t, std::string>;

// Every layout starts from these six characters, each mapped to a space; active table entries then
// override them or add others.
const Mappings kResets = {{U'\t', " "}, {U'\n', " "},     {U'\r', " "},
                          {U' ', " "},  {U'\u00A0', " "}, {U'\u3000', " "}};

class InvisibleLayout : public ::testing::Test {
  protected:
    void SetUp() override { Invisible::ResetForTesting(); }
    void TearDown() override { Invisible::ResetForTesting(); }
};

TEST_F(InvisibleLayout, WithoutTableOnlyTheResets) {
    for (bool present : {false, true}) {
        // An absent table and an empty one behave alike: the layout gets only the resets and does
        // not use font leading.
        Invisible::mappingDic =
            present ? std::optional<MappingTable>(MappingTable{}) : std::nullopt;
        // A list that holds a repeat, to show that a layout made without entries does not touch
        // useInvisibleChar.
        Invisible::useInvisibleChar = {"x", "x"};
        const auto layout = Invisible::makeNewNSLayoutManager();
        EXPECT_EQ(layout->invisibleCharMappings(), kResets);
        EXPECT_FALSE(layout->usesFontLeading());
        EXPECT_EQ(Invisible::useInvisibleChar, (std::vector<std::string>{"x", "x"}))
            << "left alone, not even deduplicated";
    }
}

TEST_F(InvisibleLayout, ActiveEntriesInKeyOrderOverGaps) {
    // Keys 0, 2 and 3 leave a gap at 1. Only entries whose use field is 1 count, so key 2 is
    // skipped. Codepoint 9 gives tab mapped to U+E000, and codepoint 3000 gives U+3000 mapped to
    // U+E001, collected in key order.
    Invisible::mappingDic = MappingTable{
        {0, {"1", "9", "E000", "tab"}},
        {2, {"0", "A", "E001", "inactive"}},
        {3, {"1", "3000", "E001", "box"}},
    };
    const auto layout = Invisible::makeNewNSLayoutManager();
    Mappings expected = kResets;
    expected[U'\t'] = "\uE000";
    expected[U'\u3000'] = "\uE001";
    EXPECT_EQ(layout->invisibleCharMappings(), expected);
    EXPECT_EQ(Invisible::useInvisibleChar, (std::vector<std::string>{"\t", "\u3000"}));
}

TEST_F(InvisibleLayout, LaterEntryForTheSameCharacterWins) {
    // Both keys map the space. Key 9 is applied after key 4, so U+E003 wins, and the space is
    // collected only once.
    Invisible::mappingDic =
        MappingTable{{4, {"1", "20", "E002", ""}}, {9, {"1", "20", "E003", ""}}};
    const auto layout = Invisible::makeNewNSLayoutManager();
    EXPECT_EQ(layout->invisibleCharMapping(U' '), std::optional<std::string>("\uE003"));
    EXPECT_EQ(Invisible::useInvisibleChar, (std::vector<std::string>{" "}));
}

TEST_F(InvisibleLayout, CodepointLengthDecidesTheMapping) {
    // Five hex digits are accepted and six never are. As a codepoint, 10FFFF gives no mapping; as
    // a sub, it leaves U+2003 unmapped. The codepoint of every active entry is still collected, so
    // the six-digit codepoint adds an empty string.
    Invisible::mappingDic = MappingTable{
        {0, {"1", "1F600", "E000", "five digits"}},
        {1, {"1", "10FFFF", "E001", "six digits"}},
        {2, {"1", "2003", "10FFFF", "six-digit sub"}},
    };
    const auto layout = Invisible::makeNewNSLayoutManager();
    EXPECT_EQ(layout->invisibleCharMapping(U'\U0001F600'), std::optional<std::string>("\uE000"));
    EXPECT_FALSE(layout->invisibleCharMapping(U'\U0010FFFF'));
    EXPECT_FALSE(layout->invisibleCharMapping(U'\u2003'));
    EXPECT_EQ(Invisible::useInvisibleChar, (std::vector<std::string>{"\U0001F600", "", "\u2003"}));
}

TEST_F(InvisibleLayout, CollectedCharactersGrowWithoutRepeats) {
    // The first call collects tab and space, and the second collects space and LF.
    // useInvisibleChar grows across calls and appends only what it lacks, so it ends as tab,
    // space, LF.
    Invisible::mappingDic = MappingTable{{0, {"1", "9", "E000", ""}}, {1, {"1", "20", "E003", ""}}};
    Invisible::makeNewNSLayoutManager();
    Invisible::mappingDic = MappingTable{{0, {"1", "20", "E003", ""}}, {1, {"1", "A", "E001", ""}}};
    Invisible::makeNewNSLayoutManager();
    EXPECT_EQ(Invisible::useInvisibleChar, (std::vector<std::string>{"\t", " ", "\n"}));
}

TEST(InvisibleCodepoint, ToCharacter) {
    // Hex digits are read in either case, at most five of them even with leading zeros (00020
    // passes, 000020 does not). Empty, non-hex, padded and surrogate input gives an empty string.
    // The last six pairs sit on either side of the UTF-8 length steps at 7F/80, 7FF/800 and
    // FFFF/10000.
    const struct {
        std::string hex, utf8;
    } cases[] = {
        {"9", "\t"},
        {"20", " "},
        {"3000", "\u3000"},
        {"e000", "\uE000"},
        {"E000", "\uE000"},
        {"00020", " "},
        {"1F600", "\U0001F600"},
        {"FFFFF", "\U000FFFFF"},
        {"000020", ""},
        {"10FFFF", ""},
        {"", ""},
        {"G", ""},
        {"2O", ""},
        {" 20", ""},
        {"D800", ""},
        {"DFFF", ""},
        {"7F", "\x7F"},
        {"80", "\u0080"},
        {"7FF", "\u07FF"},
        {"800", "\u0800"},
        {"FFFF", "\uFFFF"},
        {"10000", "\U00010000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Invisible::CodepointToCharacter(c.hex), c.utf8) << c.hex;
}

TEST(InvisibleDuplicates, LaterRepetitionsGoInPlace) {
    // The first copy of each string is kept, in order, and empty strings count too: a, b, a, c, b
    // becomes a, b, c.
    const struct {
        std::vector<std::string> in, out;
    } cases[] = {
        {{"a", "b", "a", "c", "b"}, {"a", "b", "c"}},
        {{}, {}},
        {{"a"}, {"a"}},
        {{"", "x", "", "x", ""}, {"", "x"}},
        {{"a", "a", "a"}, {"a"}},
        {{"c", "b", "a"}, {"c", "b", "a"}},
    };
    // Each case is copied, so the in-place removal works on a mutable vector whose address can be
    // compared.
    for (auto c : cases) {
        auto& result = Invisible::removeDuplicateMapping(c.in);
        EXPECT_EQ(&result, &c.in) << "the same list object";
        EXPECT_EQ(result, c.out);
    }
}

// ---- fonts -----------------------------------------------------------------------------

// Knows a fixed set of PostScript names and records activations.
class FakeFonts : public platform::FontProvider {
  public:
    explicit FakeFonts(std::vector<std::string> names) : names_(std::move(names)) {}
    // Records each call and returns 0.
    int activate(const fs::path& file, bool onlyLocal) override {
        activations.push_back({file, onlyLocal});
        return 0;
    }
    // Only exact, case-sensitive matches of the given names are found. Each match gets the name
    // plus " family" as its family and the size passed in.
    std::optional<platform::FontDescriptor> fontWithName(const std::string& name,
                                                         double size) override {
        asked.push_back(name);
        if (std::find(names_.begin(), names_.end(), name) == names_.end()) return std::nullopt;
        return platform::FontDescriptor{name, name + " family", "Regular", {}, size, false};
    }
    // An empty PostScript name with systemFont set, which is how the lookup tests recognise the
    // last fallback.
    platform::FontDescriptor systemFontOfSize(double size) override {
        return {"", "System", "Regular", {}, size, true};
    }
    // The file and onlyLocal flag of each activate call, in call order.
    std::vector<std::pair<fs::path, bool>> activations;
    // Every name fontWithName was asked for, whether found or not.
    std::vector<std::string> asked;

  private:
    std::vector<std::string> names_;
};

// Installs a provider for its own lifetime. SetFontProvider returns the provider it replaces, and
// the destructor puts that one back, so a failing test cannot leave the fake installed.
class FontProviderScope {
  public:
    explicit FontProviderScope(std::shared_ptr<platform::FontProvider> p)
        : previous_(platform::SetFontProvider(std::move(p))) {}
    ~FontProviderScope() { platform::SetFontProvider(previous_); }

  private:
    std::shared_ptr<platform::FontProvider> previous_;
};

TEST(NSFontLookup, FallsBackInOrder) {
    // getNSFont tries the requested name, then a fixed second name, then the system font, and
    // keeps the size in every case. The last case shows the match is case-sensitive: the
    // lower-case name is not found, so the system font is used.
    const struct {
        std::vector<std::string> installed;
        std::string expectedName;  // "" for the system font
    } cases[] = {
        {{"Wispglyph2-R", "HiraKakuProN-W3"}, "Wispglyph2-R"},
        {{"HiraKakuProN-W3"}, "HiraKakuProN-W3"},
        {{}, ""},
        {{"wispglyph2-r"}, ""},
    };
    for (const auto& c : cases) {
        auto fonts = std::make_shared<FakeFonts>(c.installed);
        // Scoped inside the loop, so each case gets its own fake and the previous provider returns
        // before the next case.
        FontProviderScope scope(fonts);
        const auto font = NSFont::getNSFont("Wispglyph2-R", 23.5);
        EXPECT_EQ(font.postScriptName, c.expectedName);
        EXPECT_EQ(font.systemFont, c.expectedName.empty());
        EXPECT_EQ(font.pointSize, 23.5);
    }
}

TEST(InvisibleFontActivation, ActivatesTheBundleFileForThisProcessOnly) {
    // With no file named after the font in the bundle's resources, nothing is activated. Once the
    // .otf is there, it is activated exactly once with onlyLocal true. Neither call shows a
    // message box.
    TempBundle bundle;
    MsgBoxRecorder boxes;
    auto fonts = std::make_shared<FakeFonts>(std::vector<std::string>{});
    FontProviderScope scope(fonts);

    Invisible::FontActivateLocal("Wispglyph2-R");
    EXPECT_TRUE(fonts->activations.empty());

    bundle.writeResource("Wispglyph2-R.otf", "font bytes");
    Invisible::FontActivateLocal("Wispglyph2-R");
    ASSERT_EQ(fonts->activations.size(), 1u);
    EXPECT_EQ(fonts->activations[0].first, bundle.resources() / "Wispglyph2-R.otf");
    EXPECT_TRUE(fonts->activations[0].second);
    EXPECT_TRUE(boxes.shown.empty());
}

// Fontconfig keeps the fonts a process activates for as long as the process lives, the
// file gone or not: they are forgotten again when the test ends, so that whatever runs
// after it in the same process (this test again, say) meets fontconfig as it started.
class ActivatedFontsForgotten {
  public:
    ActivatedFontsForgotten() = default;
    // A null config makes fontconfig clear the application fonts of its current configuration.
    ~ActivatedFontsForgotten() { FcConfigAppFontClear(nullptr); }
    // Not copyable, so the clear runs once per object.
    ActivatedFontsForgotten(const ActivatedFontsForgotten&) = delete;
    ActivatedFontsForgotten& operator=(const ActivatedFontsForgotten&) = delete;
};

// The built glyph font through fontconfig: unknown until activated, then found by its
// PostScript name with the glyphs of the shipped table.
TEST(InvisibleFontActivation, BuiltGlyphFontIsFoundByPostScriptName) {
    // Three parent_path steps climb from the test binary in build/tests/unit up to build, where
    // the built bundle lies.
    const fs::path built =
        fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() /
        "Sorvane.app/Contents/Resources/Wispglyph2-R.otf";
    ASSERT_TRUE(fs::exists(built)) << built << ": build the resources first";
    TempBundle bundle;
    // Declared after bundle, so it is destroyed first and clears the fonts while the copied file
    // still exists.
    const ActivatedFontsForgotten forgotten;
    fs::copy_file(built, bundle.resources() / "Wispglyph2-R.otf");

    // Before activation the real provider must not find the name; if it does, the message points
    // at a system-wide install.
    EXPECT_FALSE(platform::FontWithName("Wispglyph2-R", 12)) << "installed system-wide?";
    Invisible::FontActivateLocal("Wispglyph2-R");
    const auto font = NSFont::getNSFont("Wispglyph2-R", 12);
    EXPECT_EQ(font.postScriptName, "Wispglyph2-R");
    EXPECT_EQ(font.family, "Wispglyph2");
    EXPECT_EQ(font.file, bundle.resources() / "Wispglyph2-R.otf");
    EXPECT_FALSE(font.systemFont);
    EXPECT_EQ(font.pointSize, 12);

    // An unknown name may end at either fallback, depending on what the machine has installed;
    // only the size and a non-empty family are fixed.
    const auto fallback = NSFont::getNSFont("NoSuchFont-Anywhere", 9);
    EXPECT_TRUE(fallback.postScriptName == "HiraKakuProN-W3" || fallback.systemFont);
    EXPECT_EQ(fallback.pointSize, 9);
    EXPECT_FALSE(fallback.family.empty());
}

}  // namespace

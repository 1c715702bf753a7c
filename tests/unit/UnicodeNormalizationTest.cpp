/*
 * Checks UnicodeNormalization against ICU and PCRE2 as references. The protected character class
 * is pinned twice: once as exact text, and once by matching every Unicode scalar value against a
 * set computed from ICU's NFC data. NFC_Safety is compared with plain NFC on text without
 * protected characters, and with two independent models on random input from fixed seeds, so a
 * failing round repeats. These are a masking model and ICU's filtered normaliser. The remaining
 * tests cover Form, NFC, GetUUID and the two regex matchers, including which errors show a message
 * box.
 */
#include "text/UnicodeNormalization.h"

// PCRE2 needs the code unit width defined before its header is included; 8 selects the UTF-8
// functions used below.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <map>
#include <random>
#include <regex>
#include <set>
#include <vector>

#include "tests/fakes/MsgBoxRecorder.h"
#include "tests/unit/Utf8.h"

namespace UN = UnicodeNormalization;

namespace {

// Reference NFC through ICU's UTF-8 interface; a failing status is recorded as a test failure, and
// whatever was written is still returned.
std::string IcuNFC(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    nfc->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                       nullptr, status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return out;
}

// Excludes surrogates and values above U+10FFFF, which have no well-formed UTF-8 encoding.
bool IsScalar(char32_t c) {
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

// What the class is meant to hold, from the normaliser's own data: every code point that
// NFC changes when it stands alone, plus the rest of both CJK compatibility blocks.
std::set<char32_t> ExpectedProtected() {
    std::set<char32_t> out;
    // Normalises each of the roughly 1.1 million scalar values alone, which is slow; Protected()
    // computes this only once.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (!IsScalar(c)) continue;
        const std::string alone = U8(std::u32string(1, c));
        if (IcuNFC(alone) != alone) out.insert(c);
    }
    // Both compatibility blocks are added whole, including code points that NFC leaves alone.
    for (char32_t c = 0xF900; c <= 0xFAFF; ++c) out.insert(c);
    for (char32_t c = 0x2F800; c <= 0x2FA1F; ++c) out.insert(c);
    return out;
}

// A function-local static, built on first use and shared by every test after that.
const std::set<char32_t>& Protected() {
    static const std::set<char32_t> set = ExpectedProtected();
    return set;
}

TEST(ProtectedCharacterClass, IsTheFixedTextOf698Bytes) {
    // Written out here item by item, apart from the header's copy: every byte counts.
    constexpr std::string_view kExpected =
        R"([\x{0340}\x{0341}\x{0343}\x{0344}\x{0374}\x{037E}\x{0387}\x{0958}-\x{095F}\x{09DC})"
        R"(\x{09DD}\x{09DF}\x{0A33}\x{0A36}\x{0A59}-\x{0A5B}\x{0A5E}\x{0B5C}\x{0B5D}\x{0F43})"
        R"(\x{0F4D}\x{0F52}\x{0F57}\x{0F5C}\x{0F69}\x{0F73}\x{0F75}\x{0F76}\x{0F78}\x{0F81})"
        R"(\x{0F93}\x{0F9D}\x{0FA2}\x{0FA7}\x{0FAC}\x{0FB9}\x{1F71}\x{1F73}\x{1F75}\x{1F77})"
        R"(\x{1F79}\x{1F7B}\x{1F7D}\x{1FBB}\x{1FBE}\x{1FC9}\x{1FCB}\x{1FD3}\x{1FDB}\x{1FE3})"
        R"(\x{1FEB}\x{1FEE}\x{1FEF}\x{1FF9}\x{1FFB}\x{1FFD}\x{2000}\x{2001}\x{2126}\x{212A})"
        R"(\x{212B}\x{2329}-\x{232A}\x{2ADC}\x{F900}-\x{FAFF}\x{FB1D}\x{FB1F}\x{FB2A}-\x{FB36})"
        R"(\x{FB38}-\x{FB3C}\x{FB3E}\x{FB40}\x{FB41}\x{FB43}\x{FB44}\x{FB46}-\x{FB4E})"
        R"(\x{1D15E}-\x{1D164}\x{1D1BB}-\x{1D1C0}\x{2F800}-\x{2FA1F}])";
    // The length check catches an accidental edit of the literal before the comparison reports a
    // long diff.
    EXPECT_EQ(kExpected.size(), 698u);
    EXPECT_EQ(UN::ProtectedCharacterClass, kExpected);
}

TEST(ProtectedCharacterClass, MatchesExactlyTheCharactersNfcAltersAndTheCompatibilityBlocks) {
    // If this count differs, the reference set is at fault rather than the class, so the test
    // stops before blaming the class.
    ASSERT_EQ(Protected().size(), 1174u);

    int error = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2_UTF reads \x{...} as code points. PCRE2_ANCHORED requires a match at offset 0, so on a
    // one-character subject a match means the class contains that character.
    pcre2_code* code = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(UN::ProtectedCharacterClass.data()),
        UN::ProtectedCharacterClass.size(), PCRE2_UTF | PCRE2_ANCHORED, &error, &offset, nullptr);
    ASSERT_NE(code, nullptr) << "compile error " << error << " at " << offset;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    std::vector<char32_t> wrong;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (!IsScalar(c)) continue;
        const std::string s = U8(std::u32string(1, c));
        // pcre2_match returns a negative value for no match and for errors alike, so only a
        // non-negative value counts as a match.
        const bool matched = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0,
                                         0, data, nullptr) >= 0;
        if (matched != (Protected().count(c) == 1)) wrong.push_back(c);
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " code points disagree, first U+" << std::hex
                               << (wrong.empty() ? 0u : static_cast<unsigned>(wrong[0]));
}

// Starting at 1 skips NUL. The ASSERT_NE shows that the input really holds characters NFC changes;
// otherwise an equal result would prove nothing. The plain == avoids printing megabytes on
// failure.
TEST(NFC_Safety, KeepsEveryProtectedCharacterOfAllUnicode) {
    // Every scalar value, each after an ideographic full stop (which composes with
    // nothing). Every code point that NFC alters alone is protected, so nothing changes;
    // a protected character that slipped through would be normalised.
    std::u32string input;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (!IsScalar(c)) continue;
        input += U'\u3002';
        input += c;
    }
    const std::string text = U8(input);
    ASSERT_NE(IcuNFC(text), text);
    EXPECT_TRUE(UN::NFC_Safety(text) == text);
}

struct SafetyCase {
    const char* name;
    std::string input, expected;
};

// The rows show that marks after a protected character are neither composed with it nor with the
// letter before it, yet are still put in canonical order (U+0323 before U+0301). Text elsewhere
// composes as usual: U+1100 and U+1161 give U+AC00 when adjacent, but not across U+F900.
TEST(NFC_Safety, Table) {
    const std::vector<SafetyCase> cases = {
        {"empty", "", ""},
        {"word only", "abc 123_x\tY\n", "abc 123_x\tY\n"},
        {"voiced mark composes", U8(U"\u304B\u3099\u3002"), U8(U"\u304C\u3002")},
        {"compatibility ideograph kept, rest composed", U8(U"\uF91D\u304B\u3099\u3002"),
         U8(U"\uF91D\u304C\u3002")},
        {"protected combining mark", U8(U"e\u0341!"), U8(U"e\u0341!")},
        {"same character twice", U8(U"\u2126 \u2126!"), U8(U"\u2126 \u2126!")},
        {"two distinct", U8(U"\u212B\uFA0E."), U8(U"\u212B\uFA0E.")},
        {"mark after protected stays after it", U8(U"\u212B\u0301"), U8(U"\u212B\u0301")},
        {"mark after protected is not composed with the letter before", U8(U"A\u212B\u0301"),
         U8(U"A\u212B\u0301")},
        {"mark after a hex-digit-like end", U8(U"E\u2126\u0301x\u0307"),
         U8(U"E\u2126\u0301\u1E8B")},
        {"marks after protected keep canonical order", U8(U"\U0002F800\u0301\u0323"),
         U8(U"\U0002F800\u0323\u0301")},
        {"voiced mark after compatibility ideograph", U8(U"\uFA10\u3099\u304B\u3099"),
         U8(U"\uFA10\u3099\u304C")},
        {"both blocks, assigned and not", U8(U"\uF900\uFA0E\uFAFF\U0002F800\U0002FA1D\U0002FA1F"),
         U8(U"\uF900\uFA0E\uFAFF\U0002F800\U0002FA1D\U0002FA1F")},
        {"several of the same among text", U8(U"\uF900\u304B\u3099\uF900e\u0301\uF900"),
         U8(U"\uF900\u304C\uF900\u00E9\uF900")},
        {"no composition across a protected character", U8(U"\u1100\uF900\u1161"),
         U8(U"\u1100\uF900\u1161")},
        {"hangul jamo compose elsewhere", U8(U"\u1100\u1161\uF900"), U8(U"\uAC00\uF900")},
        {"decomposing protected characters", U8(U"\u0958\u1F71\u2000\u2329\U0001D15E"),
         U8(U"\u0958\u1F71\u2000\u2329\U0001D15E")},
        {"kelvin sign kept, letter k normalised as usual", U8(U"\u212Ak\u0301"),
         U8(U"\u212A\u1E31")},
        {"nul byte kept", std::string("a\0e", 3) + U8(U"\u0301"),
         std::string("a\0", 2) + U8(U"\u00E9")},
        {"line ends kept", U8(U"\u304B\u3099\r\uF91D\r"), U8(U"\u304C\r\uF91D\r")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UN::NFC_Safety(c.input), c.expected) << c.name;
    }
}

// Without protected characters, the result must equal ICU's plain NFC byte for byte.
TEST(NFC_Safety, EqualsPlainNfcOnTextWithoutProtectedCharacters) {
    const std::vector<std::string> texts = {
        U8(U"\u304B\u3099\u304D\u309A\u30CF\u309A"),
        U8(U"e\u0301\u0323 a\u0308 o\u0302\u0300"),
        U8(U"\u00C5 \u00E9 \u1E9B\u0323"),  // already composed and a long-s sequence
        U8(U"\u1100\u1161\u11A8 \uAC00\u11A8"),
        U8(U"\u0915\u093C \u09C7\u09BE"),  // nukta stays decomposed, two-part vowel composes
        U8(U"\u0301\u0300 leading marks"),
        U8(U"\uFF76\uFF9E \u2460 \uFB01"),  // compatibility forms NFC leaves alone
        U8(U"\U0001F600 \U00020BB7 \U000FFFFD"),
    };
    for (const auto& text : texts) {
        EXPECT_EQ(UN::NFC_Safety(text), IcuNFC(text)) << text;
    }
}

// Ill-formed bytes are copied unchanged and act as a barrier: in "e\xFF\xCC\x81" the mark does not
// reach back over 0xFF to the "e".
TEST(NFC_Safety, InvalidUtf8IsKeptInPlace) {
    const std::vector<SafetyCase> cases = {
        {"stray byte", "a\xFF" + U8(U"e\u0301"), "a\xFF" + U8(U"\u00E9")},
        {"truncated at the end", U8(U"e\u0301") + "\xCC", U8(U"\u00E9") + "\xCC"},
        {"mark after a bad byte does not compose across it", "e\xFF\xCC\x81", "e\xFF\xCC\x81"},
        {"bad byte before a protected character", "\xC0" + U8(U"\uF91D\u304B\u3099"),
         "\xC0" + U8(U"\uF91D\u304C")},
        {"surrogate encoded", "\xED\xA0\x80" + U8(U"\u304B\u3099"), "\xED\xA0\x80" + U8(U"\u304C")},
        {"only a bad byte", "\x80", "\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UN::NFC_Safety(c.input), c.expected) << c.name;
    }
}

// Independent model: mask each distinct protected character by a private-use character
// (a starter that nothing composes with), run plain NFC over the whole text, unmask.
std::string MaskingModel(const std::u32string& text) {
    std::map<char32_t, char32_t> toMask;
    std::map<char32_t, char32_t> fromMask;
    std::u32string masked;
    for (char32_t c : text) {
        if (Protected().count(c)) {
            auto [it, added] = toMask.emplace(c, 0xE000 + toMask.size());
            if (added) fromMask[it->second] = c;
            masked += it->second;
        } else {
            masked += c;
        }
    }
    // Back to code points for unmasking.
    const std::string normalized = IcuNFC(U8(masked));
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(normalized);
    std::u32string out;
    // moveIndex32 steps by whole code points, so a surrogate pair in the UTF-16 string is read as
    // one character.
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const char32_t c = static_cast<char32_t>(u.char32At(i));
        auto it = fromMask.find(c);
        out += it == fromMask.end() ? c : it->second;
    }
    return U8(out);
}

TEST(NFC_Safety, AgreesWithMaskingByInertPlaceholdersOnRandomText) {
    const std::u32string alphabet =
        U"aeAEk 5\u3002\u304B\u306F\u3099\u309A\u0301\u0323\u0308\u1100\u1161\u11A8"
        U"\u00E9\u0915\u093C\u09C7\u09BE\u2126\u212A\u212B\u0341\u0344\u0958\uF900\uF91D"
        U"\uFA0E\uFA10\U0002F800\U0002FA1D\u1F71\U0001D15E";
    // The fixed seed makes every round repeatable. Texts of 0 to 24 characters mix protected
    // characters, marks that reorder or compose, and jamo.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 3000; ++round) {
        std::u32string text;
        for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
        const std::string input = U8(text);
        ASSERT_EQ(UN::NFC_Safety(input), MaskingModel(text)) << "round " << round << ": " << input;
    }
}

// ICU's own filtered normaliser over the complement of the class: NFC of each run
// between protected characters, which are copied through.
std::string FilteredNFC(const std::string& text) {
    // Built once on first call and kept for the whole process. The class text is parsed as an ICU
    // UnicodeSet and complemented, so the filter normalises everything except protected
    // characters, and it is frozen before use.
    static const icu::FilteredNormalizer2* filtered = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto* normalized = new icu::UnicodeSet(
            icu::UnicodeString::fromUTF8(std::string(UN::ProtectedCharacterClass)), status);
        normalized->complement().freeze();
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        // The same status carries any UnicodeSet error into getNFCInstance; the check above has
        // already reported it.
        return new icu::FilteredNormalizer2(*icu::Normalizer2::getNFCInstance(status), *normalized);
    }();
    UErrorCode status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    filtered->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                            sink, nullptr, status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return out;
}

TEST(NFC_Safety, EqualsTheFilteredNormaliserOnRandomBytes) {
    // Protected characters of every first byte the class has, other characters with those
    // first bytes, marks that compose, and ill-formed pieces (stray, cut-off sequences),
    // in texts long enough for whole blocks and for candidates at every lane.
    const std::vector<std::string> pieces = {
        U8(U"́"),  U8(U"·"), U8(U"क़"), U8(U"ά"),  U8(U"Ω"),  U8(U"豈"), U8(U"丽"),
        U8(U"𝅗𝅥"), U8(U"ͅ"),  U8(U"α"), U8(U"क"),  U8(U"ἀ"),  U8(U"…"),  U8(U"！"),
        U8(U"😀"), U8(U"́"),  U8(U"゙"),  U8(U"か"), U8(U"漢"), "e",       "A",
        " ",      "ÿ",      "",     "ï¤",      "â",       "ð¯ ",     "Í"};
    // Up to 80 pieces per text are drawn with a fixed seed; the pieces include ill-formed bytes,
    // and the filtered normaliser is the reference for those as well.
    std::mt19937 random(1103);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 80);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) text += pieces[pick(random)];
        ASSERT_EQ(UN::NFC_Safety(text), FilteredNFC(text)) << "round " << round << ": " << text;
    }
}

TEST(Form, WordOnlyShortcutIsTheOneLinePatternTest) {
    // Form with a name it does not know gives the text back only through the shortcut.
    const std::vector<std::string> texts = {
        "abc",
        "a_b 1\t\n\r\v\f",
        "Z9_",
        "\n",
        " ",
        "a-b",
        "a.",
        std::string("a\0b", 3),
        U8(U"\u00E9"),
        U8(U"a\u00A0"),
        U8(U"a\u3000"),
        U8(U"a\u0085"),
        U8(U"\uFF21"),
        "a\xFF",
        "ab\n-",
    };
    for (const auto& text : texts) {
        // For each text, Form("", text) must return the text exactly when this whole-text pattern
        // matches, and "" otherwise; the NUL, non-ASCII spaces and the trailing "-" fall outside
        // the pattern.
        const bool shortcut = UN::Mach_TreatAsOneLIne(text, R"(^[\w\s]+$)", 0, true);
        EXPECT_EQ(UN::Form("", text), shortcut ? text : "") << text;
    }
}

struct FormCase {
    std::string form, text, expected;
};

TEST(Form, Table) {
    // Form's "NFC" is plain NFC without protection (U+F91D becomes U+6B04). An unknown name gives
    // "" unless the word-only shortcut applies, and ill-formed bytes are kept in place.
    const std::vector<FormCase> cases = {
        {"NFD", U8(U"\u00E9."), U8(U"e\u0301.")},
        {"NFKC", U8(U"\uFF76."), U8(U"\u30AB.")},
        {"NFKD", U8(U"\u2126."), U8(U"\u03A9.")},
        {"NFC", U8(U"e\u0301."), U8(U"\u00E9.")},
        {"NFC", U8(U"\uF91D."), U8(U"\u6B04.")},  // plain NFC does not protect
        {"NFKC", U8(U"\uFB01\u2460."), U8(U"fi1.")},
        {"", U8(U"\u00E9."), ""},     // unknown name
        {"NFX", U8(U"\u00E9."), ""},  // unknown name
        {"", "abc", "abc"},           // the word-only shortcut comes first
        {"NFD", "", ""},
        {"NFD", "\xFF" + U8(U"\u00E9"), "\xFF" + U8(U"e\u0301")},  // invalid UTF-8 kept
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UN::Form(c.form, c.text), c.expected) << c.form << " of " << c.text;
    }
}

TEST(NFC, IsFormNfcAndEmptyForEmpty) {
    EXPECT_EQ(UN::NFC(""), "");
    // Like Form's "NFC", this does not protect: U+F91D is replaced too.
    EXPECT_EQ(UN::NFC(U8(U"\u304B\u3099\uF91D")), U8(U"\u304C\u6B04"));
}

TEST(GetUUID, IsAFreshUpperCaseUuidText) {
    // A version-4 shape in upper case: the third group starts with 4, and the fourth starts with
    // 8, 9, A or B.
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string uuid = UN::GetUUID();
        EXPECT_TRUE(std::regex_match(uuid, shape)) << uuid;
        seen.insert(uuid);
    }
    // Fifty calls give fifty distinct values.
    EXPECT_EQ(seen.size(), 50u);
}

struct MachStrCase {
    std::string target, pattern;
    int64_t start;
    bool caseSensitive;
    std::string expected;
};

TEST(MachStr, Table) {
    const std::string cls(UN::ProtectedCharacterClass);
    // MachStr returns the matched text. The start counts characters: in "éaéb" a start of 2 skips
    // "é" and "a", so the first [a-z] found is "b". Caselessly, "K" matches the class through the
    // Kelvin sign U+212A.
    const std::vector<MachStrCase> cases = {
        {U8(U"a\u2126b\u2126"), cls, 0, true, U8(U"\u2126")},
        {"k", cls, 0, true, ""},
        {"K", cls, 0, false, "K"},  // caseless, the Kelvin sign takes the letter along
        {U8(U"x\U0002F800y"), cls, 0, true, U8(U"\U0002F800")},
        {"ABC", "b", 0, false, "B"},
        {"ABC", "b", 0, true, ""},
        {U8(U"\u00E9a\u00E9b"), "[a-z]", 2, true, "b"},  // start counts characters
        {"abc", "a", 5, true, ""},
        {"x\ny", "^y", 0, true, "y"},  // lines are not joined by default
        {"", "a", 0, true, ""},
        {"abc", "", 0, true, ""},
        {"a\xFF", "a", 0, true, ""},  // invalid UTF-8: no match
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UN::MachStr(c.target, c.pattern, c.start, c.caseSensitive), c.expected)
            << c.target << " / " << c.pattern;
    }
}

TEST(MachStr, InvalidPatternGivesEmptyWithoutMessage) {
    MsgBoxRecorder boxes;
    // Unlike Mach and Mach_TreatAsOneLIne, an invalid pattern here shows no box.
    EXPECT_EQ(UN::MachStr("abc", "(", 0, true), "");
    EXPECT_TRUE(boxes.shown.empty());
}

struct OneLineCase {
    std::string target, pattern;
    int64_t start;
    bool caseSensitive, expected;
};

TEST(Mach_TreatAsOneLIne, Table) {
    // ^ and $ bind to the whole text here, so "ab\n-" fails as a whole, whereas Mach's "^y"
    // matched after a line break; a start of 1 on "xa" still finds "a".
    const std::vector<OneLineCase> cases = {
        {"ab\ncd", R"(^[\w\s]+$)", 0, true, true},
        {"ab\n-", R"(^[\w\s]+$)", 0, true, false},  // the whole text, not one line of it
        {"-\nab", R"(^[\w\s]+$)", 0, true, false},
        {U8(U"ab\u00E9"), R"(^[\w\s]+$)", 0, true, false},  // \w is ASCII only
        {"ABC", "b", 0, false, true},
        {"ABC", "b", 0, true, false},
        {"xa", "a", 1, true, true},
        {"ax", "a", 1, true, false},
        {"", "a", 0, true, false},
        {"abc", "", 0, true, false},
    };
    MsgBoxRecorder boxes;
    for (const auto& c : cases) {
        EXPECT_EQ(UN::Mach_TreatAsOneLIne(c.target, c.pattern, c.start, c.caseSensitive),
                  c.expected)
            << c.target << " / " << c.pattern;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(Mach_TreatAsOneLIne, InvalidPatternShowsErrorAndGivesFalse) {
    MsgBoxRecorder boxes;
    // An unclosed "[" gives false and exactly one box with the "RegEx error" prefix followed by
    // the engine's text.
    EXPECT_FALSE(UN::Mach_TreatAsOneLIne("abc", "[", 0, true));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].rfind("RegEx error: \n", 0), 0u) << boxes.shown[0];
    EXPECT_GT(boxes.shown[0].size(), std::string("RegEx error: \n").size());
}

}  // namespace

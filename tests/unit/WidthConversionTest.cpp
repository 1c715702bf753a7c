/*
 * Checks the conversion between ASCII digits and letters and their full-width forms, and the byte
 * replace it is built on. Split turns the two space-separated tables into parallel lists, and
 * ByTablePasses replays them through ReplaceFastAllB as a slow reference. The random and long-run
 * tests require RepAll2Zen and RepAll2Han to produce exactly its bytes, stray and invalid UTF-8
 * bytes included.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/unit/Utf8.h"
#include "text/WidthConversion.h"

namespace WC = WidthConversion;

namespace {

// Splits at each single space: "a b" gives {"a","b"}, text without a space gives one entry holding
// all of it, and two spaces in a row give an empty entry between them.
std::vector<std::string> Split(std::string_view table) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at = table.find(' '); at != std::string_view::npos; at = table.find(' ', from)) {
        out.emplace_back(table.substr(from, at - from));
        from = at + 1;
    }
    out.emplace_back(table.substr(from));
    return out;
}

// The conversion as 62 whole-text replacements, one per table entry, in table order.
std::string ByTablePasses(std::string text, bool toFull) {
    const auto half = Split(WC::kHalfWidthTable);
    const auto full = Split(WC::kFullWidthTable);
    for (size_t i = 0; i < half.size(); ++i) {
        // Entry i of both tables names the same character, so the direction only swaps which side
        // is searched for.
        text = toFull ? WC::ReplaceFastAllB(text, half[i], full[i])
                      : WC::ReplaceFastAllB(text, full[i], half[i]);
    }
    return text;
}

TEST(WidthTables, HoldTheSixtyTwoCharactersInOrder) {
    // 62 one-byte entries plus 61 spaces make 123 bytes; 62 three-byte entries plus 61 spaces make
    // 247.
    EXPECT_EQ(WC::kHalfWidthTable.size(), 123u);
    EXPECT_EQ(WC::kFullWidthTable.size(), 247u);
    const auto half = Split(WC::kHalfWidthTable);
    const auto full = Split(WC::kFullWidthTable);
    ASSERT_EQ(half.size(), 62u);
    ASSERT_EQ(full.size(), 62u);
    for (size_t i = 0; i < half.size(); ++i) {
        ASSERT_EQ(half[i].size(), 1u);
        // Each full-width entry is its ASCII code point plus 0xFEE0, e.g. 'a' 0x61 gives U+FF41
        // and '0' 0x30 gives U+FF10.
        EXPECT_EQ(full[i], U8(std::u32string(1, static_cast<char32_t>(half[i][0]) + 0xFEE0)));
    }
}

struct Case {
    std::string half, full;
};

TEST(RepAll2ZenAndHan, ConvertBothWays) {
    const std::vector<Case> cases = {
        {"", ""},
        {"abcXYZ019", U8(U"\uFF41\uFF42\uFF43\uFF38\uFF39\uFF3A\uFF10\uFF11\uFF19")},
        {U8(U"\u7B2C3\u7AE0"), U8(U"\u7B2C\uFF13\u7AE0")},  // 第3章
        {"zZ9aA0", U8(U"\uFF5A\uFF3A\uFF19\uFF41\uFF21\uFF10")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WC::RepAll2Zen(c.half), c.full) << c.half;
        EXPECT_EQ(WC::RepAll2Han(c.full), c.half) << c.half;
    }
}

TEST(RepAll2ZenAndHan, LeaveEverythingElseAlone) {
    const std::vector<std::string> untouched = {
        U8(U"\u304B\u306A\u6F22\u5B57\uFF01\u3000\uFF61\uFF76"),  // kana, kanji, ！, space, ｡ｶ
        U8(U"\uFF0F\uFF20\uFF3B\uFF40\uFF5B"),  // full-width forms just outside the table
        U8(U"\uFEFF\uF900\uFFE5"),              // other characters led by 0xEF
    };
    for (const auto& text : untouched) {
        EXPECT_EQ(WC::RepAll2Zen(text), text);
        EXPECT_EQ(WC::RepAll2Han(text), text);
    }
    EXPECT_EQ(WC::RepAll2Zen("A-1! /@[`{"), U8(U"\uFF21-\uFF11! /@[`{"));
    EXPECT_EQ(WC::RepAll2Han("/@[`{ " + U8(U"\uFF21")), "/@[`{ A");
}

// Among the pool's escapes, 0xBC and 0xBD are the middle bytes of the table's full-width forms,
// and 0x90, 0x99, 0xA1, 0xBA, 0x81 and 0x9A are the first and last final bytes of its three
// ranges.
TEST(RepAll2ZenAndHan, EqualTheTablePassesOnRandomBytes) {
    // Bytes from every class that matters: table ASCII, other ASCII, the lead and
    // continuation bytes of full-width forms, other multi-byte starts and stray bytes.
    const std::string pool = std::string("09azAZ !@[\n") + "\xEF\xBC\xBD\x90\x99\xA1\xBA\x81\x9A" +
                             "\x80\xBF\xE3\x81\x82\xF0\xFF" + U8(U"\uFF10\uFF5A\uFF21\uFF3A");
    // A fixed seed makes a failing round reproducible, and the assert stops at it and prints its
    // number.
    std::mt19937 random(5107);
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) text += pool[pick(random)];
        ASSERT_EQ(WC::RepAll2Zen(text), ByTablePasses(text, true)) << "round " << round;
        ASSERT_EQ(WC::RepAll2Han(text), ByTablePasses(text, false)) << "round " << round;
    }
}

TEST(RepAll2ZenAndHan, EqualTheTablePassesOnRandomText) {
    // Whole characters and stray bytes, in runs long enough that some blocks of the fast
    // paths hold nothing to convert and others straddle table characters at any offset.
    const std::vector<std::string> tokens = {
        "a",           "Z",           "5",           "-",           " ",
        U8(U"\u3042"), U8(U"\u6F22"), U8(U"\u3002"), U8(U"\uFF10"), U8(U"\uFF5A"),
        U8(U"\uFF21"), U8(U"\uFF01"), U8(U"\uFF76"), U8(U"\uF900"), "\xEF",
        "\xEF\xBC",    "\xBC\x90",    "\x80",        "\xFF"};
    std::mt19937 random(5108);
    std::uniform_int_distribution<size_t> pick(0, tokens.size() - 1);
    std::uniform_int_distribution<int> length(0, 60);
    // kanaRun minus 8 is positive only for 9 to 12, so about 4 of 13 tokens are followed by one to
    // four kana and the rest by none.
    std::uniform_int_distribution<int> kanaRun(0, 12);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) {
            text += tokens[pick(random)];
            for (int k = kanaRun(random) - 8; k > 0; --k) text += U8(U"\u304B");
        }
        ASSERT_EQ(WC::RepAll2Zen(text), ByTablePasses(text, true)) << "round " << round;
        // Feeding the full-width result back gives RepAll2Han text dense with table characters.
        const std::string full = ByTablePasses(text, true);
        ASSERT_EQ(WC::RepAll2Han(full), ByTablePasses(full, false)) << "round " << round;
        ASSERT_EQ(WC::RepAll2Han(text), ByTablePasses(text, false)) << "round " << round;
    }
}

TEST(RepAll2ZenAndHan, LongRunsAroundTheEightByteSkip) {
    // Table characters at every offset of a long run without ASCII.
    const std::string kana = U8(U"\u3042\u3044\u3046\u3048\u304A\u304B\u304D\u304F");
    // at counts bytes of the 24-byte kana run, so "q" also lands between a lead byte and its
    // continuation bytes.
    for (size_t at = 0; at <= kana.size(); ++at) {
        const std::string text = kana.substr(0, at) + "q" + kana.substr(at) + kana + "7";
        EXPECT_EQ(WC::RepAll2Zen(text), ByTablePasses(text, true)) << at;
        const std::string full = WC::RepAll2Zen(text);
        EXPECT_EQ(WC::RepAll2Han(full), ByTablePasses(full, false)) << at;
    }
}

struct ReplaceCase {
    std::string source, find, replacement, expected;
};

// The last case is built with explicit lengths so its zero bytes stay in the strings.
TEST(ReplaceFastAllB, Table) {
    const std::vector<ReplaceCase> cases = {
        {"aaa", "aa", "b", "ba"},  // from the left, no overlaps
        {"Aa", "a", "x", "Ax"},    // bytes: case counts
        {"abcabc", "bc", "", "aa"},
        {"abc", "x", "y", "abc"},
        {"abc", "abc", "", ""},
        {"xax", "x", "yy", "yyayy"},
        {"", "a", "b", ""},
        {"", "", "b", ""},
        {"abc", "", "b", "abc"},  // empty find: source unchanged
        {U8(U"\u3042a\u3042"), U8(U"\u3042"), "-", "-a-"},
        {std::string("a\0b\0", 4), std::string("\0", 1), "+", "a+b+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WC::ReplaceFastAllB(c.source, c.find, c.replacement), c.expected)
            << c.source << " / " << c.find;
    }
}

}  // namespace

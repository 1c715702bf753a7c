/*
 * Tests RegExCorvel::Mach and RegExCorvel::Replace, two static calls that share the static member
 * RegExCorvel::reg, and the replace-all path of platform::RegEx. Each test that may show a message
 * box installs a MsgBoxRecorder. Tables of valid cases can then assert that nothing was shown, and
 * error cases can check the message text. Tests that expect no object to be built reset reg first,
 * so a leftover from an earlier test cannot hide one.
 */
#include <gtest/gtest.h>

#include "tests/fakes/MsgBoxRecorder.h"
#include "text/RegExCorvel.h"

namespace {

struct MachCase {
    std::string source, pattern;
    int64_t start;
    bool caseSensitive, expected;
};

// The case flag decides the hex rows: with caseSensitive false, "12af" lies inside \dA-F, so the
// negated class finds nothing; with true, 'a' is outside A-F and matches.
TEST(RegExCorvelMach, Table) {
    const std::vector<MachCase> cases = {
        {"12AF", "[^\\dA-F]", 0, false, false},
        {"12af", "[^\\dA-F]", 0, false, false},
        {"12af", "[^\\dA-F]", 0, true, true},
        {"12G", "[^\\dA-F]", 0, false, true},
        {"abc", "a", 1, true, false},
        {"\xC3\xA9"
         "a",
         "a", 1, true, true},  // start 1 is byte 2
        {"\xC3\xA9"
         "a",
         "a", 2, true, false},
        {"abc", "c", 99, true, false},  // start past the end
        {"x\ny", "^y", 0, true, true},  // anchors see line breaks by default
    };
    MsgBoxRecorder boxes;
    for (const auto& c : cases) {
        EXPECT_EQ(RegExCorvel::Mach(c.source, c.pattern, c.start, c.caseSensitive), c.expected)
            << c.source << " / " << c.pattern << " from " << c.start;
    }
    // Valid patterns, including ones that find nothing, never show a box.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(RegExCorvelMach, EmptyArgumentsMakeNoObject) {
    // Reset so that the null check below reflects only these two calls.
    RegExCorvel::reg.reset();
    EXPECT_FALSE(RegExCorvel::Mach("", "a", 0, true));
    EXPECT_FALSE(RegExCorvel::Mach("abc", "", 0, true));
    EXPECT_EQ(RegExCorvel::reg, nullptr);
}

// "(" is an unclosed group; the box starts with the fixed prefix and its line break, and the size
// check proves the engine's own text follows.
TEST(RegExCorvelMach, InvalidPatternShowsErrorAndGivesFalse) {
    MsgBoxRecorder boxes;
    EXPECT_FALSE(RegExCorvel::Mach("abc", "(", 0, true));
    ASSERT_EQ(boxes.shown.size(), 1u);
    // rfind with position 0 is a starts-with test: it returns 0 only when the prefix sits at the
    // front.
    EXPECT_EQ(boxes.shown[0].rfind("RegEx error: \n", 0), 0u) << boxes.shown[0];
    EXPECT_GT(boxes.shown[0].size(), std::string("RegEx error: \n").size());
}

// Byte 0xFF never occurs in well-formed UTF-8, so the whole target is refused silently, even
// though "b" is present.
TEST(RegExCorvelMach, InvalidUtf8TargetIsNoMatch) {
    MsgBoxRecorder boxes;
    EXPECT_FALSE(
        RegExCorvel::Mach("a\xFF"
                          "b",
                          "b", 0, true));
    EXPECT_TRUE(boxes.shown.empty());
}

// The same case-insensitive call before and after a case-sensitive one must agree, so the flag of
// one call is not left on the shared object.
TEST(RegExCorvelMach, OptionsDoNotCarryOver) {
    EXPECT_TRUE(RegExCorvel::Mach("ABC", "b", 0, false));
    EXPECT_FALSE(RegExCorvel::Mach("ABC", "b", 0, true));
    EXPECT_TRUE(RegExCorvel::Mach("ABC", "b", 0, false));
}

struct ReplaceCase {
    std::string source, pattern, replacement, expected;
};

// Only the first match is replaced ("aaa" gives "baa"), and an empty source or pattern gives the
// source back unchanged.
TEST(RegExCorvelReplace, Table) {
    const std::vector<ReplaceCase> cases = {
        {"aaa", "a", "b", "baa"},
        {"abc", "x", "y", "abc"},
        {"abc", "^a", "x", "xbc"},
        {"", "a", "b", ""},
        {"abc", "", "b", "abc"},
        {"[10,20,800,38]", "^\\[\"*", "", "10,20,800,38]"},
        {"10,20,800,38]", "\"*\\]$", "", "10,20,800,38"},
        {"\"key\"", "^\"*(.+?)\"*$", "\\1", "key"},
        {"a\\b", "b", "\\\\", "a\\\\"},  // "\\" in the replacement is one backslash
    };
    MsgBoxRecorder boxes;
    for (const auto& c : cases) {
        EXPECT_EQ(RegExCorvel::Replace(c.source, c.pattern, c.replacement, 0, true), c.expected)
            << c.source << " / " << c.pattern;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(RegExCorvelReplace, BarePatternsAreRefusedWithMessage) {
    // Each bare anchor gets a fresh recorder and a reset reg, so every round counts its own single
    // box.
    for (const std::string bare : {"^", "$", "\\b"}) {
        MsgBoxRecorder boxes;
        RegExCorvel::reg.reset();
        EXPECT_EQ(RegExCorvel::Replace("abc", bare, "x", 0, true), "abc");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0], "Metacharacters ^ $ \\b cannot be used alone.");
        EXPECT_EQ(RegExCorvel::reg, nullptr) << "no object for a refused pattern";
    }
}

TEST(RegExCorvelReplace, InvalidPatternShowsErrorAndGivesEmpty) {
    MsgBoxRecorder boxes;
    // An invalid pattern gives an empty string, unlike an empty pattern, which gives the source
    // back.
    EXPECT_EQ(RegExCorvel::Replace("abc", "(", "x", 0, true), "");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].rfind("RegEx error: \n", 0), 0u);
}

// "x*" matches empty at each position. Traced: empty before "a" gives "-", then "a"; empty before
// the two-byte character gives "-", then both bytes whole; "xx" gives "-"; empty before "b" gives
// "-", then "b"; empty at the end gives "-".
TEST(RegExAllMatches, EmptyMatchesAdvanceByWholeCharacters) {
    platform::RegEx re;
    re.Options.ReplaceAllMatches = true;
    re.SearchPattern = "x*";
    re.ReplacementPattern = "-";
    EXPECT_EQ(re.Replace("a\xC3\xA9"
                         "xxb"),
              "-a-\xC3\xA9--b-");
}

}  // namespace

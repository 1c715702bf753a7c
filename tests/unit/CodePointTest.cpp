/*
 * Checks CodePoint::Encorde and CodePoint::Decode against tables of inputs and expected outputs,
 * then checks them as a round trip. Encorde turns UTF-8 text into space-separated uppercase hex
 * code points. Decode accepts one hex notation of one to five digits and returns any other input
 * unchanged. The round-trip test shows where the two formats meet: only a single character up to
 * U+FFFFF comes back as itself.
 */
#include <gtest/gtest.h>

#include "tests/fakes/MsgBoxRecorder.h"
#include "tests/unit/Utf8.h"
#include "text/CodePoint.h"

namespace {

// One row of either table: the text given to the function and the exact string it must return.
struct Case {
    std::string input, expected;
};

// Hex is padded to at least four digits, as "A" gives "0041", but it is never cut: U+20BB7 gives
// all five digits, "20BB7".
TEST(CodePointEncorde, Table) {
    const std::vector<Case> cases = {
        {"", ""},
        {"A", "0041"},
        {U8(U"A\u3042"), "0041 3042"},
        {" ", "0020"},
        {std::string(1, '\0'), "0000"},
        {U8(U"\U00020BB7"), "20BB7"},
        {U8(U"\uFFFF"), "FFFF"},
        {U8(U"\U0010FFFF"), "10FFFF"},
        {U8(U"e\u0301"), "0065 0301"},  // a combining mark is a character of its own
        {U8(U"\u00E9"), "00E9"},
        // Ill-formed bytes are written as the replacement character, one per sequence.
        {"a\xFF", "0061 FFFD"},
        {"\xE3\x81", "FFFD"},
        {"\xE3\x81"
         "A",
         "FFFD 0041"},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePoint::Encorde(c.input), c.expected) << c.input;
}

// Case of the hex digits does not matter, as "20Bb7" shows, and leading zeros count toward the
// limit. That is why "000041" is six digits and is refused.
TEST(CodePointDecode, Table) {
    const std::vector<Case> cases = {
        {"", ""},
        {"0041", "A"},
        {"41", "A"},
        {"041", "A"},
        {"3042", U8(U"\u3042")},
        {"20bb7", U8(U"\U00020BB7")},
        {"20Bb7", U8(U"\U00020BB7")},
        {"FFFFF", U8(U"\U000FFFFF")},
        {"0", std::string(1, '\0')},
        // Not a notation: back unchanged.
        {"123456", "123456"},
        {"000041", "000041"},  // six digits even with leading zeros
        {"10FFFF", "10FFFF"},
        {"U+41", "U+41"},
        {"0041 0042", "0041 0042"},
        {"00G1", "00G1"},
        {" 41", " 41"},
        {U8(U"\uFF14\uFF11"), U8(U"\uFF14\uFF11")},  // full-width digits are not hex digits
        {"D800", "D800"},                            // surrogates name no character
        {"dfff", "dfff"},
        {"4\xFF", "4\xFF"},  // invalid UTF-8
    };
    MsgBoxRecorder boxes;
    for (const auto& c : cases) EXPECT_EQ(CodePoint::Decode(c.input), c.expected) << c.input;
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(CodePoint, DecodeUndoesEncordeForOneCharacterUpToFFFFF) {
    for (const char32_t c : {U'\u0001', U'A', U'\u00E9', U'\u3042', U'\uD7FF', U'\uE000', U'\uFFFD',
                             U'\U00010000', U'\U00020BB7', U'\U000FFFFF'}) {
        const std::string text = U8(std::u32string(1, c));
        // The cast makes a failure message show the code point as a number rather than as a
        // character.
        EXPECT_EQ(CodePoint::Decode(CodePoint::Encorde(text)), text) << static_cast<unsigned>(c);
    }
    for (const std::string& text : {U8(U"\U00100000"), U8(U"AB"), U8(U"\u3042\u3044")}) {
        const std::string encoded = CodePoint::Encorde(text);
        EXPECT_EQ(CodePoint::Decode(encoded), encoded);
    }
}

}  // namespace

#pragma once
// Half-width and full-width forms of the ASCII digits and Latin letters. Only these 62
// characters change (U+0030-U+0039, U+0061-U+007A, U+0041-U+005A and their full-width
// forms, 0xFEE0 higher); everything else, letter case included, stays as it is.
//
// The conversions work on bytes, so text that is not valid UTF-8 is converted exactly
// where the UTF-8 bytes of a table character stand and otherwise passed through
// unchanged; they never read past the end.
#include <string>
#include <string_view>

namespace WidthConversion {

// The two tables, entry i of one matching entry i of the other, separated by spaces.
inline constexpr std::string_view kHalfWidthTable =
    "0 1 2 3 4 5 6 7 8 9 a b c d e f g h i j k l m n o p q r s t u v w x y z "
    "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z";
inline constexpr std::string_view kFullWidthTable =
    "０ １ ２ ３ ４ ５ ６ ７ ８ ９ ａ ｂ ｃ ｄ ｅ ｆ ｇ ｈ ｉ ｊ ｋ ｌ ｍ ｎ ｏ ｐ ｑ ｒ ｓ ｔ ｕ "
    "ｖ ｗ ｘ ｙ ｚ "
    "Ａ Ｂ Ｃ Ｄ Ｅ Ｆ Ｇ Ｈ Ｉ Ｊ Ｋ Ｌ Ｍ Ｎ Ｏ Ｐ Ｑ Ｒ Ｓ Ｔ Ｕ Ｖ Ｗ Ｘ Ｙ Ｚ";

// text with every half-width table character replaced by its full-width form.
std::string RepAll2Zen(const std::string& text);

// text with every full-width table character replaced by its half-width form.
std::string RepAll2Han(const std::string& text);

// source with every occurrence of find (bytes compared, scanning from the left, no
// overlaps) replaced by replacement. An empty source gives ""; an empty find gives
// source unchanged.
std::string ReplaceFastAllB(const std::string& source, const std::string& find,
                            const std::string& replacement);

}  // namespace WidthConversion

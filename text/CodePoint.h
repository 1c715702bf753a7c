#pragma once
// Characters to and from a hexadecimal code-point notation: upper-case digits, no
// prefix, at least four digits (U+0041 is 0041, U+20BB7 is 20BB7).
//
// Invalid UTF-8: Encorde writes FFFD for every ill-formed byte sequence (one per maximal
// ill-formed subpart); Decode gives such a text back unchanged.
#include <string>

namespace CodePoint {

// Every character of text as its notation, separated by single spaces; "" for "".
std::string Encorde(const std::string& text);

// The one character whose code point text gives in hexadecimal (one to five digits,
// letters of either case); text unchanged when it is not such a notation or names a
// surrogate (U+D800 to U+DFFF); "" for "".
std::string Decode(const std::string& text);

}  // namespace CodePoint

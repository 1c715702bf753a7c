#pragma once
// Two pattern operations on one shared regular-expression object: a match test and
// a replacement of the first match only. The shared object is made anew at the start
// of every call, so no option, pattern or start position carries over between calls.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/RegEx.h"

namespace RegExCorvel {

// The object of the latest Mach or Replace call; null until the first.
extern std::unique_ptr<platform::RegEx> reg;

// True when pattern matches in source at or after start (characters from 0). An
// invalid pattern shows "RegEx error: " and the engine's message, then gives false.
bool Mach(const std::string& source, const std::string& pattern, int64_t start, bool caseSensitive);

// source with its first match of pattern (searched from start) replaced; "\1" in
// replacement stands for the first group. A bare "^", "$" or "\b" pattern is refused
// with kAlert_Metacharacters and gives source; an invalid pattern shows the
// "RegEx error: " message and gives "".
std::string Replace(const std::string& source, const std::string& pattern,
                    const std::string& replacement, int64_t start, bool caseSensitive);

void MakeRegEx();

// "Metacharacters ^ $ \b cannot be used alone." in the given language.
std::string kAlert_Metacharacters(const std::string& language = "");

}  // namespace RegExCorvel

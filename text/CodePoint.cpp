#include "text/CodePoint.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>

#include "text/RegExCorvel.h"

namespace CodePoint {
namespace {

constexpr int64_t kMaxDigits = 5;

// Characters as a character starts at every byte that is not a UTF-8 continuation
// byte, so that invalid text is counted too.
int64_t CharacterCount(const std::string& text) {
    int64_t count = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) != 0x80) ++count;
    }
    return count;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Utf8Of(UChar32 c) {
    uint8_t bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, c);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

}  // namespace

std::string Encorde(const std::string& text) {
    std::string out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int64_t>(text.size());
    int64_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(c));
        if (!out.empty()) out += ' ';
        out += digits;
    }
    return out;
}

std::string Decode(const std::string& text) {
    if (text.empty()) return "";
    if (CharacterCount(text) > kMaxDigits) return text;
    if (RegExCorvel::Mach(text, R"([^\dA-F])", 0, false)) return text;
    // The engine finds no match in invalid UTF-8, so every byte is checked again here:
    // only ASCII hexadecimal digits are read.
    UChar32 value = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0) return text;
        value = value * 16 + digit;
    }
    if (U_IS_SURROGATE(value)) return text;
    return Utf8Of(value);
}

}  // namespace CodePoint

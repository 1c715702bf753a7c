#include "text/WidthConversion.h"

#include <cstdint>
#include <cstring>

namespace WidthConversion {
namespace {

constexpr char32_t kWidthOffset = 0xFEE0;

bool IsTableAscii(unsigned char b) {
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// Every byte of the eight at p is at least 0x80, so none of them is ASCII.
bool NoAsciiIn8(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0x8080808080808080ULL;
}

void AppendFullWidth(std::string& out, unsigned char ascii) {
    const char32_t c = ascii + kWidthOffset;  // U+FF10 to U+FF5A: three bytes
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// The half-width character whose full-width form is the three bytes at p (p[0] is
// 0xEF), or 0 when they are no table character.
char HalfWidthOf(const unsigned char* p) {
    if (p[1] != 0xBC && p[1] != 0xBD) return 0;
    if ((p[2] & 0xC0) != 0x80) return 0;
    const char32_t c = 0xF000 | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    const char32_t ascii = c - kWidthOffset;
    return ascii < 0x80 && IsTableAscii(static_cast<unsigned char>(ascii))
               ? static_cast<char>(ascii)
               : 0;
}

}  // namespace

// One pass over the text: runs without ASCII are skipped eight bytes at a time and
// copied whole.
std::string RepAll2Zen(const std::string& text) {
    if (text.empty()) return "";
    const char* s = text.data();
    const size_t n = text.size();
    std::string out;
    out.reserve(n + n / 4);
    size_t copied = 0;
    size_t i = 0;
    while (i < n) {
        while (i + 8 <= n && NoAsciiIn8(s + i)) i += 8;
        if (i >= n) break;
        const auto b = static_cast<unsigned char>(s[i]);
        if (IsTableAscii(b)) {
            out.append(s + copied, i - copied);
            AppendFullWidth(out, b);
            copied = i + 1;
        }
        ++i;
    }
    out.append(s + copied, n - copied);
    return out;
}

// One pass over the text: every full-width table character starts with the byte 0xEF,
// which memchr finds quickly; the runs in between are copied whole.
std::string RepAll2Han(const std::string& text) {
    if (text.empty()) return "";
    const char* s = text.data();
    const size_t n = text.size();
    std::string out;
    out.reserve(n);
    size_t copied = 0;
    size_t i = 0;
    while (i + 3 <= n) {
        const void* found = std::memchr(s + i, 0xEF, n - 2 - i);
        if (!found) break;
        i = static_cast<size_t>(static_cast<const char*>(found) - s);
        if (const char half = HalfWidthOf(reinterpret_cast<const unsigned char*>(s + i))) {
            out.append(s + copied, i - copied);
            out += half;
            i += 3;
            copied = i;
        } else {
            ++i;
        }
    }
    out.append(s + copied, n - copied);
    return out;
}

std::string ReplaceFastAllB(const std::string& source, const std::string& find,
                            const std::string& replacement) {
    if (source.empty()) return "";
    if (find.empty()) return source;
    std::string out;
    out.reserve(source.size());
    size_t copied = 0;
    for (size_t at = source.find(find); at != std::string::npos; at = source.find(find, copied)) {
        out.append(source, copied, at - copied);
        out += replacement;
        copied = at + find.size();
    }
    out.append(source, copied, std::string::npos);
    return out;
}

}  // namespace WidthConversion

#include "text/WidthConversion.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace WidthConversion {
namespace {

constexpr char32_t kWidthOffset = 0xFEE0;
constexpr uint64_t kLanes = 0x0101010101010101ULL;
constexpr uint64_t kHigh = 0x8080808080808080ULL;

constexpr bool IsTableAscii(unsigned char b) {
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

inline uint64_t Load8(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Where a block needs work the text is taken eight bytes at a time; a lane is one byte of
// the 64-bit word, and the masks below have the top bit of a lane set where that byte
// qualifies. Byte order does not matter to the masks; FirstLane turns one into a position.

// Lanes holding at least m (an ASCII byte value), for a word whose top lane bits are 0:
// no lane borrows from its neighbour because each starts at 0x80 or more.
inline uint64_t AtLeast(uint64_t ascii, uint64_t m) {
    return ((ascii | kHigh) - m * kLanes) & kHigh;
}

// Lanes holding a half-width table character (0-9, A-Z, a-z).
inline uint64_t HalfWidthLanes(uint64_t word) {
    if ((word & kHigh) == kHigh) return 0;  // no ASCII at all: most words of Japanese
    const uint64_t ascii = word & ~kHigh;
    const uint64_t digit = AtLeast(ascii, '0') & ~AtLeast(ascii, '9' + 1);
    const uint64_t folded = ascii | (0x20 * kLanes);
    const uint64_t letter = AtLeast(folded, 'a') & ~AtLeast(folded, 'z' + 1);
    return (digit | letter) & ~word & kHigh;
}

// Lanes holding the byte 0xEF, with which every full-width table character begins.
inline uint64_t LeadByteLanes(uint64_t word) {
    const uint64_t x = word ^ (0xEF * kLanes);
    return ~(((x & ~kHigh) + ~kHigh) | x | ~kHigh);
}

// Position (0-7) in memory of the first lane set in mask.
inline int FirstLane(uint64_t mask) {
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(mask) / 8;
    } else {
        return std::countl_zero(mask) / 8;
    }
}

inline bool IsContinuation(char b) {
    return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
}

// The half-width character for each full-width form U+FF00 to U+FF7F, indexed by its
// code point's low seven bits; 0 where the form is no table character.
constexpr std::array<char, 128> MakeNarrowingTable() {
    std::array<char, 128> table{};
    for (int b = 0; b < 128; ++b) {
        const char32_t ascii = 0xFF00 + static_cast<char32_t>(b) - kWidthOffset;
        if (ascii < 0x80 && IsTableAscii(static_cast<unsigned char>(ascii))) {
            table[b] = static_cast<char>(ascii);
        }
    }
    return table;
}
constexpr std::array<char, 128> kNarrowing = MakeNarrowingTable();

// The half-width character whose full-width form is the three bytes at p (p[0] is
// 0xEF), or 0 when they are no table character. U+FF00 to U+FF7F are EF BC 80 to EF BD BF.
inline char HalfWidthOf(const unsigned char* p) {
    if ((p[1] & 0xFE) != 0xBC || (p[2] & 0xC0) != 0x80) return 0;
    return kNarrowing[((p[1] & 1) << 6) | (p[2] & 0x3F)];
}

// What each byte becomes when widened: its three full-width bytes or itself.
struct Widened {
    char bytes[4];
    uint8_t length;
};

constexpr std::array<Widened, 256> MakeWideningTable() {
    std::array<Widened, 256> table{};
    for (int b = 0; b < 256; ++b) {
        if (IsTableAscii(static_cast<unsigned char>(b))) {
            const char32_t c = static_cast<char32_t>(b) + kWidthOffset;
            table[b] = {
                {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (c & 0x3F)), 0},
                3};
        } else {
            table[b] = {{static_cast<char>(b), 0, 0, 0}, 1};
        }
    }
    return table;
}
constexpr std::array<Widened, 256> kWidening = MakeWideningTable();

// Sixteen bytes at a time through the compiler's generic vectors (SSE2 or NEON,
// whatever the target has): a block that holds nothing to convert is copied whole.
using Block = unsigned char __attribute__((vector_size(16)));
constexpr size_t kBlock = sizeof(Block);

inline Block LoadBlock(const char* p) {
    Block block;
    std::memcpy(&block, p, kBlock);
    return block;
}

// 0xFF in the bytes holding a half-width table character, 0 elsewhere.
inline Block HalfWidthBytes(Block block) {
    const Block digit = block - '0';
    const Block letter = (block | 0x20) - 'a';
    return reinterpret_cast<Block>(digit < 10) | reinterpret_cast<Block>(letter < 26);
}

inline bool Any(Block block) {
    uint64_t words[kBlock / 8];
    std::memcpy(words, &block, kBlock);
    uint64_t any = 0;
    for (const uint64_t word : words) any |= word;
    return any != 0;
}

size_t CountHalfWidth(const char* s, size_t n) {
    size_t count = 0;
    size_t i = 0;
    while (i + kBlock <= n) {
        // Per-byte counters, summed before any of them can pass 255.
        Block counters = {};
        for (int round = 0; round < 255 && i + kBlock <= n; ++round, i += kBlock) {
            counters += HalfWidthBytes(LoadBlock(s + i)) & 1;
        }
        unsigned char bytes[kBlock];
        std::memcpy(bytes, &counters, kBlock);
        for (const unsigned char b : bytes) count += b;
    }
    for (; i < n; ++i) count += IsTableAscii(static_cast<unsigned char>(s[i]));
    return count;
}

}  // namespace

// Two passes: one counts the characters to widen, so that the result is allocated once
// at its exact size, the other writes it, copying whole blocks and words where nothing
// changes. Each byte written through the table stores four bytes; the three bytes of
// slack at the end keep those stores inside the buffer.
std::string RepAll2Zen(const std::string& text) {
    if (text.empty()) return "";
    const char* s = text.data();
    const size_t n = text.size();
    const size_t widened = CountHalfWidth(s, n);
    if (widened == 0) return text;

    const size_t size = n + 2 * widened;
    std::string out(size + 3, '\0');
    char* w = out.data();
    size_t i = 0;
    auto widenWord = [&] {
        const uint64_t word = Load8(s + i);
        if (HalfWidthLanes(word) == 0) {
            std::memcpy(w, &word, 8);
            w += 8;
        } else {
            for (size_t k = 0; k < 8; ++k) {
                const Widened& to = kWidening[static_cast<unsigned char>(s[i + k])];
                std::memcpy(w, to.bytes, 4);
                w += to.length;
            }
        }
        i += 8;
    };
    while (i + kBlock <= n) {
        if (!Any(HalfWidthBytes(LoadBlock(s + i)))) {
            std::memcpy(w, s + i, kBlock);
            w += kBlock;
            i += kBlock;
            continue;
        }
        for (size_t k = 0; k < kBlock / 8; ++k) widenWord();
    }
    while (i + 8 <= n) widenWord();
    for (; i < n; ++i) {
        const Widened& to = kWidening[static_cast<unsigned char>(s[i])];
        std::memcpy(w, to.bytes, 4);
        w += to.length;
    }
    out.resize(size);
    return out;
}

// One pass: the result is never longer than the text, so it is written into a buffer of
// the text's size, whole blocks and words at a time where no 0xEF begins a full-width
// character. Writing a whole word before stepping past its unchanged bytes stays inside
// the buffer because the output never runs ahead of the input.
std::string RepAll2Han(const std::string& text) {
    if (text.empty()) return "";
    const char* s = text.data();
    const size_t n = text.size();
    std::string out(n, '\0');
    char* w = out.data();
    size_t i = 0;
    auto narrowWord = [&] {
        const uint64_t word = Load8(s + i);
        const uint64_t lanes = LeadByteLanes(word);
        std::memcpy(w, &word, 8);
        if (lanes == 0) {
            w += 8;
            i += 8;
            return;
        }
        const auto k = static_cast<size_t>(FirstLane(lanes));
        w += k;
        i += k;
        // A run of characters led by 0xEF is taken here, one after the other; their
        // other two bytes are continuation bytes, so no table character starts in them.
        while (i + 3 <= n && s[i] == '\xEF' && IsContinuation(s[i + 1]) &&
               IsContinuation(s[i + 2])) {
            if (const char half = HalfWidthOf(reinterpret_cast<const unsigned char*>(s + i))) {
                *w++ = half;
            } else {
                std::memcpy(w, s + i, 3);
                w += 3;
            }
            i += 3;
        }
        if (i < n && s[i] == '\xEF') *w++ = s[i++];
    };
    while (i + kBlock <= n) {
        if (!Any(LoadBlock(s + i) == 0xEF)) {
            std::memcpy(w, s + i, kBlock);
            w += kBlock;
            i += kBlock;
            continue;
        }
        for (const size_t end = i + kBlock; i < end && i + 8 <= n;) narrowWord();
    }
    while (i + 8 <= n) narrowWord();
    while (i < n) {
        const char half = s[i] == '\xEF' && i + 3 <= n
                              ? HalfWidthOf(reinterpret_cast<const unsigned char*>(s + i))
                              : 0;
        if (half) {
            *w++ = half;
            i += 3;
        } else {
            *w++ = s[i++];
        }
    }
    out.resize(static_cast<size_t>(w - out.data()));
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

#include "text/WidthConversion.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/ByteBlocks.h"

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

// Where a block needs widening the text is taken eight bytes at a time; a lane is one byte of
// the 64-bit word, and the masks below have the top bit of a lane set where that byte
// qualifies.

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

// Sixteen bytes at a time where it pays: a block that holds nothing to convert is
// copied whole.
using ByteBlocks::Any;
using ByteBlocks::Block;
using ByteBlocks::kBlock;
using ByteBlocks::LoadBlock;

// 0xFF in the bytes holding a half-width table character, 0 elsewhere.
inline Block HalfWidthBytes(Block block) {
    const Block digit = block - '0';
    const Block letter = (block | 0x20) - 'a';
    return reinterpret_cast<Block>(digit < 10) | reinterpret_cast<Block>(letter < 26);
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

namespace {

// For each set of lanes of an eight-lane half (bit k: lane k), those lanes in order as
// the bytes of a word in memory order, then zeros, and how many there are: the shuffle
// that gathers the half's written bytes to its front.
struct Gather {
    uint64_t lanes;
    uint64_t count;
};

constexpr std::array<Gather, 256> MakeGatherTable() {
    std::array<Gather, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        for (unsigned lane = 0; lane < 8; ++lane) {
            if (!(mask & (1u << lane))) continue;
            const unsigned place = static_cast<unsigned>(table[mask].count++);
            const unsigned shift =
                std::endian::native == std::endian::little ? 8 * place : 56 - 8 * place;
            table[mask].lanes |= uint64_t{lane} << shift;
        }
    }
    return table;
}
constexpr std::array<Gather, 256> kGather = MakeGatherTable();

// Where the target has byte shuffles only as an extension of its base instruction set
// (x86-64: SSSE3), the block loop is built for both and the loader picks one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SSSE3__)
#define SORVANE_BYTE_SHUFFLE_CLONES __attribute__((target_clones("default", "ssse3")))
#else
#define SORVANE_BYTE_SHUFFLE_CLONES
#endif

// Narrows whole blocks of s[0, n) into w, as long as two bytes beyond the block can be
// read; returns how far it got (a character boundary) and leaves w after what it wrote.
// A block without 0xEF is copied whole. In one with some, every lane is worked out at
// once: what it becomes (the half-width character where a table character begins, the
// byte itself elsewhere) and whether it is written (not where it is the second or third
// byte of a table character, which may have begun in the block before). The written
// lanes of each half are then gathered with one shuffle and stored together. Nothing
// branches on where the table characters lie and every block is 16 bytes on from the
// last, so text mixing full-width letters with anything else costs no mispredicted
// jumps and no block waits for the one before. Each half stores eight bytes; the output
// never runs ahead of the input, so those stores stay inside the buffer.
SORVANE_BYTE_SHUFFLE_CLONES
size_t NarrowBlocks(const char* s, size_t n, char*& out) {
    char* w = out;
    size_t i = 0;
    // 0xFF in the lanes of the block before where a table character began.
    Block previous = {};
    for (; i + kBlock + 2 <= n; i += kBlock) {
        const Block block = LoadBlock(s + i);
        if (!Any(reinterpret_cast<Block>(block == 0xEF) | previous)) {
            std::memcpy(w, s + i, kBlock);
            w += kBlock;
            continue;
        }
        const Block next = LoadBlock(s + i + 1);
        const Block after = LoadBlock(s + i + 2);
        // U+FF00 + code; the table characters are U+FF10-FF19, U+FF21-FF3A and
        // U+FF41-FF5A, each code + 0x20 in half width.
        const Block code = ((next & 1) << 6) | (after & 0x3F);
        const Block starts = reinterpret_cast<Block>(block == 0xEF) &
                             reinterpret_cast<Block>((next & 0xFE) == 0xBC) &
                             reinterpret_cast<Block>((after & 0xC0) == 0x80) &
                             (reinterpret_cast<Block>(static_cast<Block>(code - 0x10) < 10) |
                              reinterpret_cast<Block>(static_cast<Block>(code - 0x21) < 26) |
                              reinterpret_cast<Block>(static_cast<Block>(code - 0x41) < 26));
        // The starts one and two lanes back, across the edge from the block before.
        const Block inside = __builtin_shufflevector(previous, starts, 15, 16, 17, 18, 19, 20, 21,
                                                     22, 23, 24, 25, 26, 27, 28, 29, 30) |
                             __builtin_shufflevector(previous, starts, 14, 15, 16, 17, 18, 19, 20,
                                                     21, 22, 23, 24, 25, 26, 27, 28, 29);
        const Block bytes = (starts & (code + 0x20)) | (~starts & block);
        const unsigned written = ByteBlocks::LaneMask(~inside);
        const Gather& low = kGather[written & 0xFF];
        const Gather& high = kGather[written >> 8];
        // Built in registers: two stores read back as one would stall.
        using Words = uint64_t __attribute__((vector_size(16)));
        const Block lanes = reinterpret_cast<Block>(Words{low.lanes, high.lanes}) +
                            Block{0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8};
        const Block gathered = ByteBlocks::Shuffle(bytes, lanes);
        std::memcpy(w, &gathered, 8);
        w += low.count;
        std::memcpy(w, reinterpret_cast<const unsigned char*>(&gathered) + 8, 8);
        w += high.count;
        previous = starts;
    }
    // A table character begun in the last two lanes ends past them.
    unsigned char last[2];
    std::memcpy(last, reinterpret_cast<const unsigned char*>(&previous) + kBlock - 2, 2);
    out = w;
    return i + (last[0] ? 1 : last[1] ? 2 : 0);
}

}  // namespace

// One pass: the result is never longer than the text, so it is written into a buffer of
// the text's size, whole blocks at a time, the last few bytes one by one.
std::string RepAll2Han(const std::string& text) {
    if (text.empty()) return "";
    const char* s = text.data();
    const size_t n = text.size();
    std::string out(n, '\0');
    char* w = out.data();
    size_t i = NarrowBlocks(s, n, w);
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

#pragma once
// Text sixteen bytes at a time through the compiler's generic vectors (SSE2 or NEON,
// whatever the target has). A comparison of blocks gives 0xFF in the lanes where it
// holds and 0 elsewhere.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ByteBlocks {

using Block = unsigned char __attribute__((vector_size(16)));
inline constexpr size_t kBlock = sizeof(Block);

inline Block LoadBlock(const char* p) {
    Block block;
    std::memcpy(&block, p, kBlock);
    return block;
}

// Whether any lane of block is not 0.
inline bool Any(Block block) {
    uint64_t words[kBlock / 8];
    std::memcpy(words, &block, kBlock);
    uint64_t any = 0;
    for (const uint64_t word : words) any |= word;
    return any != 0;
}

// bytes[lanes[k]] in each lane k; every lane of lanes is below 16. A byte shuffle where
// the target has one.
inline Block Shuffle(Block bytes, Block lanes) {
#if defined(__clang__)
    Block out;
    for (size_t k = 0; k < kBlock; ++k) out[k] = bytes[lanes[k] & (kBlock - 1)];
    return out;
#else
    return __builtin_shuffle(bytes, lanes);
#endif
}

// One bit per lane of a block holding 0 or 0xFF in each (bit k: lane k, in memory order).
inline unsigned LaneMask(Block block) {
    uint64_t words[kBlock / 8];
    const Block ones = block & 1;
    std::memcpy(words, &ones, kBlock);
    unsigned mask = 0;
    for (size_t w = 0; w < kBlock / 8; ++w) {
        uint64_t word = words[w];
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        // Each lane's 1 lands on its own bit of the top byte.
        mask |= static_cast<unsigned>((word * 0x0102040810204080ULL) >> 56) << (8 * w);
    }
    return mask;
}

}  // namespace ByteBlocks

// CRC-32 (the IEEE polynomial, as zip and PNG use it) over the card's structures and
// every stored packet. Slice-by-8, so that checking a full-HD recording costs little
// next to reading it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovra::base
{

// Continues a CRC: pass 0 to start, or the result of the previous piece.
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);

// Whether a stored checksum is the computed one. Fuzzing builds take every checksum as
// right, so that the fuzzer's changed bytes reach the checks and parsers behind it.
inline bool ChecksumMatches(uint32_t computed, uint32_t stored)
{
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    (void)computed;
    (void)stored;
    return true;
#else
    return computed == stored;
#endif
}

} // namespace tovra::base

// CRC-32 (the IEEE polynomial, as zip and PNG use it) over the card's structures and
// every stored packet. Slice-by-8, so that checking a full-HD recording costs little
// next to reading it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovra::kuv
{

// Continues a CRC: pass 0 to start, or the result of the previous piece.
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);

} // namespace tovra::kuv

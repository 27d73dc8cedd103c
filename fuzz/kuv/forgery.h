// A forger's tools for the fuzz targets: puts every checksum right again after bytes were
// changed (a single-recording container, or a card's store file with its index and each
// recording), and changes the values a forger would change (lengths, start times, time
// bases, picture sizes, packet times), keeping an index entry's copies of the header's
// values in step. Whatever the reader then refuses, it refuses because of the values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovra::fuzz
{

// True for a store file (it begins with the store's magic), false for a container file.
bool IsStore(const std::vector<uint8_t>& bytes);

// Recomputes every checksum the reader compares, where the numbers they depend on lie
// inside the bytes; the rest is left for the reader to refuse.
void RecomputeChecksums(std::vector<uint8_t>& bytes);

// Changes one value of one recording, chosen by `choice`, to a value chosen by `pick` (a
// bound, a neighbour of the old value, or any number); the checksums are left stale.
void ForgeValue(std::vector<uint8_t>& bytes, uint64_t choice, uint64_t pick);

} // namespace tovra::fuzz

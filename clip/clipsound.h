// The clip's sound when it is encoded again: each recording's sound decoded, brought to the
// first recording's rate and channels, trimmed or padded with silence to exactly the length
// of that recording's pictures in the clip, and encoded as AAC. So the sound of every
// recording starts with its first picture, whatever was missing or left over.
//
// Threads: the exporting thread.
#pragma once

#include "clip/clipwriter.h"
#include "media/recordingpackets.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tovra::clip
{

class SoundTrack
{
public:
    SoundTrack();
    ~SoundTrack();
    // Adds the AAC stream to the writer (before it starts).
    bool Open(int sampleRate, int channels, ClipWriter& writer, std::string& error);
    // A recording's share: its sound from fromUs on, lengthUs long, goes to the clip at
    // clipStartUs. stream is null for a recording without sound (silence).
    bool BeginPiece(const PacketStream* stream, int64_t fromUs, int64_t lengthUs,
                    int64_t clipStartUs, std::string& error);
    // One stored packet of the recording's sound; pts in the stream's clock.
    bool Feed(const std::vector<uint8_t>& data, int64_t pts, std::string& error);
    // Pads or trims the share to its length.
    bool EndPiece(std::string& error);
    // Encodes what is left.
    bool Finish(std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// One AAC frame of silence for a stream of that rate and channel count (to fill a gap in a
// copied sound stream), and its length in samples; empty when it cannot be made.
std::vector<uint8_t> SilentAacFrame(int sampleRate, int channels, int& samples);

} // namespace tovra::clip

// Encoders of the card tool on libavcodec: H.264 through libx264, AAC through the native
// encoder, JPEG through the MJPEG encoder. Single-threaded encoders, so that the same
// input always gives the same bytes and a card is made the same way every time.
#pragma once

#include "kuv/format.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFrame;

namespace tovra::kuvcard
{

struct EncodedPacket {
    std::vector<uint8_t> data;
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t duration = 0;
    bool key = false;
};

struct EncodedStream {
    kuv::StreamInfo info;
    std::vector<EncodedPacket> packets;
};

struct VideoSettings {
    int width = 640;
    int height = 360;
    int fps = 15;
    int64_t bitRate = 0; // 0: constant quality
    std::string preset = "ultrafast";
};

class H264Encoder
{
public:
    H264Encoder();
    ~H264Encoder();
    // False (with a reason) when libx264 is missing or refuses the settings.
    bool Open(const VideoSettings& settings, uint8_t channel, std::string& error);
    // A YUV 4:2:0 frame of the opened size to fill before Encode.
    AVFrame* Frame();
    bool Encode(int64_t frameIndex);
    bool Finish(EncodedStream& out);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

class AacEncoder
{
public:
    AacEncoder();
    ~AacEncoder();
    bool Open(int sampleRate, int64_t bitRate, std::string& error);
    // Mono float samples in -1..1; any count, buffered into encoder frames.
    bool Encode(const float* samples, size_t count);
    bool Finish(EncodedStream& out);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// A JPEG of a YUV 4:2:0 picture (full-range), empty on failure.
std::vector<uint8_t> EncodeJpeg(const AVFrame* yuv);
// A YUV 4:2:0 frame of a size, owned by the caller (av_frame_free).
AVFrame* AllocFrame(int width, int height, bool fullRange);

// Puts encoded streams into a recording: packets interleaved by decode time, each stream's
// bytes appended to the media section in that order; sets the duration from the video.
void AssembleRecording(std::vector<EncodedStream>& streams, kuv::Recording& recording);

} // namespace tovra::kuvcard

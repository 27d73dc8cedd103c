/*
 * Works out, from a recording's stream and packet tables alone, the time bases and packet times of
 * its AVI copy, or the reason why none can be made. PlanAvi groups the packets by stream, checks
 * each group's set-up bytes and stored times, picks a time base, converts the times into it and
 * bounds the frame count. The first problem ends the work and may leave the output partly filled,
 * so the plan counts only when the returned text is empty.
 */
#include "kuv/aviplan.h"

#include <algorithm>
#include <numeric>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace tovra::kuv
{
namespace
{

constexpr int64_t kAacFrameSamples = 1024;

// Divides both terms by their greatest common divisor: 3000/90000 becomes 1/30. They must not both
// be zero, as the divisor would then be zero too.
AviTimeBase Reduced(int64_t num, int64_t den)
{
    const int64_t g = std::gcd(num, den);
    return {num / g, den / g};
}

// x stored ticks of num/den seconds, in ticks of the AVI time base, rounded to nearest.
int64_t Rescale(int64_t x, const StreamInfo& s, const AviTimeBase& tb)
{
    // At 48000 Hz an AAC frame of 1024 samples gives the base 8/375, so 1920 ticks of 1/90000
    // become 1920 * 375 / (90000 * 8) = 1.
    return av_rescale_rnd(x, int64_t(s.timeBaseNum) * tb.den, int64_t(s.timeBaseDen) * tb.num,
                          AV_ROUND_NEAR_INF);
}

bool StartsWithStartCode(const std::vector<uint8_t>& b)
{
    return (b.size() >= 3 && b[0] == 0 && b[1] == 0 && b[2] == 1) ||
           (b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 1);
}

} // namespace

bool AacSetupIsUsable(const std::vector<uint8_t>& setup)
{
    if (setup.empty())
        return true;
    // Bits: 5 object type (31: 6 more), 4 sampling rate index (15: 24-bit rate follows).
    uint64_t bits = 0;
    // The first eight bytes are packed with the first one highest and missing ones as zero, so
    // take stays inside 64 bits: at most 39 are used.
    for (size_t i = 0; i < 8; ++i)
        bits = bits << 8 | (i < setup.size() ? setup[i] : 0);
    int at = 0;
    auto take = [&](int n) {
        const auto v = uint32_t(bits >> (64 - at - n) & ((1u << n) - 1));
        at += n;
        return v;
    };
    uint32_t object = take(5);
    if (object == 31)
        object = 32 + take(6);
    const uint32_t rateIndex = take(4);
    uint32_t explicitRate = 0;
    if (rateIndex == 15)
        explicitRate = take(24);
    // Adding 7 rounds up to whole bytes. For 12 10 (hex) the object type is 2 and the rate index
    // 4, at is 9, and the 13 bits needed fit in the 2 bytes given.
    if (size_t(at + 4 + 7) / 8 > setup.size()) // the channel field must be there too
        return false;
    return object != 0 && (rateIndex < 13 || (rateIndex == 15 && explicitRate != 0));
}

bool IsWholeJpeg(const uint8_t* data, size_t size)
{
    return size >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[size - 2] == 0xFF &&
           data[size - 1] == 0xD9;
}

std::string PlanAvi(const std::vector<StreamInfo>& streams, const std::vector<PacketInfo>& packets,
                    AviPlan& out)
{
    out = AviPlan();
    out.timeBase.resize(streams.size());
    out.dts.assign(packets.size(), 0);
    out.pts.assign(packets.size(), 0);
    // Each stream's packets in stored (decode) order.
    std::vector<std::vector<size_t>> of(streams.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        // Checked before the number is used to index the per-stream lists.
        if (packets[i].stream >= streams.size())
            return "a packet names a stream that does not exist";
        of[packets[i].stream].push_back(i);
    }
    for (size_t k = 0; k < streams.size(); ++k) {
        const StreamInfo& s = streams[k];
        const auto& idx = of[k];
        if (s.kind == StreamKind::Video && !s.extradata.empty() &&
            !StartsWithStartCode(s.extradata))
            return "the video's set-up bytes are not an H.264 byte stream";
        if (s.kind == StreamKind::Audio && s.codec == Codec::Aac && !AacSetupIsUsable(s.extradata))
            return "the sound's AAC set-up bytes are not usable";
        // Equal times are refused as well. Only neighbours within one stream are compared, so
        // streams may interleave freely.
        for (size_t j = 1; j < idx.size(); ++j)
            if (packets[idx[j]].dts <= packets[idx[j - 1]].dts)
                return "the decode times of a stream do not increase";
        for (size_t i : idx)
            if (packets[i].pts < packets[i].dts)
                return "a packet is shown before it is decoded";
        // A stream without packets still gets a valid time base, since WriteAvi adds it to the
        // file all the same.
        if (idx.empty()) {
            out.timeBase[k] = Reduced(s.timeBaseNum, s.timeBaseDen);
            continue;
        }
        const int64_t first = packets[idx[0]].dts;
        AviTimeBase& tb = out.timeBase[k];
        if (s.kind == StreamKind::Video) {
            // The frame grid: the closest two frames come, but no finer than the fastest
            // rate; a constant-rate video keeps its own frame duration.
            int64_t grid = INT64_MAX;
            for (size_t j = 1; j < idx.size(); ++j)
                grid = std::min(grid, packets[idx[j]].dts - packets[idx[j - 1]].dts);
            // Rounds up the stored ticks in one step at the fastest rate: a base of 1/90000 gives
            // 375.
            const int64_t finest = (int64_t(s.timeBaseDen) + kMaxAviFrameRate * s.timeBaseNum - 1) /
                                   (kMaxAviFrameRate * int64_t(s.timeBaseNum));
            // A single frame leaves no gap to measure, so grid falls back to 1 and finest decides.
            grid = std::max<int64_t>({grid == INT64_MAX ? 1 : grid, finest, 1});
            // Dividing the limit avoids overflow and keeps the numerator below within the int that
            // AVRational holds.
            if (grid > INT32_MAX / int64_t(s.timeBaseNum))
                return "the video's frame interval is not usable";
            tb = Reduced(int64_t(s.timeBaseNum) * grid, s.timeBaseDen);
            int64_t last = -1;
            for (size_t i : idx) {
                int64_t dts = av_rescale_rnd(packets[i].dts - first, 1, grid, AV_ROUND_NEAR_INF);
                // Frames closer than the grid can round to one step, so the later one is pushed
                // on. With a grid of 375, offsets 0, 100 and 800 round to 0, 0 and 2 and become 0,
                // 1 and 2.
                dts = std::max(dts, last + 1);
                last = dts;
                out.dts[i] = dts;
                out.pts[i] = std::max(
                    dts, av_rescale_rnd(packets[i].pts - first, 1, grid, AV_ROUND_NEAR_INF));
            }
        } else {
            // The AVI's own sound time base: one AAC frame, or one PCM sample.
            tb = Reduced(s.codec == Codec::Aac ? kAacFrameSamples : 1, s.sampleRate);
            const int64_t base = Rescale(first, s, tb);
            int64_t last = -1;
            for (size_t i : idx) {
                const int64_t dts = Rescale(packets[i].dts, s, tb) - base;
                // Sound is not pushed on as video is. AAC packets at half-frame spacing round to
                // 0, 1, 1, and the third is refused.
                if (dts <= last)
                    return "the sound's time stamps do not fit its sample rate";
                last = dts;
                out.dts[i] = dts;
                out.pts[i] = std::max(dts, Rescale(packets[i].pts, s, tb) - base);
            }
        }
        // The muxer writes an empty frame for every grid step without one (video, AAC).
        const bool filled = s.kind == StreamKind::Video || s.codec == Codec::Aac;
        // The times increase, so the last one is the largest and bounds the whole stream, filled
        // gaps included.
        if (filled && out.dts[idx.back()] >= kMaxAviFrames)
            return "a stream's time stamps span too many frames";
        for (size_t j = 1; filled && j < idx.size(); ++j)
            if (out.dts[idx[j]] - out.dts[idx[j - 1]] > kMaxAviSkippedFrames)
                return "a stream's time stamps leave too long a gap";
    }
    return "";
}

} // namespace tovra::kuv

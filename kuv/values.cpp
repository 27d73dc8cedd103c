#include "kuv/values.h"

#include "base/cameraclock.h"
#include "kuv/numbertext.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace tovra::kuv
{
namespace
{

std::string Seconds(double ms)
{
    return FixedNumber(ms / 1000.0, 3) + " s";
}

// A time of ticks in a stream's clock, in milliseconds. A double holds the stored times
// (at most 2^48 ticks of at most a second) closely enough to compare lengths.
double TicksToMs(int64_t ticks, const StreamInfo& s)
{
    return double(ticks) * 1000.0 * double(s.timeBaseNum) / double(s.timeBaseDen);
}

struct Span {
    bool any = false;
    double firstMs = 0; // the earliest presentation time
    double endMs = 0;   // the latest presentation time plus its duration
    int64_t count = 0;
};

} // namespace

int64_t LengthToleranceMs(int64_t lengthMs)
{
    return std::max<int64_t>(1000, lengthMs / 20);
}

std::string CheckStartTime(const std::string& name, uint32_t startTime)
{
    const auto named = StartTimeOfName(name);
    if (!named)
        return "the name does not read as the moment the recording started";
    if (*named != startTime)
        return "the start time " + base::CameraClockText(startTime) +
               " is not the moment the name gives (" + base::CameraClockText(*named) + ")";
    return {};
}

std::string CheckEntryValues(const IndexEntry& e, const RecordingHeader& h)
{
    if (auto reason = CheckStartTime(e.name, e.startTime); !reason.empty())
        return reason;
    if (e.type == kTypePhoto) {
        if (e.durationMs != 0)
            return "a photo has a length of " + Seconds(e.durationMs);
        if (e.value != h.sections[kSectionPhoto].length)
            return "the listed photo size (" + std::to_string(e.value) +
                   " bytes) is not the photo's (" +
                   std::to_string(h.sections[kSectionPhoto].length) + " bytes)";
    } else if (e.value != e.durationMs) {
        return "the listed length (" + Seconds(e.value) + ") is not the recording's (" +
               Seconds(e.durationMs) + ")";
    }
    const uint32_t known = kEntryChannelMask | kEntryAudio | kEntryGps | kEntryGsensor;
    if ((e.flags & ~known) != 0)
        return "the listed flags hold bits that mean nothing";
    if (((e.flags & kEntryGps) != 0) != (h.sections[kSectionGps].count > 0))
        return "the listed GPS bit does not match the GPS track";
    if (((e.flags & kEntryGsensor) != 0) != (h.sections[kSectionGsensor].count > 0))
        return "the listed G-sensor bit does not match the G-sensor track";
    return {};
}

std::string CheckRecordingValues(const IndexEntry& e, const RecordingHeader& h,
                                 const std::vector<StreamInfo>& streams,
                                 const std::vector<PacketInfo>& packets)
{
    std::vector<Span> spans(streams.size());
    for (const PacketInfo& p : packets) {
        Span& s = spans[p.stream];
        const StreamInfo& info = streams[p.stream];
        const double at = TicksToMs(p.pts, info);
        const double end = TicksToMs(p.pts + int64_t(p.duration), info);
        s.firstMs = s.any ? std::min(s.firstMs, at) : at;
        s.endMs = s.any ? std::max(s.endMs, end) : end;
        s.any = true;
        ++s.count;
    }
    uint32_t videos = 0;
    bool sound = false;
    double picturesEndMs = 0;
    for (size_t k = 0; k < streams.size(); ++k) {
        if (streams[k].kind == StreamKind::Video) {
            ++videos;
            picturesEndMs = std::max(picturesEndMs, spans[k].endMs);
        } else {
            sound = true;
        }
    }
    if ((e.flags & kEntryChannelMask) != (videos & kEntryChannelMask) ||
        ((e.flags & kEntryAudio) != 0) != sound)
        return "the listed channel and sound bits do not match the streams";
    // The length is what a player shows and what a clip takes from the recording; it must
    // be the length of its pictures.
    const double lengthMs = h.durationMs;
    const double tolerance = double(LengthToleranceMs(h.durationMs));
    if (std::fabs(lengthMs - picturesEndMs) > tolerance)
        return "the length of " + Seconds(lengthMs) + " disagrees with its pictures' times (" +
               Seconds(picturesEndMs) + ")";
    for (size_t k = 0; k < streams.size(); ++k) {
        const Span& s = spans[k];
        const bool video = streams[k].kind == StreamKind::Video;
        if (!s.any)
            continue;
        // An imported file's sound may outlast its pictures, but not by more than their
        // length: a stream that runs on for hours after them is forged.
        if (s.endMs > 2 * lengthMs + tolerance)
            return std::string(video ? "a video" : "the sound") + " runs on to " +
                   Seconds(s.endMs) + ", past twice the length of " + Seconds(lengthMs);
        // A clock far finer than its frames' times puts every picture into an instant.
        const double spanMs = std::max(0.0, s.endMs - s.firstMs);
        if (video && double(s.count - 1) * 1000.0 > double(kMaxPicturesPerSecond) * spanMs)
            return "a video's " + std::to_string(s.count) + " pictures come within " +
                   Seconds(spanMs) + ", more than " + std::to_string(kMaxPicturesPerSecond) +
                   " a second";
    }
    return {};
}

} // namespace tovra::kuv

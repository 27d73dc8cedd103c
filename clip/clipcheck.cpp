// The look at every recording of a stretch before a clip is written: what opens, which
// cameras each has, where its shown pictures are damaged, and whether a clip as recorded can
// join them.
#include "clip/clipjob.h"

#include <algorithm>
#include <cstdlib>

namespace tovra::clip
{
namespace
{

// The key frame times of a stream, in microseconds of the recording, in order.
std::vector<int64_t> KeyTimes(const PieceReader& reader, int stream)
{
    std::vector<int64_t> keys;
    const PacketStream& info = reader.Streams()[size_t(stream)];
    for (const auto& p : reader.Packets())
        if (p.stream == stream && p.key)
            keys.push_back(FromStream(info, p.pts));
    // Stored order need not be the order of pts, and the binary search in DamagedSpans needs
    // ascending times.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Half-open, in microseconds of the recording: fromUs is 0 where no key frame stands before the
// damage, toUs is INT64_MAX where none follows it.
struct Span {
    int64_t fromUs, toUs;
};

// The stretches of the piece's shown streams that cannot be shown: from the key frame at or
// before each damaged picture to the first key frame after it, merged, in order.
std::vector<Span> DamagedSpans(const Job& job, const Piece& piece, const PieceReader& reader,
                               const std::vector<int>& streams)
{
    std::vector<Span> spans;
    std::vector<uint8_t> bytes;
    std::string ignored;
    for (const int s : streams) {
        const PacketStream& info = reader.Streams()[size_t(s)];
        // The cut reaches back to a key frame before fromMs, and damage there counts too, since
        // the stretch's first pictures may be decoded from it.
        const KeyCut cut = CutAtKeys(reader, s, ToStream(info, piece.fromMs * 1000),
                                     ToStream(info, piece.toMs * 1000));
        const std::vector<int64_t> keys = KeyTimes(reader, s);
        for (const size_t i : cut.packets) {
            // The empty list looks like an undamaged piece, so the caller must test Stopped()
            // before it uses the result.
            if (job.request.cancel && job.request.cancel->load())
                return {};
            const auto& p = reader.Packets()[i];
            if (ReadPacket(reader, i, bytes, ignored))
                continue;
            const int64_t at = FromStream(info, p.pts);
            // The search is for a strictly later key frame, so a damaged key frame begins its own
            // span: with keys at 0, 1000000 and 2000000, damage at 1000000 or at 1400000 gives
            // 1000000 to 2000000.
            auto after = std::upper_bound(keys.begin(), keys.end(), at);
            const int64_t before = after == keys.begin() ? 0 : *std::prev(after);
            spans.push_back({before, after == keys.end() ? INT64_MAX : *after});
        }
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.fromUs < b.fromUs; });
    std::vector<Span> merged;
    for (const Span& s : spans) {
        // Spans that only touch are joined too: 0 to 1 s and 1 to 2 s become 0 to 2 s. The
        // cameras' spans are mixed here, so damage in one takes the time from both.
        if (!merged.empty() && s.fromUs <= merged.back().toUs)
            merged.back().toUs = std::max(merged.back().toUs, s.toUs);
        else
            merged.push_back(s);
    }
    return merged;
}

// The piece's readable parts around the damaged spans; the share left out in leftOutMs.
std::vector<Piece> ReadableParts(const Piece& piece, const std::vector<Span>& damaged,
                                 int64_t& leftOutMs)
{
    std::vector<Piece> parts;
    int64_t from = piece.fromMs;
    for (const Span& s : damaged) {
        // A part ends at the damaged span's key frame (the cut stops before it) and the next
        // starts at the key frame after it.
        const int64_t endMs = std::min(piece.toMs, s.fromUs / 1000);
        if (endMs > from) {
            Piece part = piece;
            part.fromMs = from;
            part.toMs = endMs;
            parts.push_back(part);
        }
        // Starts are rounded up and ends down to whole milliseconds. A key frame at 5005005 us
        // gives 5006; 5005 would lie before it, and CutAtKeys would go back to the damaged
        // pictures. INT64_MAX is caught first because adding 999 would overflow it.
        from = s.toUs == INT64_MAX ? piece.toMs : std::max(from, (s.toUs + 999) / 1000);
        if (from >= piece.toMs)
            break;
    }
    if (from < piece.toMs) {
        Piece part = piece;
        part.fromMs = from;
        parts.push_back(part);
    }
    // A piece of 0 to 10000 ms damaged from 3 s to 5 s keeps 0 to 3000 and 5000 to 10000, which
    // leaves out 2000.
    leftOutMs = piece.toMs - piece.fromMs;
    for (const Piece& p : parts)
        leftOutMs -= p.toMs - p.fromMs;
    return parts;
}

// As recorded, a recording must match the first one's picture size, rate and sound.
bool Joins(Job& job, const Piece& piece, const PieceReader& reader)
{
    const ClipRequest& r = job.request;
    const Shape& s = job.shape;
    const std::string& name = piece.recording.name;
    const bool rearClip = r.channels == Channels::Rear;
    const int vs = VideoStream(reader, rearClip ? 1 : 0), as = SoundStream(reader);
    const PacketStream& v = reader.Streams()[size_t(vs)];
    const PacketStream* a = as >= 0 ? &reader.Streams()[size_t(as)] : nullptr;
    const int w = rearClip ? s.rearWidth : s.frontWidth;
    const int h = rearClip ? s.rearHeight : s.frontHeight;
    if (v.width != w || v.height != h)
        return job.Fail(ClipFault::OtherPictureSize, name,
                        "the recording " + name + " has pictures of " + std::to_string(v.width) +
                            "x" + std::to_string(v.height) + ", not " + std::to_string(w) + "x" +
                            std::to_string(h) +
                            " as the first one: a clip as recorded cannot join them (the stamped "
                            "form scales them)");
    const int64_t frameUs = FrameUs(reader, vs);
    // One per cent apart still joins: against 33333 us, 33366 differs by 33 (3300 is not above
    // 33333), while 40000 differs by 6667 and is refused.
    if (std::abs(frameUs - s.frameUs) * 100 > s.frameUs) {
        const auto rate = [](int64_t us) { return FixedText(1e6 / double(us), 2); };
        return job.Fail(ClipFault::OtherPictureRate, name,
                        "the recording " + name + " has " + rate(frameUs) +
                            " pictures a second, not " + rate(s.frameUs) +
                            " as the first one: a clip as recorded cannot join them (the "
                            "stamped form can)");
    }
    // A recording without sound passes, and where AAC is copied FillSilence covers its time. The
    // set-up must be equal because the MP4's sound stream is given only the first one's.
    if (r.sound && s.sound && a &&
        (a->codec != s.audio.codec || a->sampleRate != s.audio.sampleRate ||
         a->audioChannels != s.audio.audioChannels || a->setup != s.audio.setup))
        return job.Fail(ClipFault::OtherSound, name,
                        "the recording " + name +
                            " has sound of another kind than the first one: a clip as recorded "
                            "cannot join them (leave the sound out, or use the stamped form)");
    return true;
}

} // namespace

// Replaces job.pieces by their readable parts, in order. A recording that cannot be used becomes
// an omission and the check goes on; false means that the job was stopped, that a recording cannot
// join a clip as recorded, or that nothing is left. The new list grows in kept, so a return from
// inside the loop leaves job.pieces as planned.
bool CheckPieces(Job& job)
{
    const ClipRequest& r = job.request;
    const bool both = r.channels == Channels::Side || r.channels == Channels::Pip;
    const bool front = r.channels != Channels::Rear;
    const bool rear = r.channels != Channels::Front;
    std::vector<Piece> kept;
    // Three flags, because the two picture sizes and the rate with the sound may each come from a
    // different recording: the first usable one that has them.
    bool shapeSet = false, frontSize = false, rearSize = false;
    Shape& s = job.shape;
    // The share of the whole progress that the check takes; Job::Progress spreads the writing over
    // the rest.
    job.checkShare = r.stamp ? 0.05 : 0.4;
    int64_t stretchMs = 0, checkedMs = 0;
    for (const Piece& p : job.pieces)
        stretchMs += p.toMs - p.fromMs;
    for (const Piece& planned : job.pieces) {
        // Called before the piece is looked at, so it counts the earlier ones: with pieces of 60 s
        // and 180 s the second begins at 0.25. The 1 avoids a division by zero.
        job.CheckProgress(double(checkedMs) / double(std::max<int64_t>(1, stretchMs)));
        checkedMs += planned.toMs - planned.fromMs;
        if (job.Stopped())
            return false;
        const std::string& name = planned.recording.name;
        const int64_t shareMs = planned.toMs - planned.fromMs;
        const auto leaveOut = [&](OmissionReason why, int64_t ms) {
            job.omissions.push_back({name, why, ms});
        };
        PieceReader reader;
        std::string why;
        // The reason is kept out of job.error, where any text makes Stopped() true and would end
        // the check over one recording.
        if (!reader.Open(job, planned, why)) {
            leaveOut(reader.Fault() == OpenedRecording::Fault::CardGone
                         ? OmissionReason::CardGone
                         : OmissionReason::Unreadable,
                     shareMs);
            continue;
        }
        const int fs = VideoStream(reader, 0), rs = VideoStream(reader, 1);
        const int as = SoundStream(reader);
        Piece piece = planned;
        piece.hasFront = front && fs >= 0;
        piece.hasRear = rear && rs >= 0;
        if (!piece.hasFront && !piece.hasRear) {
            leaveOut(fs < 0 && front ? OmissionReason::NoFrontPicture
                                     : OmissionReason::NoRearPicture,
                     shareMs);
            continue;
        }
        std::vector<int> shown;
        if (piece.hasFront)
            shown.push_back(fs);
        if (piece.hasRear)
            shown.push_back(rs);
        // CutAtKeys comes back empty only for a stream with no key frame at all. One such camera
        // among those shown leaves out the whole recording, even if the other is readable.
        bool keyed = true;
        for (const int st : shown)
            keyed = keyed && !CutAtKeys(reader, st,
                                        ToStream(reader.Streams()[size_t(st)], piece.fromMs * 1000),
                                        ToStream(reader.Streams()[size_t(st)], piece.toMs * 1000))
                                  .packets.empty();
        if (!keyed) {
            leaveOut(OmissionReason::NoKeyFrame, shareMs);
            continue;
        }
        int64_t damagedMs = 0;
        const std::vector<Piece> parts =
            ReadableParts(piece, DamagedSpans(job, piece, reader, shown), damagedMs);
        if (job.Stopped())
            return false;
        if (damagedMs > 0)
            leaveOut(OmissionReason::DamagedPictures, damagedMs);
        if (parts.empty())
            continue;
        // The parts stay in the clip, so only their time is reported: of 10000 ms with 2000
        // damaged, 8000.
        if (both && !piece.hasFront)
            leaveOut(OmissionReason::FrontDrawnBlack, shareMs - damagedMs);
        if (both && !piece.hasRear)
            leaveOut(OmissionReason::RearDrawnBlack, shareMs - damagedMs);

        const auto& streams = reader.Streams();
        if (!frontSize && fs >= 0) {
            s.frontWidth = streams[size_t(fs)].width;
            s.frontHeight = streams[size_t(fs)].height;
            frontSize = true;
        }
        if (!rearSize && rs >= 0) {
            s.rearWidth = streams[size_t(rs)].width;
            s.rearHeight = streams[size_t(rs)].height;
            rearSize = true;
        }
        if (!shapeSet) {
            shapeSet = true;
            s.frameUs = FrameUs(reader, shown.front());
            const PacketStream* a = as >= 0 ? &streams[size_t(as)] : nullptr;
            // Settled once for the clip: if this recording has no usable sound, later ones do not
            // change that.
            s.sound = a && a->sampleRate > 0 && a->audioChannels > 0;
            if (s.sound)
                s.audio = *a;
        } else if (!r.stamp && !Joins(job, piece, reader)) {
            return false;
        }
        kept.insert(kept.end(), parts.begin(), parts.end());
    }
    // A camera no recording has takes the other's size in the layout.
    if (!frontSize) {
        s.frontWidth = s.rearWidth;
        s.frontHeight = s.rearHeight;
    }
    if (!rearSize) {
        s.rearWidth = s.frontWidth;
        s.rearHeight = s.frontHeight;
    }
    // ExportAsRecorded cuts these parts again and fails on a damaged picture, so the damaged spans
    // must be gone from the list by now.
    job.pieces = std::move(kept);
    if (job.pieces.empty())
        return job.Fail(ClipFault::NothingReadable, {}, "no recording of the stretch can be read");
    return true;
}

} // namespace tovra::clip

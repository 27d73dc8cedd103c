/*
 * Finds which privacy boxes apply to a picture at a given time and blurs them into a frame's
 * planes. Two ClipBlur forms share one time lookup: one holds box sets handed over at
 * construction, the other loads a recording's boxes from a store in Begin, so Begin must succeed
 * before At can find that recording. The lookup matches by milliseconds within a recording, grows
 * each box by a margin, and hands back plain rectangles in the picture's pixels. BlurFrame takes
 * such rectangles and scales them to each plane of a planar 8-bit frame.
 */
#include "clip/clipblur.h"

#include "privacy/blur.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace tovra::clip
{
namespace
{

// The box file's margin around every box, as a fraction of its size.
constexpr double kMargin = 0.08;
// Boxes this close in time are the same picture's (a time rounded to the millisecond).
constexpr int64_t kSameMs = 2;

// One recording's boxes ordered by time, per track.
class TimedSet
{
public:
    explicit TimedSet(const privacy::BoxSet& set)
    {
        for (const privacy::BoxTrack& t : set.tracks) {
            Track track{t.channel, {}};
            for (const auto& [picture, box] : t.boxes)
                track.boxes.push_back({box.timeMs, picture, box.rect});
            // The binary searches below need the boxes in time order; the picture number settles
            // boxes with equal times.
            std::sort(track.boxes.begin(), track.boxes.end(), [](const Box& a, const Box& b) {
                return std::tie(a.ms, a.picture) < std::tie(b.ms, b.picture);
            });
            m_tracks.push_back(std::move(track));
        }
    }

    // Each track answers for itself. With boxes at 1000 and 1033 ms, asking for 1032 or 1002 gives
    // just the one box within kSameMs; asking for 1016 gives each neighbour no further off than
    // kBlurNearMs, so possibly both.
    std::vector<cv::Rect> At(privacy::Channel channel, int64_t ms, cv::Size size) const
    {
        std::vector<cv::Rect> out;
        for (const Track& t : m_tracks) {
            if (t.channel != channel || t.boxes.empty())
                continue;
            const auto after = std::lower_bound(t.boxes.begin(), t.boxes.end(), ms,
                                                [](const Box& b, int64_t at) { return b.ms < at; });
            // The search finds the first box at or after ms, so a box timed slightly earlier than
            // asked needs its own test on the previous entry below.
            if (after != t.boxes.end() && after->ms - ms <= kSameMs) {
                Add(out, after->rect, size);
                continue;
            }
            if (after != t.boxes.begin() && ms - std::prev(after)->ms <= kSameMs) {
                Add(out, std::prev(after)->rect, size);
                continue;
            }
            // No box belongs to this very picture. Both neighbours are taken rather than one
            // position worked out between them, so the blur covers where the object was and where
            // it will be.
            if (after != t.boxes.begin() && ms - std::prev(after)->ms <= kBlurNearMs)
                Add(out, std::prev(after)->rect, size);
            if (after != t.boxes.end() && after->ms - ms <= kBlurNearMs)
                Add(out, after->rect, size);
        }
        return out;
    }

    // The box of each track's last picture at or before ms, while its next box is the next
    // picture's (the picture on screen then is that one).
    std::vector<cv::Rect> Shown(privacy::Channel channel, int64_t ms, cv::Size size) const
    {
        std::vector<cv::Rect> out;
        for (const Track& t : m_tracks) {
            if (t.channel != channel || t.boxes.empty())
                continue;
            // The tolerance is added to ms, so a box at 1033 already counts as shown when 1031 is
            // asked.
            const auto next = std::upper_bound(t.boxes.begin(), t.boxes.end(), ms + kSameMs,
                                               [](int64_t at, const Box& b) { return at < b.ms; });
            if (next == t.boxes.begin())
                continue;
            const auto shown = std::prev(next);
            // Pictures 10 and 11 follow on, so box 10 holds until 11 is due, however long that
            // takes. Before a gap, or after the track's last box, it holds for kBlurNearMs only.
            const bool within = next != t.boxes.end() && next->picture == shown->picture + 1;
            if (within || ms - shown->ms <= kBlurNearMs)
                Add(out, shown->rect, size);
        }
        return out;
    }

private:
    struct Box {
        int64_t ms = 0;
        int picture = 0;
        cv::Rect rect;
    };
    struct Track {
        privacy::Channel channel;
        std::vector<Box> boxes; // by time
    };

    // Both lookups add boxes through here with the same margin, so one stored box gives equal
    // rectangles from either; BoxesShownAt relies on that to drop repeats.
    static void Add(std::vector<cv::Rect>& out, const cv::Rect& r, cv::Size size)
    {
        const cv::Rect grown = privacy::Grow(r, kMargin, size);
        if (!grown.empty())
            out.push_back(grown);
    }

    std::vector<Track> m_tracks;
};

std::vector<BlurRect> Plain(const std::vector<cv::Rect>& boxes)
{
    std::vector<BlurRect> out;
    out.reserve(boxes.size());
    for (const cv::Rect& r : boxes)
        out.push_back({r.x, r.y, r.width, r.height});
    return out;
}

privacy::Channel ChannelOf(int camera)
{
    return camera == 1 ? privacy::Channel::Rear : privacy::Channel::Front;
}

class SetsBlur final : public ClipBlur
{
public:
    explicit SetsBlur(std::vector<privacy::BoxSet> sets)
    {
        // emplace keeps the first set when two carry the same recording name.
        for (const privacy::BoxSet& s : sets)
            m_sets.emplace(s.recording, TimedSet(s));
    }

    bool Begin(const std::string&, std::string&) override { return true; }

    std::vector<BlurRect> At(const std::string& recording, int camera, int64_t ms, int width,
                             int height) override
    {
        const auto it = m_sets.find(recording);
        if (it == m_sets.end())
            return {};
        return Plain(it->second.At(ChannelOf(camera), ms, cv::Size(width, height)));
    }

private:
    std::map<std::string, TimedSet> m_sets;
};

class StoreBlur final : public ClipBlur
{
public:
    explicit StoreBlur(privacy::BoxStore store) : m_store(std::move(store)) {}

    bool Begin(const std::string& recording, std::string& error) override
    {
        // ExportClip calls Begin once for each piece, so a recording split around damage comes
        // here again; its boxes are loaded once.
        if (m_sets.count(recording))
            return true;
        privacy::BoxStore::Loaded loaded = m_store.Load(recording);
        // Nothing is kept on a refusal, so a later Begin for this recording tries the store again.
        if (!loaded.refused.empty()) {
            error = "the blur boxes of " + recording + " cannot be read: " + loaded.refused;
            return false;
        }
        m_sets.emplace(recording, TimedSet(loaded.set));
        return true;
    }

    std::vector<BlurRect> At(const std::string& recording, int camera, int64_t ms, int width,
                             int height) override
    {
        const auto it = m_sets.find(recording);
        if (it == m_sets.end())
            return {};
        return Plain(it->second.At(ChannelOf(camera), ms, cv::Size(width, height)));
    }

private:
    privacy::BoxStore m_store;
    std::map<std::string, TimedSet> m_sets;
};

// Integer division rounded up, for a box's far edge on a smaller plane.
int Up(int value, int shift)
{
    return (value + (1 << shift) - 1) >> shift;
}

} // namespace

// Sorts the whole set anew on every call; a ClipBlur keeps the sorted form between pictures.
std::vector<cv::Rect> BoxesAtTime(const privacy::BoxSet& set, privacy::Channel channel, int64_t ms,
                                  cv::Size size)
{
    return TimedSet(set).At(channel, ms, size);
}

// Everything BoxesAtTime gives, plus the held boxes not already among them.
std::vector<cv::Rect> BoxesShownAt(const privacy::BoxSet& set, privacy::Channel channel, int64_t ms,
                                   cv::Size size)
{
    const TimedSet timed(set);
    std::vector<cv::Rect> out = timed.At(channel, ms, size);
    for (const cv::Rect& r : timed.Shown(channel, ms, size))
        if (std::find(out.begin(), out.end(), r) == out.end())
            out.push_back(r);
    return out;
}

std::shared_ptr<ClipBlur> BlurOfSets(std::vector<privacy::BoxSet> sets)
{
    return std::make_shared<SetsBlur>(std::move(sets));
}

std::shared_ptr<ClipBlur> BlurOfStore(privacy::BoxStore store)
{
    return std::make_shared<StoreBlur>(std::move(store));
}

bool BlurFrame(AVFrame* frame, const std::vector<BlurRect>& boxes, std::string& error)
{
    // With nothing to blur the frame passes untouched, whatever its pixel format.
    if (boxes.empty())
        return true;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    bool planar8 = desc && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL |
                                            AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL));
    // Each component must have a plane to itself with one byte per sample. NV12 fails here, since
    // its two chroma components are interleaved in one plane.
    for (int c = 0; planar8 && c < desc->nb_components; ++c)
        planar8 = desc->comp[c].depth == 8 && desc->comp[c].step == 1 && desc->comp[c].plane == c;
    if (!planar8) {
        error = std::string("cannot blur pictures stored as ") + (desc ? desc->name : "unknown");
        return false;
    }
    // The frame's buffers may be shared with other references; this gives it its own copy if so.
    // It must come before the data pointers are read below, as they can change.
    if (av_frame_make_writable(frame) < 0) {
        error = "out of memory";
        return false;
    }
    for (int c = 0; c < desc->nb_components; ++c) {
        // The two chroma planes are smaller; luma and alpha are the picture's size.
        const bool chroma = c == 1 || c == 2;
        const int sw = chroma ? desc->log2_chroma_w : 0, sh = chroma ? desc->log2_chroma_h : 0;
        // The matrix wraps the frame's own memory without copying, with linesize as its row step
        // because rows may be padded.
        cv::Mat plane(Up(frame->height, sh), Up(frame->width, sw), CV_8UC1, frame->data[c],
                      size_t(frame->linesize[c]));
        std::vector<cv::Rect> rects;
        rects.reserve(boxes.size());
        for (const BlurRect& b : boxes) {
            // The near edge rounds down and the far edge up, so no partly covered chroma sample is
            // missed. With x 5, width 4 and shift 1, x0 is 2 and the far edge Up(9, 1) is 5,
            // giving width 3.
            const int x0 = b.x >> sw, y0 = b.y >> sh;
            rects.emplace_back(x0, y0, Up(b.x + b.width, sw) - x0, Up(b.y + b.height, sh) - y0);
        }
        privacy::ApplyBlur(plane, rects);
    }
    return true;
}

} // namespace tovra::clip

#include "clip/clipblur.h"

#include "privacy/blur.h"

#include <algorithm>
#include <map>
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
                track.boxes.emplace_back(box.timeMs, box.rect);
            std::sort(track.boxes.begin(), track.boxes.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            m_tracks.push_back(std::move(track));
        }
    }

    std::vector<cv::Rect> At(privacy::Channel channel, int64_t ms, cv::Size size) const
    {
        std::vector<cv::Rect> out;
        const auto add = [&](const cv::Rect& r) {
            const cv::Rect grown = privacy::Grow(r, kMargin, size);
            if (!grown.empty())
                out.push_back(grown);
        };
        for (const Track& t : m_tracks) {
            if (t.channel != channel || t.boxes.empty())
                continue;
            const auto after = std::lower_bound(
                t.boxes.begin(), t.boxes.end(), ms,
                [](const std::pair<int64_t, cv::Rect>& b, int64_t at) { return b.first < at; });
            if (after != t.boxes.end() && after->first - ms <= kSameMs) {
                add(after->second);
                continue;
            }
            if (after != t.boxes.begin() && ms - std::prev(after)->first <= kSameMs) {
                add(std::prev(after)->second);
                continue;
            }
            if (after != t.boxes.begin() && ms - std::prev(after)->first <= kBlurNearMs)
                add(std::prev(after)->second);
            if (after != t.boxes.end() && after->first - ms <= kBlurNearMs)
                add(after->second);
        }
        return out;
    }

private:
    struct Track {
        privacy::Channel channel;
        std::vector<std::pair<int64_t, cv::Rect>> boxes;
    };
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
        if (m_sets.count(recording))
            return true;
        privacy::BoxStore::Loaded loaded = m_store.Load(recording);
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

std::vector<cv::Rect> BoxesAtTime(const privacy::BoxSet& set, privacy::Channel channel, int64_t ms,
                                  cv::Size size)
{
    return TimedSet(set).At(channel, ms, size);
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
    if (boxes.empty())
        return true;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    bool planar8 = desc && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL |
                                            AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL));
    for (int c = 0; planar8 && c < desc->nb_components; ++c)
        planar8 = desc->comp[c].depth == 8 && desc->comp[c].step == 1 && desc->comp[c].plane == c;
    if (!planar8) {
        error = std::string("cannot blur pictures stored as ") + (desc ? desc->name : "unknown");
        return false;
    }
    if (av_frame_make_writable(frame) < 0) {
        error = "out of memory";
        return false;
    }
    for (int c = 0; c < desc->nb_components; ++c) {
        // The two chroma planes are smaller; luma and alpha are the picture's size.
        const bool chroma = c == 1 || c == 2;
        const int sw = chroma ? desc->log2_chroma_w : 0, sh = chroma ? desc->log2_chroma_h : 0;
        cv::Mat plane(Up(frame->height, sh), Up(frame->width, sw), CV_8UC1, frame->data[c],
                      size_t(frame->linesize[c]));
        std::vector<cv::Rect> rects;
        rects.reserve(boxes.size());
        for (const BlurRect& b : boxes) {
            const int x0 = b.x >> sw, y0 = b.y >> sh;
            rects.emplace_back(x0, y0, Up(b.x + b.width, sw) - x0, Up(b.y + b.height, sh) - y0);
        }
        privacy::ApplyBlur(plane, rects);
    }
    return true;
}

} // namespace tovra::clip

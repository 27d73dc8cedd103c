#include "playback/cardsource.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

namespace tovra
{
namespace
{

// One stream's appsrc and where its next packet is.
struct CardStream {
    const RecordingPackets* recording = nullptr;
    const PacketStream* description = nullptr;
    std::vector<std::size_t> packets; // its packets, decode order
    std::string padName;
    GstElement* appsrc = nullptr; // owned by the bin
    GstCaps* caps = nullptr;
    std::mutex mutex;
    std::size_t next = 0;                            // into packets
    const std::atomic<bool>* readsStopped = nullptr; // the source's

    CardStream() = default;
    ~CardStream();
    CardStream(const CardStream&) = delete;
    CardStream& operator=(const CardStream&) = delete;
};

CardStream::~CardStream()
{
    if (caps)
        gst_caps_unref(caps);
}

struct CardSourceState {
    std::shared_ptr<const RecordingPackets> recording;
    std::atomic<bool> readsStopped{false};            // StopCardReads: nothing more is read
    std::vector<std::unique_ptr<CardStream>> streams; // in the order their pads are exposed
    bool exposed = false;
};

// A stream's ticks in nanoseconds; none for a time before 0.
GstClockTime TicksToNs(std::int64_t ticks, const PacketStream& s)
{
    if (ticks < 0 || s.timeBaseNum <= 0 || s.timeBaseDen <= 0)
        return GST_CLOCK_TIME_NONE;
    return gst_util_uint64_scale(guint64(ticks), guint64(s.timeBaseNum) * GST_SECOND,
                                 guint64(s.timeBaseDen));
}

// The video's picture rate from its closest two frames (0/1 when it has fewer than two).
void FrameRate(const CardStream& st, int& num, int& den)
{
    const auto& all = st.recording->Packets();
    std::int64_t grid = 0;
    for (std::size_t j = 1; j < st.packets.size(); ++j) {
        const std::int64_t step = all[st.packets[j]].dts - all[st.packets[j - 1]].dts;
        if (step > 0 && (grid == 0 || step < grid))
            grid = step;
    }
    num = 0;
    den = 1;
    const PacketStream& s = *st.description;
    if (grid <= 0 || s.timeBaseNum <= 0 || s.timeBaseDen <= 0)
        return;
    std::int64_t n = s.timeBaseDen, d = s.timeBaseNum * grid;
    const std::int64_t g = std::gcd(n, d);
    n /= g;
    d /= g;
    while (n > G_MAXINT || d > G_MAXINT) {
        n /= 2;
        d = std::max<std::int64_t>(d / 2, 1);
    }
    num = int(n);
    den = int(d);
}

GstCaps* StreamCaps(const CardStream& st)
{
    const PacketStream& s = *st.description;
    GstCaps* caps = nullptr;
    if (s.kind == PacketStream::Kind::Video) {
        int num = 0, den = 1;
        FrameRate(st, num, den);
        caps =
            gst_caps_new_simple("video/x-h264", "stream-format", G_TYPE_STRING, "byte-stream",
                                "alignment", G_TYPE_STRING, "au", "framerate", GST_TYPE_FRACTION,
                                num, den, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
        if (s.width > 0 && s.height > 0)
            gst_caps_set_simple(caps, "width", G_TYPE_INT, s.width, "height", G_TYPE_INT, s.height,
                                nullptr);
    } else if (s.codec == PacketStream::Codec::Aac) {
        caps =
            gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, 4, "stream-format",
                                G_TYPE_STRING, s.setup.empty() ? "adts" : "raw", "rate", G_TYPE_INT,
                                s.sampleRate, "channels", G_TYPE_INT, s.audioChannels, nullptr);
        if (!s.setup.empty()) {
            GstBuffer* config = gst_buffer_new_memdup(s.setup.data(), s.setup.size());
            gst_caps_set_simple(caps, "codec_data", GST_TYPE_BUFFER, config, nullptr);
            gst_buffer_unref(config);
        }
    } else {
        caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                   G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, s.sampleRate,
                                   "channels", G_TYPE_INT, s.audioChannels, nullptr);
        if (s.audioChannels > 2)
            gst_caps_set_simple(caps, "channel-mask", GST_TYPE_BITMASK, guint64(0), nullptr);
    }
    return caps;
}

// Where the stream ends: its last packet's end.
GstClockTime StreamEnd(const CardStream& st)
{
    const auto& all = st.recording->Packets();
    const PacketStream& s = *st.description;
    std::int64_t interval = 0;
    if (st.packets.size() >= 2)
        interval = (all[st.packets.back()].dts - all[st.packets.front()].dts) /
                   std::int64_t(st.packets.size() - 1);
    std::int64_t end = 0;
    for (std::size_t i : st.packets) {
        const PacketEntry& p = all[i];
        end = std::max(end, p.pts + (p.duration > 0 ? p.duration : interval));
    }
    return TicksToNs(end, s);
}

// Called on the stream's streaming thread: the next packet, read from the card.
void OnNeedData(GstAppSrc* src, guint, gpointer data)
{
    auto* st = static_cast<CardStream*>(data);
    if (st->readsStopped && st->readsStopped->load(std::memory_order_relaxed)) {
        // The graph is being taken down: what it would read now is never shown.
        gst_app_src_end_of_stream(src);
        return;
    }
    std::size_t index = 0;
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        if (st->next >= st->packets.size()) {
            gst_app_src_end_of_stream(src);
            return;
        }
        index = st->packets[st->next++];
    }
    const PacketEntry& p = st->recording->Packets()[index];
    const PacketStream& s = *st->description;
    // Parameter sets stored apart go before every key frame, so a decoder that starts
    // there (the first picture, a seek) has them.
    const bool withSetup = p.key && s.kind == PacketStream::Kind::Video && !s.setup.empty();
    const std::size_t prefix = withSetup ? s.setup.size() : 0;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, prefix + p.size, nullptr);
    GstMapInfo map;
    bool read = buffer && gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    if (read) {
        if (prefix)
            std::memcpy(map.data, s.setup.data(), prefix);
        read = st->recording->ReadPacket(index, map.data + prefix);
        gst_buffer_unmap(buffer, &map);
    }
    if (!read) {
        if (buffer)
            gst_buffer_unref(buffer);
        // The card went away or the bytes are damaged: the stream ends here, with an error
        // that tells the graph why.
        GST_ELEMENT_ERROR(src, RESOURCE, READ, ("The recording cannot be read from the card."),
                          ("packet %zu of stream %s", index, st->padName.c_str()));
        gst_app_src_end_of_stream(src);
        return;
    }
    GST_BUFFER_PTS(buffer) = TicksToNs(p.pts, s);
    GST_BUFFER_DTS(buffer) = TicksToNs(p.dts, s);
    if (p.duration > 0)
        GST_BUFFER_DURATION(buffer) = TicksToNs(p.duration, s);
    if (!p.key)
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    gst_app_src_push_buffer(src, buffer);
}

// Called with the stream stopped (under its stream lock): the stream goes on from the
// packet a seek to offset (nanoseconds) needs.
gboolean OnSeekData(GstAppSrc*, guint64 offset, gpointer data)
{
    auto* st = static_cast<CardStream*>(data);
    const auto& all = st->recording->Packets();
    const PacketStream& s = *st->description;
    const bool video = s.kind == PacketStream::Kind::Video;
    std::size_t from = 0;
    for (std::size_t j = 0; j < st->packets.size(); ++j) {
        const PacketEntry& p = all[st->packets[j]];
        const GstClockTime at = TicksToNs(p.pts, s);
        if ((video && !p.key) || at == GST_CLOCK_TIME_NONE || at > offset)
            continue;
        from = j;
    }
    std::lock_guard<std::mutex> lock(st->mutex);
    st->next = from;
    return TRUE;
}

// Any thread: the caps of a stream's pad are the stream's, before its appsrc has started
// (an appsrc answers only the template's ANY until its first caps are out), so the graph
// can pick the stream's parser and decoder when it builds the chains.
gboolean StreamPadQuery(GstPad* pad, GstObject* parent, GstQuery* query)
{
    const auto* st = static_cast<const CardStream*>(gst_pad_get_element_private(pad));
    if (GST_QUERY_TYPE(query) != GST_QUERY_CAPS || !st || !st->caps)
        return gst_pad_query_default(pad, parent, query);
    GstCaps* filter = nullptr;
    gst_query_parse_caps(query, &filter);
    GstCaps* result = filter ? gst_caps_intersect_full(filter, st->caps, GST_CAPS_INTERSECT_FIRST)
                             : gst_caps_ref(st->caps);
    gst_query_set_caps_result(query, result);
    gst_caps_unref(result);
    return TRUE;
}

} // namespace
} // namespace tovra

// The bin's own type, so that it can expose its pads as it starts.
struct TovraCardSource {
    GstBin parent;
    tovra::CardSourceState* state;
};
struct TovraCardSourceClass {
    GstBinClass parent;
};

G_DEFINE_TYPE(TovraCardSource, tovra_card_source, GST_TYPE_BIN)

static GstStateChangeReturn tovra_card_source_change_state(GstElement* element,
                                                           GstStateChange transition)
{
    auto* self = reinterpret_cast<TovraCardSource*>(element);
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED && self->state && !self->state->exposed) {
        // Exposed before the appsrcs start, so that their first buffers find the pads there
        // (and held by whoever linked them).
        self->state->exposed = true;
        for (const auto& st : self->state->streams) {
            GstPad* target = gst_element_get_static_pad(st->appsrc, "src");
            GstPad* pad = gst_ghost_pad_new(st->padName.c_str(), target);
            gst_object_unref(target);
            gst_pad_set_element_private(pad, st.get());
            gst_pad_set_query_function(pad, tovra::StreamPadQuery);
            gst_pad_set_active(pad, TRUE);
            gst_element_add_pad(element, pad);
        }
        gst_element_no_more_pads(element);
    }
    return GST_ELEMENT_CLASS(tovra_card_source_parent_class)->change_state(element, transition);
}

static void tovra_card_source_finalize(GObject* object)
{
    auto* self = reinterpret_cast<TovraCardSource*>(object);
    delete self->state;
    self->state = nullptr;
    G_OBJECT_CLASS(tovra_card_source_parent_class)->finalize(object);
}

static void tovra_card_source_class_init(TovraCardSourceClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = tovra_card_source_finalize;
    GST_ELEMENT_CLASS(klass)->change_state = tovra_card_source_change_state;
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "Card recording source",
                                          "Source/Demuxer",
                                          "Serves a recording's streams from the card", "tovra");
}

static void tovra_card_source_init(TovraCardSource* self)
{
    self->state = nullptr;
}

namespace tovra
{

GstElement* MakeCardSource(std::shared_ptr<const RecordingPackets> recording)
{
    if (!recording)
        return nullptr;
    auto state = std::make_unique<CardSourceState>();
    state->recording = recording;
    const auto& streams = recording->Streams();
    // Front, rear, then sound: the graph gives the video pads to its chains in order.
    std::vector<int> order(streams.size());
    std::iota(order.begin(), order.end(), 0);
    auto rank = [&](int k) {
        return streams[k].kind == PacketStream::Kind::Audio ? 1000 : streams[k].channel;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) < rank(b); });
    int videos = 0, sounds = 0;
    for (int k : order) {
        auto st = std::make_unique<CardStream>();
        st->recording = recording.get();
        st->description = &streams[k];
        st->readsStopped = &state->readsStopped;
        for (std::size_t i = 0; i < recording->Packets().size(); ++i)
            if (recording->Packets()[i].stream == k)
                st->packets.push_back(i);
        if (st->packets.empty())
            continue;
        const bool video = streams[k].kind == PacketStream::Kind::Video;
        char name[32];
        std::snprintf(name, sizeof name, video ? "video_%d" : "audio_%d",
                      video ? videos++ : sounds++);
        st->padName = name;
        state->streams.push_back(std::move(st));
    }
    if (state->streams.empty())
        return nullptr;

    auto* bin = static_cast<TovraCardSource*>(g_object_new(tovra_card_source_get_type(), nullptr));
    for (const auto& st : state->streams) {
        st->appsrc = gst_element_factory_make("appsrc", nullptr);
        if (!st->appsrc) {
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
        st->caps = StreamCaps(*st);
        g_object_set(st->appsrc, "format", GST_FORMAT_TIME, "stream-type",
                     GST_APP_STREAM_TYPE_SEEKABLE, "caps", st->caps, nullptr);
        gst_app_src_set_duration(GST_APP_SRC(st->appsrc), StreamEnd(*st));
        GstAppSrcCallbacks callbacks = {};
        callbacks.need_data = OnNeedData;
        callbacks.seek_data = OnSeekData;
        gst_app_src_set_callbacks(GST_APP_SRC(st->appsrc), &callbacks, st.get(), nullptr);
        gst_bin_add(GST_BIN(bin), st->appsrc);
    }
    bin->state = state.release();
    return GST_ELEMENT(bin);
}

} // namespace tovra

void tovra::StopCardReads(GstElement* source)
{
    if (!source || !G_TYPE_CHECK_INSTANCE_TYPE(source, tovra_card_source_get_type()))
        return;
    auto* self = reinterpret_cast<TovraCardSource*>(source);
    if (self->state)
        self->state->readsStopped.store(true, std::memory_order_relaxed);
}

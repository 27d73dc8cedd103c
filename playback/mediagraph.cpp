#include "playback/mediagraph.h"
#include "playback/cardsource.h"
#include "playback/opentrace.h"

#include <QCoreApplication>
#include <QFile>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace tovra
{

namespace
{

// How long a load waits, at most, for the file's streams and for the first pictures. A
// file that takes longer is treated as not loadable or left black.
constexpr auto kDiscoveryWait = std::chrono::seconds(5);
constexpr GstClockTime kPrerollWait = 3 * GST_SECOND;

const QEvent::Type kFrameWakeType = static_cast<QEvent::Type>(QEvent::registerEventType());

class FrameWakeEvent : public QEvent
{
public:
    explicit FrameWakeEvent(int index) : QEvent(kFrameWakeType), m_index(index) {}
    int index() const { return m_index; }

private:
    int m_index;
};

// Lives on the UI thread; the streaming threads post to it when a panel has a new picture.
class FrameWaker : public QObject
{
public:
    explicit FrameWaker(MediaGraph* graph) : m_graph(graph) {}
    bool event(QEvent* event) override
    {
        if (event->type() != kFrameWakeType)
            return QObject::event(event);
        if (m_graph)
            m_graph->OnFrameArrived(static_cast<FrameWakeEvent*>(event)->index());
        return true;
    }
    // The graph is gone; its pipeline may still post until it is taken down.
    void Detach() { m_graph = nullptr; }

private:
    MediaGraph* m_graph;
};

GstElement* Make(const std::string& factory, const char* name = nullptr)
{
    return gst_element_factory_make(factory.c_str(), name);
}

QString MediaTypeOf(GstPad* pad)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    QString type;
    if (caps && gst_caps_get_size(caps) > 0 && !gst_caps_is_any(caps))
        type = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
    if (caps)
        gst_caps_unref(caps);
    return type;
}

GstPadProbeReturn HoldBuffers(GstPad*, GstPadProbeInfo*, gpointer)
{
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn DropBuffers(GstPad*, GstPadProbeInfo*, gpointer)
{
    return GST_PAD_PROBE_DROP;
}

constexpr auto kBufferProbe =
    static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST);

// Called on a streaming thread: a decoder inside a chain found its output; the first one
// is linked to the element after it.
void OnDecodedPad(GstElement*, GstPad* pad, gpointer next)
{
    GstPad* sink = gst_element_get_static_pad(static_cast<GstElement*>(next), "sink");
    if (sink && !gst_pad_is_linked(sink))
        gst_pad_link(pad, sink);
    if (sink)
        gst_object_unref(sink);
}

// The parser and decoder for the streams cards hold (H.264 video, AAC sound), named
// directly so that an open runs no type finding or plugin search for them; empty for any
// other stream, which goes through decodebin.
std::vector<std::string> DirectDecoders(GstPad* pad)
{
    std::vector<std::string> names;
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (!caps && pad)
        caps = gst_pad_query_caps(pad, nullptr);
    if (caps && gst_caps_get_size(caps) > 0 && !gst_caps_is_any(caps)) {
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        int mpegVersion = 0;
        if (gst_structure_has_name(s, "video/x-h264"))
            names = {"h264parse", "avdec_h264"};
        else if (gst_structure_has_name(s, "audio/mpeg") &&
                 gst_structure_get_int(s, "mpegversion", &mpegVersion) && mpegVersion == 4)
            names = {"aacparse", "avdec_aac"};
    }
    if (caps)
        gst_caps_unref(caps);
    for (const std::string& name : names)
        if (!FactoriesPresent({name}))
            return {};
    return names;
}

// A bin of first -> decoder -> anchor, with the bin's pads on first's sink and anchor's
// source. The decoder is the direct elements when given, decodebin otherwise. Null when an
// element cannot be made.
GstElement* MakeDecoderBin(const QString& name, const std::string& first, const std::string& anchor,
                           GstElement** anchorOut, const std::vector<std::string>& direct = {},
                           const std::vector<GstElement*>& after = {})
{
    GstElement* head = first.empty() ? nullptr : Make(first);
    std::vector<GstElement*> middle;
    if (direct.empty())
        middle.push_back(Make("decodebin"));
    else
        for (const std::string& factory : direct)
            middle.push_back(Make(factory));
    GstElement* tail = Make(anchor);
    const bool missing = std::find(middle.begin(), middle.end(), nullptr) != middle.end();
    const bool missingAfter = std::find(after.begin(), after.end(), nullptr) != after.end();
    if ((!first.empty() && !head) || missing || !tail || missingAfter) {
        for (GstElement* e : middle)
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        for (GstElement* e : after)
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        for (GstElement* e : {head, tail})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return nullptr;
    }
    GstElement* bin = gst_bin_new(name.toUtf8().constData());
    for (GstElement* e : middle)
        gst_bin_add(GST_BIN(bin), e);
    gst_bin_add(GST_BIN(bin), tail);
    GstElement* entry = middle.front();
    if (head) {
        // A queue gives the chain its own thread, so that one channel's decoding never
        // holds back the others or the sound.
        g_object_set(head, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time",
                     guint64(3 * GST_SECOND), nullptr);
        gst_bin_add(GST_BIN(bin), head);
        gst_element_link(head, entry);
        entry = head;
    }
    if (direct.empty()) {
        g_signal_connect(middle.front(), "pad-added", G_CALLBACK(OnDecodedPad), tail);
    } else {
        for (std::size_t i = 0; i + 1 < middle.size(); ++i)
            gst_element_link(middle[i], middle[i + 1]);
        gst_element_link(middle.back(), tail);
    }
    GstElement* last = tail;
    for (GstElement* e : after) {
        gst_bin_add(GST_BIN(bin), e);
        gst_element_link(last, e);
        last = e;
    }
    GstPad* in = gst_element_get_static_pad(entry, "sink");
    GstPad* out = gst_element_get_static_pad(last, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", in));
    gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
    gst_object_unref(in);
    gst_object_unref(out);
    if (anchorOut)
        *anchorOut = tail;
    return bin;
}

// The source bin "QXStreamParseFilter": a file reader and its demuxer, or the card source
// that exposes a card recording's streams as the demuxer exposes a file's. demux is the
// element whose streams are found. Null when an element cannot be made.
GstElement* MakeSourceBin(const MediaSource& source, const FilterFactories& factories,
                          GstElement*& demux)
{
    if (source.IsCard()) {
        demux = MakeCardSource(source.Packets());
        if (!demux)
            return nullptr;
        GstElement* bin = gst_bin_new("QXStreamParseFilter");
        gst_bin_add(GST_BIN(bin), demux);
        return bin;
    }
    GstElement* filesrc = Make(factories.source[0]);
    demux = Make(factories.source[1]);
    if (!filesrc || !demux) {
        for (GstElement* e : {filesrc, demux})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return nullptr;
    }
    GstElement* bin = gst_bin_new("QXStreamParseFilter");
    g_object_set(filesrc, "location", QFile::encodeName(source.Path()).constData(), nullptr);
    gst_bin_add_many(GST_BIN(bin), filesrc, demux, nullptr);
    gst_element_link(filesrc, demux);
    return bin;
}

bool LinkPads(GstElement* from, const char* fromPad, GstElement* to)
{
    GstPad* src = gst_element_get_static_pad(from, fromPad);
    GstPad* sink = gst_element_get_static_pad(to, "sink");
    const bool ok = src && sink && gst_pad_link(src, sink) == GST_PAD_LINK_OK;
    if (src)
        gst_object_unref(src);
    if (sink)
        gst_object_unref(sink);
    return ok;
}

} // namespace

std::vector<std::string> GraphFactoryNames(const FilterFactories& factories)
{
    std::vector<std::string> names;
    for (const auto* list : {&factories.source, &factories.videoDecoder, &factories.audioDecoder,
                             &factories.convertor, &factories.renderer})
        names.insert(names.end(), list->begin(), list->end());
    // The chains' own parts beside the installed filters.
    for (const char* name : {"capsfilter", "videoconvertscale", "videoscale", "aacparse",
                             "avdec_aac", "audioconvert", "audioresample", "volume"})
        names.emplace_back(name);
    if (!factories.audioSink.empty())
        names.push_back(factories.audioSink);
    return names;
}

// What the streaming threads and the UI thread share while the file's streams are found.
struct MediaGraph::Shared {
    struct SourcePad {
        GstPad* pad = nullptr; // the source bin's ghost pad, one reference held
        bool video = false;
        bool audio = false;
        bool pcm = false;
        gulong holdProbe = 0;
        bool used = false;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SourcePad> pads;
    bool noMorePads = false;
    bool failed = false;
    int videoPads = 0;
    int audioPads = 0;
    int otherPads = 0;

    GstElement* sourceBin = nullptr;
    QObject* busReceiver = nullptr;
    std::uint64_t generation = 0;
};

// The elements of one video chain and the mailbox of its panel.
struct MediaGraph::Chain {
    int index = 0;
    GstElement* decoder = nullptr;
    GstElement* flip = nullptr;
    GstElement* convertor = nullptr;
    GstElement* renderer = nullptr;
    GstElement* sizeFilter = nullptr;
    // The element before sizeFilter, and whether it also converts into the renderer's
    // format (then the convertor after it has nothing left to do).
    GstElement* scaler = nullptr;
    bool scalerConverts = false;
    QSize nativeSize;
    QSize shownSize;
    std::shared_ptr<FrameMailbox> mailbox = std::make_shared<FrameMailbox>();
    QObject* waker = nullptr;
    bool transformsOn = false;
    bool mirror = false;
    bool flipped = false;
    // The newest decoded picture at the stream's own size, before it is scaled for the
    // panel: what GrabFrame gives. Written on the chain's streaming thread.
    mutable std::mutex fullMutex;
    GstSample* full = nullptr;

    ~Chain()
    {
        if (full)
            gst_sample_unref(full);
    }
};

namespace
{

// Called on a streaming thread: the demuxer exposes a stream. The source bin shows it as
// "Video n" or "Audio n"; its buffers are held until the UI thread has built the chains.
void OnDemuxPad(GstElement*, GstPad* pad, gpointer data)
{
    auto* shared = static_cast<MediaGraph::Shared*>(data);
    const gchar* padName = GST_PAD_NAME(pad);
    MediaGraph::Shared::SourcePad entry;
    entry.video = g_str_has_prefix(padName, "video_");
    entry.audio = g_str_has_prefix(padName, "audio_");
    entry.pcm = entry.audio && MediaTypeOf(pad) == QLatin1String("audio/x-raw");

    std::lock_guard<std::mutex> lock(shared->mutex);
    char name[32];
    if (entry.video)
        std::snprintf(name, sizeof name, "Video %d", shared->videoPads++);
    else if (entry.audio)
        std::snprintf(name, sizeof name, "Audio %d", shared->audioPads++);
    else
        std::snprintf(name, sizeof name, "Other %d", shared->otherPads++);
    GstPad* ghost = gst_ghost_pad_new(name, pad);
    entry.holdProbe = gst_pad_add_probe(
        ghost, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | kBufferProbe), HoldBuffers,
        nullptr, nullptr);
    gst_pad_set_active(ghost, TRUE);
    entry.pad = GST_PAD(gst_object_ref(ghost));
    gst_element_add_pad(shared->sourceBin, ghost);
    shared->pads.push_back(entry);
}

void OnNoMorePads(GstElement*, gpointer data)
{
    auto* shared = static_cast<MediaGraph::Shared*>(data);
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->noMorePads = true;
    shared->changed.notify_all();
}

// Called on the thread that posts the message. The few messages the player acts on go to
// the UI thread; an error also ends the wait for the file's streams.
GstBusSyncReply OnBusSync(GstBus*, GstMessage* message, gpointer data)
{
    auto* shared = static_cast<MediaGraph::Shared*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_DURATION_CHANGED: {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            shared->failed = true;
            shared->changed.notify_all();
        }
        // A graph being taken down has no receiver any more.
        if (shared->busReceiver)
            QCoreApplication::postEvent(
                shared->busReceiver,
                new GraphBusEvent(shared->generation, gst_message_ref(message)));
        break;
    }
    default:
        break;
    }
    // A handler that drops a message owns it: without this unref every message stays,
    // and with it its source element and so the whole pipeline, its threads and sockets.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// Keeps the decoder's memory of one picture alive as long as the QImage over it.
struct HeldFrame {
    GstSample* sample = nullptr;
    GstVideoFrame frame;
};

void ReleaseHeldFrame(void* data)
{
    auto* held = static_cast<HeldFrame*>(data);
    gst_video_frame_unmap(&held->frame);
    gst_sample_unref(held->sample);
    delete held;
}

// Called on a streaming thread; takes ownership of sample.
void DeliverSample(MediaGraph::Chain* chain, GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) {
        gst_sample_unref(sample);
        return;
    }
    auto* held = new HeldFrame;
    held->sample = sample;
    if (!gst_video_frame_map(&held->frame, &info, buffer, GST_MAP_READ)) {
        gst_sample_unref(sample);
        delete held;
        return;
    }
    const auto* pixels = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&held->frame, 0));
    QImage image(pixels, GST_VIDEO_FRAME_WIDTH(&held->frame), GST_VIDEO_FRAME_HEIGHT(&held->frame),
                 GST_VIDEO_FRAME_PLANE_STRIDE(&held->frame, 0), QImage::Format_RGB32,
                 ReleaseHeldFrame, held);
    if (chain->mailbox->Put(std::make_shared<const QImage>(std::move(image))))
        QCoreApplication::postEvent(chain->waker, new FrameWakeEvent(chain->index));
}

// A sample of the picture's own: the renderer hands out the one sample it keeps and sets
// the next buffer and caps on it, which it cannot while a panel still shows the picture.
GstSample* OwnSample(GstSample* pulled)
{
    if (!pulled)
        return nullptr;
    GstSample* own = gst_sample_new(gst_sample_get_buffer(pulled), gst_sample_get_caps(pulled),
                                    nullptr, nullptr);
    gst_sample_unref(pulled);
    return own;
}

GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data)
{
    if (GstSample* sample = OwnSample(gst_app_sink_pull_sample(sink)))
        DeliverSample(static_cast<MediaGraph::Chain*>(data), sample);
    return GST_FLOW_OK;
}

GstFlowReturn OnNewPreroll(GstAppSink* sink, gpointer data)
{
    if (GstSample* sample = OwnSample(gst_app_sink_pull_preroll(sink)))
        DeliverSample(static_cast<MediaGraph::Chain*>(data), sample);
    return GST_FLOW_OK;
}

} // namespace

namespace
{

// Called on a streaming thread for every decoded picture of a chain, before scaling.
GstPadProbeReturn KeepFullPicture(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* chain = static_cast<MediaGraph::Chain*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!buffer || !caps) {
        if (caps)
            gst_caps_unref(caps);
        return GST_PAD_PROBE_OK;
    }
    GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
    gst_caps_unref(caps);
    GstSample* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(chain->fullMutex);
        old = std::exchange(chain->full, sample);
    }
    if (old)
        gst_sample_unref(old);
    return GST_PAD_PROBE_OK;
}

// The size the pictures of a chain are scaled to: the panel's size in device pixels, never
// larger than the stream's own; empty leaves them at their own size.
QSize PanelDeviceSize(const VideoPanel* panel)
{
    return panel ? panel->size() * panel->devicePixelRatioF() : QSize();
}

QSize ShownSize(QSize panelSize, QSize native)
{
    if (panelSize.isEmpty() || native.isEmpty())
        return {};
    if (panelSize.width() < 16 || panelSize.height() < 16)
        return {};
    if (panelSize.width() >= native.width() && panelSize.height() >= native.height())
        return {};
    return panelSize.boundedTo(native);
}

GstCaps* SizeCaps(QSize size, bool withFormat)
{
    GstCaps* caps = size.isEmpty() && !withFormat ? gst_caps_new_any()
                                                  : gst_caps_new_empty_simple("video/x-raw");
    if (!size.isEmpty())
        gst_caps_set_simple(caps, "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT,
                            size.height(), "pixel-aspect-ratio", GST_TYPE_FRACTION_RANGE, 1,
                            G_MAXINT, G_MAXINT, 1, nullptr);
    // What the renderer takes and a QImage paints as it is (Format_RGB32).
    if (withFormat)
        gst_caps_set_simple(caps, "format", G_TYPE_STRING, "BGRA", nullptr);
    return caps;
}

// The element that scales a chain's pictures to the panel's size: one that converts them
// for the renderer in the same pass where GStreamer has it, videoscale otherwise.
GstElement* MakeScaler(bool& converts)
{
    converts = FactoriesPresent({"videoconvertscale"});
    return Make(converts ? "videoconvertscale" : "videoscale");
}

// Scaled down for a panel, the colour difference of the chroma's own resampling does not
// show, and leaving it out saves a good part of the pass; at the stream's own size it is
// kept.
void SetScalerChroma(GstElement* scaler, bool converts, QSize shown)
{
    if (scaler && converts)
        gst_util_set_object_arg(G_OBJECT(scaler), "chroma-mode", shown.isEmpty() ? "full" : "none");
}

QSize PadVideoSize(GstPad* pad)
{
    QSize size;
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (!caps && pad)
        caps = gst_pad_query_caps(pad, nullptr);
    int w = 0, h = 0;
    if (caps && gst_caps_get_size(caps) > 0 &&
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "width", &w) &&
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "height", &h))
        size = QSize(w, h);
    if (caps)
        gst_caps_unref(caps);
    return size;
}

} // namespace

void MediaGraph::ResizeChannel(int index)
{
    if (index < 0 || index > 3 || !m_chains[index] || !m_chains[index]->sizeFilter)
        return;
    if (m_detached)
        return;
    Chain& chain = *m_chains[index];
    m_panelSizes[index] = PanelDeviceSize(m_panels[index]);
    const QSize size = ShownSize(m_panelSizes[index], chain.nativeSize);
    if (size == chain.shownSize)
        return;
    chain.shownSize = size;
    SetScalerChroma(chain.scaler, chain.scalerConverts, size);
    GstCaps* caps = SizeCaps(size, chain.scalerConverts);
    g_object_set(chain.sizeFilter, "caps", caps, nullptr);
    gst_caps_unref(caps);
}

GraphBusEvent::GraphBusEvent(std::uint64_t generation, GstMessage* message)
    : QEvent(EventType()), m_generation(generation), m_message(message)
{
}

GraphBusEvent::~GraphBusEvent()
{
    if (m_message)
        gst_message_unref(m_message);
}

QEvent::Type GraphBusEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

MediaGraph::MediaGraph(int boundChannels, const PanelArray& panels,
                       const FilterFactories& factories, QObject* busReceiver,
                       std::uint64_t generation)
    : m_boundChannels(boundChannels), m_panels(panels), m_factories(factories),
      m_busReceiver(busReceiver), m_generation(generation)
{
    for (std::size_t k = 0; k < m_panels.size(); ++k)
        m_panelSizes[k] = PanelDeviceSize(m_panels[k]);
}

MediaGraph::~MediaGraph()
{
    TearDown();
}

void MediaGraph::Reset(std::uint8_t parserOption)
{
    m_ready = true;
    m_state = Empty;
    m_parserOption = parserOption;
}

int MediaGraph::Load(const MediaSource& source, int a, int b)
{
    m_path = source.Path();
    // The AVI source takes no options; they are kept with the graph for whoever asks.
    m_parseA = a;
    m_parseB = b;

    if (!FactoriesPresent(m_factories.source))
        return kGraphNotLoadable;
    GstElement* demux = nullptr;
    m_source = MakeSourceBin(source, m_factories, demux);
    if (!m_source)
        return kGraphNotLoadable;
    m_pipeline = gst_pipeline_new("MediaGraph");
    gst_bin_add(GST_BIN(m_pipeline), m_source);

    m_shared = std::make_unique<Shared>();
    m_shared->sourceBin = m_source;
    m_shared->busReceiver = m_busReceiver;
    m_shared->generation = m_generation;
    g_signal_connect(demux, "pad-added", G_CALLBACK(OnDemuxPad), m_shared.get());
    g_signal_connect(demux, "no-more-pads", G_CALLBACK(OnNoMorePads), m_shared.get());
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, OnBusSync, m_shared.get(), nullptr);
    gst_object_unref(bus);
    if (!m_waker)
        m_waker = new FrameWaker(this);

    qCDebug(lcOpen) << "source made";
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return kGraphNotLoadable;
    qCDebug(lcOpen) << "source pausing";
    if (!WaitForStreams())
        return kGraphNotLoadable;
    qCDebug(lcOpen) << "streams found";

    // Every stream is known now and the streaming thread waits at its first buffer.
    m_videoChannels = 0;
    m_audioScore = 0;
    for (const Shared::SourcePad& pad : m_shared->pads) {
        if (pad.video)
            ++m_videoChannels;
        if (pad.audio)
            m_audioScore += pad.pcm ? 1001 : 1;
    }
    int result = kGraphOk;
    if (m_videoChannels == 1)
        result = BuildOneChannel();
    else if (m_videoChannels >= 2)
        result = BuildMultiChannel();
    ReleaseUnusedPads();
    qCDebug(lcOpen) << "chains built";
    // A build that failed on the way is not cued: the graph stays Empty and refuses Play.
    if (m_videoChannels > 0 && result == kGraphOk)
        FinishBuild();
    qCDebug(lcOpen) << "prerolled";
    return result;
}

int MediaGraph::BuildAudio(const char* decoderName, bool connectNow)
{
    if (m_audioScore <= 0)
        return kGraphOk;
    if (m_audioScore < 1000) {
        if (!FactoriesPresent(m_factories.audioDecoder))
            return kGraphFailed;
        GstPad* stream = nullptr;
        for (const Shared::SourcePad& pad : m_shared->pads)
            if (pad.audio && !pad.used && !pad.pcm) {
                stream = pad.pad;
                break;
            }
        m_audioDecoder =
            MakeDecoderBin(decoderName, "", "audioconvert", nullptr, DirectDecoders(stream));
        if (!m_audioDecoder)
            return kGraphFailed;
        gst_bin_add(GST_BIN(m_pipeline), m_audioDecoder);
    }
    // A renderer that cannot be made only leaves the recording silent.
    GstElement* queue = Make("queue");
    GstElement* convert = Make("audioconvert");
    GstElement* resample = Make("audioresample");
    GstElement* sink = m_factories.audioSink.empty() ? nullptr : Make(m_factories.audioSink);
    // Mutes the sound at review speeds where it cannot be followed.
    GstElement* mute = Make("volume");
    if (queue && convert && resample && sink && mute) {
        // Sound is played against the clock like the pictures, also by a stand-in sink
        // that would otherwise swallow the whole stream at once.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync"))
            g_object_set(sink, "sync", TRUE, nullptr);
        m_audioRenderer = gst_bin_new("DirectSound Audio Renderer");
        gst_bin_add_many(GST_BIN(m_audioRenderer), queue, convert, mute, resample, sink, nullptr);
        gst_element_link_many(queue, convert, mute, resample, sink, nullptr);
        m_speedMute = mute;
        ApplySpeedMute();
        GstPad* in = gst_element_get_static_pad(queue, "sink");
        gst_element_add_pad(m_audioRenderer, gst_ghost_pad_new("sink", in));
        gst_object_unref(in);
        gst_bin_add(GST_BIN(m_pipeline), m_audioRenderer);
    } else {
        for (GstElement* e : {queue, convert, resample, sink, mute})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
    }
    if (connectNow)
        ConnectAudio();
    return kGraphOk;
}

void MediaGraph::ConnectAudio()
{
    if (!m_audioRenderer)
        return;
    Shared::SourcePad* audio = nullptr;
    for (Shared::SourcePad& pad : m_shared->pads)
        if (pad.audio && !pad.used) {
            audio = &pad;
            break;
        }
    if (!audio)
        return;
    GstElement* first = audio->pcm || !m_audioDecoder ? m_audioRenderer : m_audioDecoder;
    if (m_audioDecoder && !audio->pcm) {
        LinkPads(m_audioDecoder, "src", m_audioRenderer);
        gst_element_sync_state_with_parent(m_audioRenderer);
        gst_element_sync_state_with_parent(m_audioDecoder);
    } else {
        gst_element_sync_state_with_parent(m_audioRenderer);
    }
    GstPad* sink = gst_element_get_static_pad(first, "sink");
    if (gst_pad_link(audio->pad, sink) == GST_PAD_LINK_OK)
        audio->used = true;
    gst_object_unref(sink);
}

int MediaGraph::BuildVideoChain(int k, const QString& decoderName, const QString& convertorName,
                                const QString& rendererName)
{
    auto chain = std::make_unique<Chain>();
    chain->index = k - 1;
    chain->waker = m_waker;
    if (!FactoriesPresent(m_factories.videoDecoder))
        return kGraphFailed;
    GstPad* stream = nullptr;
    for (const Shared::SourcePad& pad : m_shared->pads)
        if (pad.video && !pad.used) {
            stream = pad.pad;
            break;
        }
    // The pictures are scaled to the panel's size here, once, and where GStreamer can,
    // converted for the renderer in the same pass, so that neither the conversion nor the
    // painting handles more pixels than the panel shows.
    GstElement* scale = MakeScaler(chain->scalerConverts);
    chain->scaler = scale;
    chain->sizeFilter = Make("capsfilter");
    chain->nativeSize = PadVideoSize(stream);
    // Built on the UI thread, the panel's size is read now; a graph loaded on another thread
    // keeps the size read when it was made, and Attach brings it up to date.
    if (!m_detached)
        m_panelSizes[k - 1] = PanelDeviceSize(m_panels[k - 1]);
    chain->shownSize = ShownSize(m_panelSizes[k - 1], chain->nativeSize);
    if (chain->sizeFilter) {
        SetScalerChroma(scale, chain->scalerConverts, chain->shownSize);
        GstCaps* caps = SizeCaps(chain->shownSize, chain->scalerConverts);
        g_object_set(chain->sizeFilter, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }
    chain->decoder = MakeDecoderBin(decoderName, "queue", "videoflip", &chain->flip,
                                    DirectDecoders(stream), {scale, chain->sizeFilter});
    if (!chain->decoder)
        return kGraphFailed;
    if (GstPad* flipped = gst_element_get_static_pad(chain->flip, "src")) {
        gst_pad_add_probe(flipped, GST_PAD_PROBE_TYPE_BUFFER, KeepFullPicture, chain.get(),
                          nullptr);
        gst_object_unref(flipped);
    }
    if (!m_detached && m_panels[k - 1]) {
        const int index = k - 1;
        QObject::connect(m_panels[k - 1], &VideoPanel::resized, m_waker,
                         [this, index] { ResizeChannel(index); });
    }
    gst_bin_add(GST_BIN(m_pipeline), chain->decoder);
    m_chains[k - 1] = std::move(chain);
    Chain* c = m_chains[k - 1].get();

    if (!FactoriesPresent(m_factories.convertor))
        return kGraphFailed;
    c->convertor = Make(m_factories.convertor[0], convertorName.toUtf8().constData());
    if (!c->convertor)
        return kGraphFailed;
    gst_bin_add(GST_BIN(m_pipeline), c->convertor);

    if (!FactoriesPresent(m_factories.renderer))
        return kGraphFailed;
    c->renderer = Make(m_factories.renderer[0], rendererName.toUtf8().constData());
    if (!c->renderer)
        return kGraphFailed;
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
    g_object_set(c->renderer, "caps", caps, "sync", TRUE, "max-buffers", 1u, "drop", TRUE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = OnNewPreroll;
    callbacks.new_sample = OnNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(c->renderer), &callbacks, c, nullptr);
    gst_bin_add(GST_BIN(m_pipeline), c->renderer);
    if (!m_detached && m_panels[k - 1])
        m_panels[k - 1]->SetSource(c->mailbox);

    // Source (next unconnected video pad) -> decoder -> convertor -> renderer.
    gst_element_link(c->decoder, c->convertor);
    gst_element_link(c->convertor, c->renderer);
    gst_element_sync_state_with_parent(c->renderer);
    gst_element_sync_state_with_parent(c->convertor);
    gst_element_sync_state_with_parent(c->decoder);
    for (Shared::SourcePad& pad : m_shared->pads)
        if (pad.video && !pad.used) {
            GstPad* sink = gst_element_get_static_pad(c->decoder, "sink");
            if (gst_pad_link(pad.pad, sink) == GST_PAD_LINK_OK)
                pad.used = true;
            gst_object_unref(sink);
            break;
        }
    return kGraphOk;
}

int MediaGraph::BuildOneChannel()
{
    const int audio = BuildAudio("COREAAC AUDIO", false);
    if (audio != kGraphOk)
        return audio;
    const int video =
        BuildVideoChain(1, "FFDShow Decoder1", "Color Space Convertor 1", "Mixing Renderer9");
    if (video != kGraphOk)
        return video;
    m_cachedDurationMs = 0;
    ConnectAudio();
    return kGraphOk;
}

int MediaGraph::BuildMultiChannel()
{
    const int audio = BuildAudio("CoreAAC Decoder", true);
    if (audio != kGraphOk)
        return audio;
    for (int k = 1; k <= 4 && k <= m_boundChannels && k <= m_videoChannels; ++k) {
        const int video = BuildVideoChain(k, QString("FFDShow Decoder%1").arg(k),
                                          QString("Color Space Convertor %1").arg(k),
                                          QString("Mixing Renderer9-%1").arg(k));
        if (video != kGraphOk)
            return video;
        m_cachedDurationMs = 0;
    }
    return kGraphOk;
}

// Streams without a chain are dropped at the source; the others flow from now on.
void MediaGraph::ReleaseUnusedPads()
{
    for (Shared::SourcePad& pad : m_shared->pads) {
        if (!pad.used)
            gst_pad_add_probe(pad.pad, kBufferProbe, DropBuffers, nullptr, nullptr);
        if (pad.holdProbe)
            gst_pad_remove_probe(pad.pad, pad.holdProbe);
        pad.holdProbe = 0;
    }
}

// True once the demuxer has exposed every stream of the file.
bool MediaGraph::WaitForStreams()
{
    const auto deadline = std::chrono::steady_clock::now() + kDiscoveryWait;
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->changed.wait_until(lock, deadline,
                                 [this] { return m_shared->noMorePads || m_shared->failed; });
    return m_shared->noMorePads && !m_shared->pads.empty();
}

void MediaGraph::WaitForPreroll()
{
    gst_element_get_state(m_pipeline, nullptr, nullptr, kPrerollWait);
}

// The first picture of every channel is cued: the graph rests Stopped on it.
void MediaGraph::FinishBuild()
{
    WaitForPreroll();
    m_state = Stopped;
    m_built = true;
    m_fresh = true;
    DurationMs();
}

int MediaGraph::Play()
{
    if (!m_ready)
        return kGraphNotReady;
    if ((m_state != Paused && m_state != Stopped) || !m_pipeline)
        return kGraphWrongState;
    Settle();
    m_fresh = false;
    // Playback that reached the end starts again from the beginning.
    if (PositionMs() == DurationMs())
        FlushSeek(0, m_appliedRate);
    if (m_rate != 1.0f)
        m_rate = std::clamp(m_rate, 0.5f, 2.0f);
    const double wanted = WantedRate();
    m_stepIndex = -1;
    if (wanted != m_appliedRate && FlushSeek(static_cast<std::int64_t>(PositionMs()), wanted))
        m_appliedRate = wanted;
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return kGraphFailed;
    m_state = Running;
    return kGraphOk;
}

int MediaGraph::Pause()
{
    if (!m_ready)
        return kGraphNotReady;
    if (m_state != Running)
        return kGraphOk;
    Settle();
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return kGraphFailed;
    m_state = Paused;
    return kGraphOk;
}

int MediaGraph::Stop()
{
    if (!m_ready)
        return kGraphNotReady;
    if ((m_state != Running && m_state != Paused) || !m_pipeline)
        return kGraphWrongState;
    m_stepIndex = -1;
    Settle();
    // Paused, not torn down: the stopped graph keeps its picture on the panels.
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return kGraphFailed;
    m_state = Stopped;
    return kGraphOk;
}

bool MediaGraph::FlushSeek(std::int64_t ms, double rate)
{
    return FlushSeekNs(std::max<std::int64_t>(ms, 0) * GST_MSECOND, rate);
}

bool MediaGraph::FlushSeekNs(std::int64_t ns, double rate)
{
    if (!m_pipeline)
        return true;
    Settle();
    m_fresh = false;
    ns = std::max<std::int64_t>(ns, 0);
    const bool ok = gst_element_seek(
        m_pipeline, rate, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
        static_cast<gint64>(ns), GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    if (ok) {
        m_atEnd = false;
        m_pendingSeekMs = ns / GST_MSECOND;
    }
    return ok;
}

bool MediaGraph::SeekMs(std::int64_t ms)
{
    if (!m_pipeline || m_videoChannels == 0)
        return true;
    m_stepIndex = -1;
    // A graph just built rests on its first picture already.
    if (m_fresh && ms <= 0)
        return true;
    m_fresh = false;
    if (m_worker && m_state == Stopped) {
        // A stopped graph shows nothing new until it is played, so the seek (which waits
        // for the decoders to flush) goes aside; whatever acts on the graph next waits for
        // it, and the position is where it goes meanwhile.
        Settle();
        GstElement* pipeline = GST_ELEMENT(gst_object_ref(m_pipeline));
        const double rate = m_appliedRate;
        const std::int64_t ns = std::max<std::int64_t>(ms, 0) * GST_MSECOND;
        m_atEnd = false;
        m_pendingSeekMs = ns / GST_MSECOND;
        m_queuedSeek = true;
        m_worker->Post([pipeline, rate, ns] {
            gst_element_seek(
                pipeline, rate, GST_FORMAT_TIME,
                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                GST_SEEK_TYPE_SET, static_cast<gint64>(ns), GST_SEEK_TYPE_NONE,
                GST_CLOCK_TIME_NONE);
            gst_object_unref(pipeline);
        });
        return true;
    }
    return FlushSeek(ms, m_appliedRate);
}

void MediaGraph::SetRate(float rate)
{
    const int was = m_state;
    Pause();
    m_rate = rate;
    if (was == Running)
        Play();
}

double MediaGraph::WantedRate() const
{
    return m_speed != 1.0 ? m_speed : static_cast<double>(m_rate);
}

bool MediaGraph::SetSpeed(double speed)
{
    if (!(speed >= 0.25 && speed <= 8.0))
        return false;
    m_speed = speed;
    ApplySpeedMute();
    if (!m_pipeline || m_videoChannels == 0)
        return true;
    // Running or paused, the new rate takes effect from the position on screen.
    const double wanted = WantedRate();
    if (wanted != m_appliedRate && FlushSeek(static_cast<std::int64_t>(PositionMs()), wanted))
        m_appliedRate = wanted;
    return true;
}

void MediaGraph::ApplySpeedMute()
{
    if (m_speedMute)
        g_object_set(m_speedMute, "mute", AudioMuted() ? TRUE : FALSE, nullptr);
}

std::optional<bool> MediaGraph::SoundMuted() const
{
    if (!m_speedMute)
        return std::nullopt;
    gboolean mute = FALSE;
    g_object_get(m_speedMute, "mute", &mute, nullptr);
    return mute != FALSE;
}

bool MediaGraph::AudioMuted() const
{
    return m_speed < 0.5 || m_speed > 2.0;
}

bool MediaGraph::FrameRate(int& num, int& den) const
{
    const Chain* chain = m_chains[0].get();
    if (!chain || !chain->renderer)
        return false;
    GstPad* pad = gst_element_get_static_pad(chain->renderer, "sink");
    if (!pad)
        return false;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    gst_object_unref(pad);
    gint n = 0, d = 0;
    const bool ok =
        caps && gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &n, &d) &&
        n > 0 && d > 0;
    if (caps)
        gst_caps_unref(caps);
    num = n;
    den = d;
    return ok;
}

std::int64_t MediaGraph::FrameDurationNs() const
{
    int num = 0, den = 0;
    if (!FrameRate(num, den))
        return 0;
    return static_cast<std::int64_t>(gst_util_uint64_scale(GST_SECOND, guint64(den), guint64(num)));
}

bool MediaGraph::StepFrame(int direction)
{
    if (!m_pipeline || m_videoChannels == 0 || m_state == Running || direction == 0)
        return false;
    int num = 0, den = 0;
    if (!FrameRate(num, den))
        return false;
    const std::uint64_t here = PositionMs();
    // The picture shown: the one a step landed on while the position has not moved since,
    // else the one whose time holds the position.
    const std::int64_t current =
        m_stepIndex >= 0 && here == m_stepPositionMs
            ? m_stepIndex
            : static_cast<std::int64_t>(gst_util_uint64_scale(
                  here * GST_MSECOND + GST_USECOND, guint64(num), guint64(den) * GST_SECOND));
    const std::int64_t index = current + (direction > 0 ? 1 : -1);
    if (index < 0)
        return false;
    const std::uint64_t start =
        gst_util_uint64_scale(guint64(index), guint64(den) * GST_SECOND, guint64(num));
    // The last picture is the last one that starts within channel 1's own stream: the sound
    // may go on for a moment after it, and a step there would show no picture at all.
    gint64 streamLength = 0;
    if (m_shared)
        for (const Shared::SourcePad& pad : m_shared->pads)
            if (pad.video) {
                if (!gst_pad_query_duration(pad.pad, GST_FORMAT_TIME, &streamLength))
                    streamLength = 0;
                break;
            }
    const std::uint64_t duration =
        streamLength > 0 ? std::uint64_t(streamLength) : DurationMs() * GST_MSECOND;
    if (duration > 0 && start >= duration)
        return false;
    // The picture's own start time: an accurate seek there shows that picture on every
    // channel.
    if (!FlushSeekNs(std::int64_t(start), m_appliedRate))
        return false;
    m_stepIndex = index;
    m_stepPositionMs = start / GST_MSECOND;
    return true;
}

std::uint64_t MediaGraph::PositionMs()
{
    if (!m_pipeline || m_videoChannels == 0)
        return 0;
    // At the end the position is the duration, whatever the last picture's time was.
    if (m_atEnd)
        return DurationMs();
    // After a frame step the renderers stand on the stepped picture.
    if (m_stepIndex >= 0)
        return m_stepPositionMs;
    if (m_queuedSeek)
        return static_cast<std::uint64_t>(m_pendingSeekMs);
    if (m_pendingSeekMs >= 0) {
        // Until the seek has settled the position is where it goes.
        if (gst_element_get_state(m_pipeline, nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC)
            return static_cast<std::uint64_t>(m_pendingSeekMs);
        m_pendingSeekMs = -1;
    }
    gint64 position = 0;
    if (!gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position) || position <= 0)
        return 0;
    std::uint64_t ms = static_cast<std::uint64_t>(position / GST_MSECOND);
    const std::uint64_t duration = DurationMs();
    return duration > 0 ? std::min(ms, duration) : ms;
}

std::uint64_t MediaGraph::DurationMs()
{
    if (!m_pipeline)
        return 0;
    if (m_cachedDurationMs > 0)
        return static_cast<std::uint64_t>(m_cachedDurationMs);
    gint64 duration = 0;
    if (gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &duration) && duration > 0) {
        m_cachedDurationMs = duration / GST_MSECOND;
    } else if (m_shared) {
        // Before the first pictures are through, the file's own streams know the length.
        for (const Shared::SourcePad& pad : m_shared->pads)
            if (pad.video && gst_pad_query_duration(pad.pad, GST_FORMAT_TIME, &duration) &&
                duration > 0) {
                m_cachedDurationMs = duration / GST_MSECOND;
                break;
            }
    }
    return static_cast<std::uint64_t>(std::max<std::int64_t>(m_cachedDurationMs, 0));
}

bool MediaGraph::RefreshStill()
{
    if (!m_pipeline || m_state == Running || m_videoChannels == 0)
        return true;
    return FlushSeek(static_cast<std::int64_t>(PositionMs()), m_appliedRate);
}

bool MediaGraph::GrabFrame(int index, QImage& image) const
{
    if (index < 0 || index > 3 || !m_chains[index] || !m_chains[index]->renderer)
        return false;
    if (index >= 1 && m_boundChannels < index + 1)
        return false;
    GstSample* full = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_chains[index]->fullMutex);
        if (m_chains[index]->full)
            full = gst_sample_ref(m_chains[index]->full);
    }
    if (full) {
        // The picture at the stream's own size, whatever size the panel shows it at.
        GstCaps* to = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
        GstSample* converted = gst_video_convert_sample(full, to, GST_SECOND, nullptr);
        gst_caps_unref(to);
        gst_sample_unref(full);
        if (converted) {
            GstVideoInfo info;
            GstVideoFrame frame;
            const bool ok =
                gst_video_info_from_caps(&info, gst_sample_get_caps(converted)) &&
                gst_video_frame_map(&frame, &info, gst_sample_get_buffer(converted), GST_MAP_READ);
            if (ok) {
                image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                               GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                               GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32)
                            .copy();
                gst_video_frame_unmap(&frame);
            }
            gst_sample_unref(converted);
            if (ok)
                return true;
        }
    }
    VideoFrame frame = m_chains[index]->mailbox->Newest();
    if (!frame || frame->isNull())
        return false;
    // A copy of its own: the picture on screen may point into decoder memory.
    image = frame->copy();
    return true;
}

std::uint64_t MediaGraph::FramesDelivered(int index) const
{
    if (index < 0 || index > 3 || !m_chains[index])
        return 0;
    return m_chains[index]->mailbox->Delivered();
}

bool MediaGraph::SetDecoderParameter(int index, int id, int value)
{
    if (index < 0 || index > 3 || !m_chains[index] || !m_chains[index]->decoder)
        return false;
    Chain& chain = *m_chains[index];
    switch (id) {
    case 1101:
        chain.transformsOn = value != 0;
        break;
    case 1112:
        chain.flipped = value != 0;
        break;
    case 1113:
        chain.mirror = value != 0;
        break;
    default:
        return false;
    }
    ApplyFlip(index);
    return true;
}

int MediaGraph::ApplyFlip(int index)
{
    Chain& chain = *m_chains[index];
    GstVideoOrientationMethod method = GST_VIDEO_ORIENTATION_IDENTITY;
    if (chain.transformsOn) {
        if (chain.mirror && chain.flipped)
            method = GST_VIDEO_ORIENTATION_180;
        else if (chain.mirror)
            method = GST_VIDEO_ORIENTATION_HORIZ;
        else if (chain.flipped)
            method = GST_VIDEO_ORIENTATION_VERT;
    }
    // The decoder turns the pictures it delivers from now on.
    if (chain.flip)
        g_object_set(chain.flip, "video-direction", method, nullptr);
    return kGraphOk;
}

bool MediaGraph::RepaintChannel(int index)
{
    if (index < 0 || index > 3 || !m_chains[index] || !m_panels[index])
        return false;
    m_panels[index]->update();
    return true;
}

void MediaGraph::OnFrameArrived(int index)
{
    if (index < 0 || index > 3 || !m_chains[index])
        return;
    m_chains[index]->mailbox->WakeTaken();
    if (!m_detached && m_panels[index])
        m_panels[index]->update();
}

QStringList MediaGraph::ElementNames() const
{
    QStringList names;
    if (!m_pipeline)
        return names;
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(m_pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        gchar* name = gst_element_get_name(element);
        names << QString::fromUtf8(name);
        g_free(name);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return names;
}

void MediaGraph::HandleBusMessage(GstMessage* message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        // An end posted before a later seek arrives after it; the renderers know whether
        // the stream really is at its end now.
        for (const auto& chain : m_chains)
            if (chain && chain->renderer && !gst_app_sink_is_eos(GST_APP_SINK(chain->renderer)))
                return;
        m_atEnd = true;
        m_pendingSeekMs = -1;
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        m_cachedDurationMs = 0;
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::printf("MediaGraph error [%s] [%s] \n", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)),
                    error ? error->message : "");
        if (error)
            g_error_free(error);
        // A stream that fails once the graph is built delivers nothing more: the recording
        // is over at that point, so the playback control moves on as at its end instead of
        // waiting on a frozen picture.
        if (m_built) {
            m_atEnd = true;
            m_pendingSeekMs = -1;
        }
        break;
    }
    default:
        break;
    }
}

namespace
{

// What the streaming threads of a pipeline use, kept until the pipeline is down.
struct PipelineRemains {
    GstElement* pipeline = nullptr;
    std::unique_ptr<MediaGraph::Shared> shared;
    std::array<std::unique_ptr<MediaGraph::Chain>, 4> chains;

    // Stops every streaming thread (a held stream is let go by the flush), then frees.
    void TakeDown()
    {
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            GstBus* bus = gst_element_get_bus(pipeline);
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
            gst_object_unref(pipeline);
            pipeline = nullptr;
        }
        if (shared) {
            for (MediaGraph::Shared::SourcePad& pad : shared->pads)
                gst_object_unref(pad.pad);
            shared.reset();
        }
        for (auto& chain : chains)
            chain.reset();
    }
};

} // namespace

void MediaGraph::TearDown()
{
    if (m_pipeline)
        qCDebug(lcOpen) << "pipeline to null";
    // Nothing of this graph reaches the UI thread from now on: the panels stop painting its
    // pictures, its bus messages have no receiver, its picture wake-ups go nowhere.
    for (int k = 0; k < 4; ++k)
        if (m_chains[k] && m_panels[k]) {
            // Only a panel that still shows this graph: another graph may have taken it over.
            if (m_panels[k]->Shows(m_chains[k]->mailbox.get()))
                m_panels[k]->SetSource(nullptr);
            if (m_waker)
                QObject::disconnect(m_panels[k], nullptr, m_waker, nullptr);
        }
    if (m_shared) {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->busReceiver = nullptr;
    }
    if (m_waker)
        static_cast<FrameWaker*>(m_waker)->Detach();
    if (m_pipeline)
        m_state = Stopped;
    auto remains = std::make_shared<PipelineRemains>();
    remains->pipeline = std::exchange(m_pipeline, nullptr);
    remains->shared = std::move(m_shared);
    for (int k = 0; k < 4; ++k)
        remains->chains[k] = std::move(m_chains[k]);
    QObject* waker = std::exchange(m_waker, nullptr);
    if (m_worker && remains->pipeline) {
        // Joining the streaming threads takes a while; the worker does it, and the waker
        // they may still post to goes once they are gone.
        m_worker->Post([remains] { remains->TakeDown(); }, [waker] { delete waker; });
    } else {
        remains->TakeDown();
        delete waker;
    }
    m_queuedSeek = false;
    m_source = nullptr;
    m_audioDecoder = nullptr;
    m_audioRenderer = nullptr;
    m_speedMute = nullptr;
}

void MediaGraph::Settle()
{
    if (!m_queuedSeek)
        return;
    m_worker->Drain();
    m_queuedSeek = false;
}

void MediaGraph::PrepareDetached()
{
    m_detached = true;
    // Made here, so that it lives on the UI thread whichever thread loads the graph.
    if (!m_waker)
        m_waker = new FrameWaker(this);
}

void MediaGraph::Attach()
{
    m_detached = false;
    for (int k = 0; k < 4; ++k) {
        Chain* chain = m_chains[k].get();
        if (!chain || !chain->renderer || !m_panels[k])
            continue;
        QObject::connect(m_panels[k], &VideoPanel::resized, m_waker,
                         [this, k] { ResizeChannel(k); });
        m_panels[k]->SetSource(chain->mailbox);
        // The panel may have changed its size since the graph was built.
        ResizeChannel(k);
        // The cued first picture goes on screen now, not after the rest of the caller's
        // hand-over.
        if (m_panels[k]->isVisible())
            m_panels[k]->repaint();
    }
}

void MediaGraph::Detach()
{
    m_detached = true;
    for (int k = 0; k < 4; ++k)
        if (m_chains[k] && m_panels[k] && m_panels[k]->Shows(m_chains[k]->mailbox.get()))
            m_panels[k]->SetSource(nullptr);
}

void MediaGraph::StopStreaming()
{
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
}

} // namespace tovra

// The build of a media graph: the source, then one chain per video stream and the sound's
// chain, cued on the first pictures.
//
// Threads: the thread that loads the graph (the UI thread for a synchronous open, the
// player's worker or the standby's loader for one made with PrepareDetached), while no other
// call touches the graph. Nothing here reads a widget on a thread other than the UI thread:
// a detached graph uses the panel sizes read when it was made.
#include "playback/channelsink.h"
#include "playback/mediagraph.h"
#include "playback/opentrace.h"
#include "playback/sourcebin.h"

#include <gst/gst.h>

#include <chrono>
#include <utility>

namespace tovra
{

namespace
{

// How long a load waits, at most, for the first pictures (kDiscoveryWait for the file's
// streams). A file that takes longer is treated as not loadable or left black.
constexpr GstClockTime kPrerollWait = 3 * GST_SECOND;

} // namespace

int MediaGraph::Load(const MediaSource& source)
{
    if (StartLoad(source, {}) == kGraphNotLoadable)
        return kGraphNotLoadable;
    m_sourceBin->WaitForStreams(kDiscoveryWait);
    return FinishLoad();
}

int MediaGraph::StartLoad(const MediaSource& source, std::function<void()> known)
{
    if (!FactoriesPresent(m_factories.source))
        return kGraphNotLoadable;
    m_pipeline = gst_pipeline_new("MediaGraph");
    m_sourceBin = std::make_unique<SourceBin>(m_busReceiver, m_generation, std::move(known));
    if (!m_sourceBin->Make(source, m_factories, m_pipeline)) {
        gst_object_unref(std::exchange(m_pipeline, nullptr));
        m_sourceBin.reset();
        return kGraphNotLoadable;
    }
    if (!m_waker)
        m_waker = new FrameWaker([this](int index) { OnFrameArrived(index); });

    qCDebug(lcOpen) << "source made";
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return kGraphNotLoadable;
    qCDebug(lcOpen) << "source pausing";
    return kGraphOk;
}

int MediaGraph::FinishLoad()
{
    if (!m_sourceBin || !m_sourceBin->Found())
        return kGraphNotLoadable;
    qCDebug(lcOpen) << "streams found";

    // Every stream is known now and the streaming thread waits at its first buffer.
    m_videoChannels = 0;
    m_audioScore = 0;
    for (const SourcePad& pad : m_sourceBin->Pads()) {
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
    m_sourceBin->ReleaseUnused();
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
        const SourcePad* compressed = m_sourceBin->NextUnused(false, true);
        GstPad* stream = compressed ? compressed->pad : nullptr;
        m_audioDecoder =
            MakeDecoderBin(decoderName, "", "audioconvert", nullptr, DirectDecoders(stream));
        if (!m_audioDecoder)
            return kGraphFailed;
        gst_bin_add(GST_BIN(m_pipeline), m_audioDecoder);
    }
    // A renderer that cannot be made only leaves the recording silent.
    GstElement* queue = MakeElement("queue");
    GstElement* convert = MakeElement("audioconvert");
    GstElement* resample = MakeElement("audioresample");
    GstElement* sink = m_factories.audioSink.empty() ? nullptr : MakeElement(m_factories.audioSink);
    // Mutes the sound at review speeds where it cannot be followed.
    GstElement* mute = MakeElement("volume");
    if (queue && convert && resample && sink && mute) {
        // The sound waits in time, as the pictures do: a queue full of sound before the
        // decoders have cued their first pictures would hold the demuxer, and with it the
        // pictures, for ever.
        g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time",
                     guint64(3 * GST_SECOND), nullptr);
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
    SourcePad* audio = m_sourceBin->NextUnused(false);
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
    auto chain = std::make_unique<ChannelSink>();
    chain->index = k - 1;
    chain->waker = m_waker;
    if (!FactoriesPresent(m_factories.videoDecoder))
        return kGraphFailed;
    const SourcePad* video = m_sourceBin->NextUnused(true);
    GstPad* stream = video ? video->pad : nullptr;
    // The pictures are scaled to the panel's size here, once, and where GStreamer can,
    // converted for the renderer in the same pass, so that neither the conversion nor the
    // painting handles more pixels than the panel shows.
    GstElement* scale = MakeScaler(chain->scalerConverts);
    chain->scaler = scale;
    chain->sizeFilter = MakeElement("capsfilter");
    chain->nativeSize = PadVideoSize(stream);
    // Built on the UI thread, the panel's size is read now; a graph loaded on another thread
    // keeps the size read when it was made, and Attach brings it up to date.
    if (!m_detached)
        m_panelSizes[k - 1] = PanelDeviceSize(k - 1);
    chain->shownSize = ShownSize(m_panelSizes[k - 1], chain->nativeSize);
    if (chain->sizeFilter) {
        SetScalerChroma(scale, chain->scalerConverts, chain->shownSize);
        GstCaps* caps = SizeCaps(chain->shownSize, chain->scalerConverts);
        g_object_set(chain->sizeFilter, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }
    chain->load = PadVideoLoad(stream);
    chain->decoderThreads = DecoderThreads(chain->load, m_speed);
    chain->decoder =
        MakeDecoderBin(decoderName, "queue", "videoflip", &chain->flip, DirectDecoders(stream),
                       {scale, chain->sizeFilter}, chain->decoderThreads);
    if (!chain->decoder)
        return kGraphFailed;
    chain->WatchPackets(chain->decoder);
    if (!m_detached && m_panels[k - 1]) {
        const int index = k - 1;
        QObject::connect(m_panels[k - 1], &VideoPanel::resized, m_waker,
                         [this, index] { ResizeChannel(index); });
    }
    gst_bin_add(GST_BIN(m_pipeline), chain->decoder);
    m_chains[k - 1] = std::move(chain);
    ChannelSink* c = m_chains[k - 1].get();

    if (!FactoriesPresent(m_factories.convertor))
        return kGraphFailed;
    c->convertor = MakeElement(m_factories.convertor[0], convertorName.toUtf8().constData());
    if (!c->convertor)
        return kGraphFailed;
    gst_bin_add(GST_BIN(m_pipeline), c->convertor);

    if (!FactoriesPresent(m_factories.renderer))
        return kGraphFailed;
    c->renderer = MakeElement(m_factories.renderer[0], rendererName.toUtf8().constData());
    if (!c->renderer)
        return kGraphFailed;
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
    g_object_set(c->renderer, "caps", caps, "sync", TRUE, "max-buffers", 1u, "drop", TRUE, nullptr);
    gst_caps_unref(caps);
    // The decoded pictures are kept for a grab, the renderer's go to the panel's mailbox.
    c->Connect();
    gst_bin_add(GST_BIN(m_pipeline), c->renderer);
    if (!m_detached && m_panels[k - 1])
        m_panels[k - 1]->SetSource(c->mailbox);

    // Source (next unconnected video pad) -> decoder -> convertor -> renderer.
    gst_element_link(c->decoder, c->convertor);
    gst_element_link(c->convertor, c->renderer);
    gst_element_sync_state_with_parent(c->renderer);
    gst_element_sync_state_with_parent(c->convertor);
    gst_element_sync_state_with_parent(c->decoder);
    if (SourcePad* pad = m_sourceBin->NextUnused(true)) {
        GstPad* sink = gst_element_get_static_pad(c->decoder, "sink");
        if (gst_pad_link(pad->pad, sink) == GST_PAD_LINK_OK)
            pad->used = true;
        gst_object_unref(sink);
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

} // namespace tovra

#include "playback/mediagraph.h"
#include "playback/channelsink.h"
#include "playback/opentrace.h"
#include "playback/reviewspeed.h"
#include "playback/sourcebin.h"

#include <QLoggingCategory>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <utility>

namespace tovra
{

// Off by default; QT_LOGGING_RULES="tovra.playback=true" turns it on.
namespace
{
Q_LOGGING_CATEGORY(lcPlayback, "tovra.playback", QtCriticalMsg)
}

MediaGraph::MediaGraph(int boundChannels, const PanelArray& panels,
                       const FilterFactories& factories, QObject* busReceiver,
                       std::uint64_t generation)
    : m_boundChannels(boundChannels), m_panels(panels), m_factories(factories),
      m_busReceiver(busReceiver), m_generation(generation)
{
    for (std::size_t k = 0; k < m_panels.size(); ++k)
        m_panelSizes[k] = PanelDeviceSize(static_cast<int>(k));
}

MediaGraph::~MediaGraph()
{
    TearDown();
}

void MediaGraph::Reset()
{
    m_ready = true;
    m_state = Empty;
}

// The size the pictures of a chain are scaled to: the panel's size in device pixels, never
// larger than the stream's own; empty leaves them at their own size.
QSize MediaGraph::PanelDeviceSize(int index) const
{
    const VideoPanel* panel = m_panels[index];
    return panel ? panel->size() * panel->devicePixelRatioF() : QSize();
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
        m_rate = std::clamp(m_rate, kSoundRateMin, kSoundRateMax);
    const double wanted = WantedRate();
    m_stepIndex = -1;
    if (wanted != m_appliedRate && FlushSeek(static_cast<std::int64_t>(PositionMs()), wanted))
        m_appliedRate = wanted;
    PlanDecoding(true);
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
    DecodeEveryPicture();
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
    DecodeEveryPicture();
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
        m_queuedSeek = m_worker->Post(m_generation, [pipeline, rate, ns] {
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
    if (!IsReviewSpeed(speed))
        return false;
    m_speed = speed;
    ApplySpeedMute();
    if (!m_pipeline || m_videoChannels == 0)
        return true;
    // Set before the seek, so that the decoders start again from a key frame under the new
    // rule.
    PlanDecoding(m_state == Running);
    // Running or paused, the new rate takes effect from the position on screen.
    const double wanted = WantedRate();
    if (wanted != m_appliedRate && FlushSeek(static_cast<std::int64_t>(PositionMs()), wanted))
        m_appliedRate = wanted;
    return true;
}

void MediaGraph::PlanDecoding(bool playing)
{
    std::vector<VideoLoad> loads;
    std::vector<int> threads;
    for (const auto& chain : m_chains)
        if (chain) {
            loads.push_back(chain->load);
            threads.push_back(chain->decoderThreads);
        }
    const bool keyOnly = playing && KeyFramesOnly(loads, threads, WantedRate(), UsableProcessors());
    for (const auto& chain : m_chains)
        if (chain)
            chain->keyFramesOnly.store(keyOnly, std::memory_order_relaxed);
}

void MediaGraph::DecodeEveryPicture()
{
    bool skipping = false;
    for (const auto& chain : m_chains)
        if (chain)
            skipping = chain->keyFramesOnly.exchange(false) || skipping;
    // The pictures between the last key frame and here were never decoded: the decoders
    // start again from the key frame before the position, so that the picture at rest and
    // every step from it are exact.
    if (skipping)
        FlushSeek(static_cast<std::int64_t>(PositionMs()), m_appliedRate);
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
    return !IsSoundRate(m_speed);
}

bool MediaGraph::FrameRate(int& num, int& den) const
{
    const ChannelSink* chain = m_chains[0].get();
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
    const gint64 streamLength = m_sourceBin ? m_sourceBin->VideoDurationNs(true) : 0;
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
    } else if (m_sourceBin) {
        // Before the first pictures are through, the file's own streams know the length.
        if (const std::int64_t length = m_sourceBin->VideoDurationNs(false); length > 0)
            m_cachedDurationMs = length / GST_MSECOND;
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
    return m_chains[index]->Grab(image);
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
    ChannelSink& chain = *m_chains[index];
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
    ChannelSink& chain = *m_chains[index];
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
        qCWarning(lcPlayback, "MediaGraph error [%s] [%s] ",
                  GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), error ? error->message : "");
        if (error)
            g_error_free(error);
        // A stream that fails once the graph is built delivers nothing more: the recording
        // is over at that point, so the playback control moves on as at its end instead of
        // waiting on a frozen picture.
        if (m_built) {
            m_atEnd = true;
            m_streamFailed = true;
            m_pendingSeekMs = -1;
        }
        break;
    }
    default:
        break;
    }
}

void MediaGraph::ResizeChannel(int index)
{
    if (index < 0 || index > 3 || !m_chains[index] || !m_chains[index]->sizeFilter)
        return;
    if (m_detached)
        return;
    ChannelSink& chain = *m_chains[index];
    m_panelSizes[index] = PanelDeviceSize(index);
    const QSize size = ShownSize(m_panelSizes[index], chain.nativeSize);
    if (size == chain.shownSize)
        return;
    chain.shownSize = size;
    SetScalerChroma(chain.scaler, chain.scalerConverts, size);
    GstCaps* caps = SizeCaps(size, chain.scalerConverts);
    g_object_set(chain.sizeFilter, "caps", caps, nullptr);
    gst_caps_unref(caps);
}

namespace
{

// What the streaming threads of a pipeline use, kept until the pipeline is down.
struct PipelineRemains {
    GstElement* pipeline = nullptr;
    std::unique_ptr<SourceBin> source;
    std::array<std::unique_ptr<ChannelSink>, 4> chains;

    // Stops every streaming thread (a held stream is let go by the flush), then frees.
    void TakeDown()
    {
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            if (source)
                source->Unwatch(pipeline);
            gst_object_unref(pipeline);
            pipeline = nullptr;
        }
        source.reset();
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
    if (m_sourceBin)
        m_sourceBin->StopReporting();
    StopReading();
    if (m_waker)
        static_cast<FrameWaker*>(m_waker)->Detach();
    if (m_pipeline)
        m_state = Stopped;
    auto remains = std::make_shared<PipelineRemains>();
    remains->pipeline = std::exchange(m_pipeline, nullptr);
    remains->source = std::move(m_sourceBin);
    for (int k = 0; k < 4; ++k)
        remains->chains[k] = std::move(m_chains[k]);
    QObject* waker = std::exchange(m_waker, nullptr);
    if (m_worker && remains->pipeline) {
        // Joining the streaming threads takes a while; the worker does it, and the waker
        // they may still post to goes once they are gone.
        m_worker->Post(
            m_generation, [remains] { remains->TakeDown(); }, [waker] { delete waker; });
    } else {
        remains->TakeDown();
        delete waker;
    }
    m_queuedSeek = 0;
    m_audioDecoder = nullptr;
    m_audioRenderer = nullptr;
    m_speedMute = nullptr;
}

void MediaGraph::Settle()
{
    if (!m_queuedSeek)
        return;
    // The seek alone: the graph's own lane holds nothing else, and another graph's teardown
    // is not waited for.
    m_worker->Wait(m_queuedSeek);
    m_queuedSeek = 0;
}

void MediaGraph::PrepareDetached()
{
    m_detached = true;
    // Made here, so that it lives on the UI thread whichever thread loads the graph.
    if (!m_waker)
        m_waker = new FrameWaker([this](int index) { OnFrameArrived(index); });
}

void MediaGraph::Attach()
{
    m_detached = false;
    for (int k = 0; k < 4; ++k) {
        ChannelSink* chain = m_chains[k].get();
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

void MediaGraph::StopReading()
{
    if (m_sourceBin)
        m_sourceBin->StopReading();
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

#include "playback/sourcebin.h"
#include "playback/cardsource.h"
#include "playback/graphevents.h"
#include "playback/gstelements.h"

#include <QCoreApplication>
#include <QFile>

#include <gst/gst.h>

#include <cstdio>

namespace tovra
{

namespace
{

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

// Called on a streaming thread: the demuxer exposes a stream.
void OnDemuxPad(GstElement*, GstPad* pad, gpointer data)
{
    static_cast<SourceBin*>(data)->AddStream(pad);
}

void OnNoMorePads(GstElement*, gpointer data)
{
    static_cast<SourceBin*>(data)->NoMoreStreams();
}

// Called on the thread that posts the message.
GstBusSyncReply OnBusSync(GstBus*, GstMessage* message, gpointer data)
{
    static_cast<SourceBin*>(data)->BusMessage(message);
    // A handler that drops a message owns it: without this unref every message stays,
    // and with it its source element and so the whole pipeline, its threads and sockets.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace

SourceBin::SourceBin(QObject* busReceiver, std::uint64_t generation, StreamsKnown known)
    : m_busReceiver(busReceiver), m_generation(generation), m_known(std::move(known))
{
}

SourceBin::~SourceBin()
{
    for (SourcePad& pad : m_pads)
        gst_object_unref(pad.pad);
}

bool SourceBin::Make(const MediaSource& source, const FilterFactories& factories,
                     GstElement* pipeline)
{
    // A file reader and its demuxer, or the card source that exposes a card recording's
    // streams as the demuxer exposes a file's; demux is the element whose streams are found.
    GstElement* demux = nullptr;
    if (source.IsCard()) {
        demux = MakeCardSource(source.Packets());
        if (!demux)
            return false;
        m_bin = gst_bin_new("QXStreamParseFilter");
        gst_bin_add(GST_BIN(m_bin), demux);
        m_cardSource.store(demux);
    } else {
        GstElement* filesrc = MakeElement(factories.source[0]);
        demux = MakeElement(factories.source[1]);
        if (!filesrc || !demux) {
            for (GstElement* e : {filesrc, demux})
                if (e)
                    gst_object_unref(gst_object_ref_sink(e));
            return false;
        }
        m_bin = gst_bin_new("QXStreamParseFilter");
        g_object_set(filesrc, "location", QFile::encodeName(source.Path()).constData(), nullptr);
        gst_bin_add_many(GST_BIN(m_bin), filesrc, demux, nullptr);
        gst_element_link(filesrc, demux);
    }
    gst_bin_add(GST_BIN(pipeline), m_bin);
    g_signal_connect(demux, "pad-added", G_CALLBACK(OnDemuxPad), this);
    g_signal_connect(demux, "no-more-pads", G_CALLBACK(OnNoMorePads), this);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, OnBusSync, this, nullptr);
    gst_object_unref(bus);
    return true;
}

void SourceBin::AddStream(GstPad* pad)
{
    // The source bin shows the stream as "Video n" or "Audio n"; its buffers are held until
    // the chains are built.
    const gchar* padName = GST_PAD_NAME(pad);
    SourcePad entry;
    entry.video = g_str_has_prefix(padName, "video_");
    entry.audio = g_str_has_prefix(padName, "audio_");
    entry.pcm = entry.audio && MediaTypeOf(pad) == QLatin1String("audio/x-raw");

    std::lock_guard<std::mutex> lock(m_mutex);
    char name[32];
    if (entry.video)
        std::snprintf(name, sizeof name, "Video %d", m_videoPads++);
    else if (entry.audio)
        std::snprintf(name, sizeof name, "Audio %d", m_audioPads++);
    else
        std::snprintf(name, sizeof name, "Other %d", m_otherPads++);
    GstPad* ghost = gst_ghost_pad_new(name, pad);
    entry.holdProbe = gst_pad_add_probe(
        ghost, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | kBufferProbe), HoldBuffers,
        nullptr, nullptr);
    gst_pad_set_active(ghost, TRUE);
    entry.pad = GST_PAD(gst_object_ref(ghost));
    gst_element_add_pad(m_bin, ghost);
    m_pads.push_back(entry);
}

void SourceBin::NoMoreStreams()
{
    Settle(false);
}

void SourceBin::BusMessage(GstMessage* message)
{
    // The few messages the player acts on go to the UI thread; an error also settles the
    // discovery of the file's streams.
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_DURATION_CHANGED: {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A graph being taken down has no receiver any more.
            if (m_busReceiver)
                QCoreApplication::postEvent(
                    m_busReceiver, new GraphBusEvent(m_generation, gst_message_ref(message)));
        }
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            Settle(true);
        break;
    }
    default:
        break;
    }
}

void SourceBin::Settle(bool failed)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (failed)
            m_failed = true;
        else
            m_noMorePads = true;
        m_changed.notify_all();
        if (m_reported)
            return;
        m_reported = true;
    }
    if (m_known)
        m_known();
}

bool SourceBin::Known() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_noMorePads || m_failed;
}

bool SourceBin::Found() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_noMorePads && !m_pads.empty();
}

bool SourceBin::WaitForStreams(std::chrono::steady_clock::duration wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, wait, [this] { return m_noMorePads || m_failed; });
    return m_noMorePads && !m_pads.empty();
}

SourcePad* SourceBin::NextUnused(bool video, bool compressedOnly)
{
    for (SourcePad& pad : m_pads)
        if ((video ? pad.video : pad.audio) && !pad.used && !(compressedOnly && pad.pcm))
            return &pad;
    return nullptr;
}

void SourceBin::ReleaseUnused()
{
    for (SourcePad& pad : m_pads) {
        if (!pad.used)
            gst_pad_add_probe(pad.pad, kBufferProbe, DropBuffers, nullptr, nullptr);
        if (pad.holdProbe)
            gst_pad_remove_probe(pad.pad, pad.holdProbe);
        pad.holdProbe = 0;
    }
}

std::int64_t SourceBin::VideoDurationNs(bool firstOnly) const
{
    for (const SourcePad& pad : m_pads)
        if (pad.video) {
            gint64 length = 0;
            if (gst_pad_query_duration(pad.pad, GST_FORMAT_TIME, &length) && length > 0)
                return length;
            if (firstOnly)
                return 0;
        }
    return 0;
}

void SourceBin::StopReporting()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_busReceiver = nullptr;
}

void SourceBin::StopReading()
{
    StopCardReads(m_cardSource.load());
}

void SourceBin::Unwatch(GstElement* pipeline)
{
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
}

} // namespace tovra

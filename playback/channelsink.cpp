#include "playback/channelsink.h"

#include <QCoreApplication>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <utility>

namespace tovra
{

namespace
{

// Registered at run time so it clashes with no other event type; FrameWaker::event relies on this
// type alone to justify its cast to FrameWakeEvent.
const QEvent::Type kFrameWakeType = static_cast<QEvent::Type>(QEvent::registerEventType());

class FrameWakeEvent : public QEvent
{
public:
    explicit FrameWakeEvent(int index) : QEvent(kFrameWakeType), m_index(index) {}
    int index() const { return m_index; }

private:
    int m_index;
};

// Keeps the decoder's memory of one picture alive as long as the QImage over it.
struct HeldFrame {
    GstSample* sample = nullptr;
    GstVideoFrame frame;
};

// The QImage cleanup function: it runs when the last QImage sharing these pixels goes, on
// whichever thread that happens. The unmap comes before the unref because the mapping needs the
// buffer the sample holds.
void ReleaseHeldFrame(void* data)
{
    auto* held = static_cast<HeldFrame*>(data);
    gst_video_frame_unmap(&held->frame);
    gst_sample_unref(held->sample);
    delete held;
}

// Called on a streaming thread; takes ownership of sample.
void DeliverSample(ChannelSink* chain, GstSample* sample)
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
    // No QImage owns held yet, so a failed map has to release the sample and the struct by hand;
    // there is nothing to unmap.
    if (!gst_video_frame_map(&held->frame, &info, buffer, GST_MAP_READ)) {
        gst_sample_unref(sample);
        delete held;
        return;
    }
    const auto* pixels = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&held->frame, 0));
    // The plane's stride is passed because rows may be padded beyond width times 4 bytes. From
    // here the image owns held, and ReleaseHeldFrame frees it.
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
    // The new sample takes its own references to the buffer and caps, so no pixels are copied, and
    // dropping the pulled one lets the renderer reuse it.
    GstSample* own = gst_sample_new(gst_sample_get_buffer(pulled), gst_sample_get_caps(pulled),
                                    nullptr, nullptr);
    gst_sample_unref(pulled);
    return own;
}

GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data)
{
    if (GstSample* sample = OwnSample(gst_app_sink_pull_sample(sink)))
        DeliverSample(static_cast<ChannelSink*>(data), sample);
    return GST_FLOW_OK;
}

// A pipeline that pauses or seeks while paused delivers its picture as a preroll, so without this
// callback the panel would not change until playback runs.
GstFlowReturn OnNewPreroll(GstAppSink* sink, gpointer data)
{
    if (GstSample* sample = OwnSample(gst_app_sink_pull_preroll(sink)))
        DeliverSample(static_cast<ChannelSink*>(data), sample);
    return GST_FLOW_OK;
}

// Called on a streaming thread for every decoded picture of a chain, before scaling.
GstPadProbeReturn KeepFullPicture(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* chain = static_cast<ChannelSink*>(data);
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
        // Only the pointer swap happens under the lock. The old sample is released afterwards,
        // since freeing a picture there would make Grab wait.
        old = std::exchange(chain->full, sample);
    }
    if (old)
        gst_sample_unref(old);
    return GST_PAD_PROBE_OK;
}

// Called on a streaming thread for every packet of a chain's stream, as it leaves the queue
// for the decoder.
GstPadProbeReturn PassPacket(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    const auto* chain = static_cast<const ChannelSink*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer && GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT) &&
        chain->keyFramesOnly.load(std::memory_order_relaxed))
        return GST_PAD_PROBE_DROP;
    return GST_PAD_PROBE_OK;
}

} // namespace

// Takes no lock, so neither the probe nor a Grab may still be running.
ChannelSink::~ChannelSink()
{
    if (full)
        gst_sample_unref(full);
}

void ChannelSink::Connect()
{
    if (flip)
        if (GstPad* flipped = gst_element_get_static_pad(flip, "src")) {
            gst_pad_add_probe(flipped, GST_PAD_PROBE_TYPE_BUFFER, KeepFullPicture, this, nullptr);
            gst_object_unref(flipped);
        }
    if (renderer) {
        GstAppSinkCallbacks callbacks = {};
        callbacks.new_preroll = OnNewPreroll;
        callbacks.new_sample = OnNewSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(renderer), &callbacks, this, nullptr);
    }
}

void ChannelSink::WatchPackets(GstElement* decoderBin)
{
    // After the chain's queue, so that a rule set at a speed change holds for the packets
    // already queued too.
    GstElement* queue = nullptr;
    GstIterator* it = decoderBin ? gst_bin_iterate_elements(GST_BIN(decoderBin)) : nullptr;
    GValue item = G_VALUE_INIT;
    while (it && !queue && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "queue") == 0)
            queue = GST_ELEMENT(gst_object_ref(element));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    if (it)
        gst_iterator_free(it);
    if (GstPad* out = queue ? gst_element_get_static_pad(queue, "src") : nullptr) {
        gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, PassPacket, this, nullptr);
        gst_object_unref(out);
    }
    if (queue)
        gst_object_unref(queue);
}

bool ChannelSink::Grab(QImage& image) const
{
    GstSample* kept = nullptr;
    {
        std::lock_guard<std::mutex> lock(fullMutex);
        // The extra reference keeps the picture alive if the probe replaces it meanwhile, and lets
        // the slow conversion run without blocking the streaming thread.
        if (full)
            kept = gst_sample_ref(full);
    }
    if (kept) {
        // The picture at the stream's own size, whatever size the panel shows it at.
        GstCaps* to = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
        // GST_SECOND limits the wait for the conversion; on failure or timeout the result is null
        // and the mailbox picture is used instead.
        GstSample* converted = gst_video_convert_sample(kept, to, GST_SECOND, nullptr);
        gst_caps_unref(to);
        gst_sample_unref(kept);
        if (converted) {
            GstVideoInfo info;
            GstVideoFrame frame;
            const bool ok =
                gst_video_info_from_caps(&info, gst_sample_get_caps(converted)) &&
                gst_video_frame_map(&frame, &info, gst_sample_get_buffer(converted), GST_MAP_READ);
            if (ok) {
                // The inner QImage only points into the mapped frame, so the deep copy must be
                // made before the unmap.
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
    VideoFrame frame = mailbox->Newest();
    if (!frame || frame->isNull())
        return false;
    // A copy of its own: the picture on screen may point into decoder memory.
    image = frame->copy();
    return true;
}

bool FrameWaker::event(QEvent* event)
{
    if (event->type() != kFrameWakeType)
        return QObject::event(event);
    // After Detach the function is empty, and wake events still queued are consumed without
    // effect.
    if (m_onFrame)
        m_onFrame(static_cast<FrameWakeEvent*>(event)->index());
    return true;
}

} // namespace tovra

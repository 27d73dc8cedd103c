/*
 * Builds and inspects the GStreamer pieces of a playback pipeline. Caps read from a source pad
 * choose a direct parser and decoder or fall back to decodebin, and the chosen names are then
 * built into one bin with a sink and a source ghost pad. Other helpers work out the size a picture
 * is scaled to and turn it into the caps and scaler settings that enforce it. No state is kept
 * here, but two signal handlers run later on streaming threads, when decodebin adds an element or
 * exposes a pad.
 */
#include "playback/gstelements.h"

#include <gst/gst.h>

#include <algorithm>

namespace tovra
{

namespace
{

// Called on a streaming thread: a decoder inside a chain found its output; the first one
// is linked to the element after it.
void OnDecodedPad(GstElement*, GstPad* pad, gpointer next)
{
    // The lookup returns a new reference, so it is released below whether or not the link was
    // made. Once the sink is linked, further pads of the decoder stay unconnected.
    GstPad* sink = gst_element_get_static_pad(static_cast<GstElement*>(next), "sink");
    if (sink && !gst_pad_is_linked(sink))
        gst_pad_link(pad, sink);
    if (sink)
        gst_object_unref(sink);
}

GstCaps* PadCaps(GstPad* pad)
{
    // Current caps exist only once the stream is negotiated; before that the query tells what the
    // pad could carry, which may be ANY or hold ranges. That is why callers test the caps before
    // reading them, and why they must release what they get.
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (!caps && pad)
        caps = gst_pad_query_caps(pad, nullptr);
    return caps;
}

// A video decoder gets the threads its stream needs (the decoders' own default is one a
// processor); an element without the setting is left as it is.
void SetDecoderThreads(GstElement* element, int threads)
{
    if (threads > 0 && element &&
        g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        g_object_set(element, "max-threads", threads, nullptr);
}

// Called on a streaming thread: decodebin made the decoder it chose.
void OnDecodebinElement(GstBin*, GstElement* element, gpointer threads)
{
    // The signal fires for parsers and other helpers as well; the property test in
    // SetDecoderThreads passes over those without the setting.
    SetDecoderThreads(element, GPOINTER_TO_INT(threads));
}

void Discard(GstElement* element)
{
    // A new element has a floating reference. Sinking it first makes it an owned one, which the
    // unref then drops.
    if (element)
        gst_object_unref(gst_object_ref_sink(element));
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

GstElement* MakeElement(const std::string& factory, const char* name)
{
    return gst_element_factory_make(factory.c_str(), name);
}

QString MediaTypeOf(GstPad* pad)
{
    GstCaps* caps = PadCaps(pad);
    QString type;
    // ANY caps have no structure to name. The text belongs to the caps, so it is copied before
    // they are released.
    if (caps && gst_caps_get_size(caps) > 0 && !gst_caps_is_any(caps))
        type = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
    if (caps)
        gst_caps_unref(caps);
    return type;
}

std::vector<std::string> DirectDecoders(GstPad* pad)
{
    std::vector<std::string> names;
    GstCaps* caps = PadCaps(pad);
    if (caps && gst_caps_get_size(caps) > 0 && !gst_caps_is_any(caps)) {
        // Only the first structure decides. For example, audio/mpeg with mpegversion 4 gives
        // aacparse and avdec_aac, while MP3 has mpegversion 1 and gives an empty list.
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
    // All or nothing: with one factory absent the list comes back empty, so that MakeDecoderBin
    // uses decodebin instead of failing on a missing element.
    for (const std::string& name : names)
        if (!FactoriesPresent({name}))
            return {};
    return names;
}

GstElement* MakeDecoderBin(const QString& name, const std::string& first, const std::string& anchor,
                           GstElement** anchorOut, const std::vector<std::string>& direct,
                           const std::vector<GstElement*>& after, int decoderThreads)
{
    GstElement* head = first.empty() ? nullptr : MakeElement(first);
    std::vector<GstElement*> middle;
    if (direct.empty())
        middle.push_back(MakeElement("decodebin"));
    else
        for (const std::string& factory : direct)
            middle.push_back(MakeElement(factory));
    GstElement* tail = MakeElement(anchor);
    const bool missing = std::find(middle.begin(), middle.end(), nullptr) != middle.end();
    const bool missingAfter = std::find(after.begin(), after.end(), nullptr) != after.end();
    // This is settled before the bin exists, while the elements are still loose and can be dropped
    // one by one. Those in after go too, because the caller has handed them over.
    if ((!first.empty() && !head) || missing || !tail || missingAfter) {
        for (GstElement* e : middle)
            Discard(e);
        for (GstElement* e : after)
            Discard(e);
        for (GstElement* e : {head, tail})
            Discard(e);
        return nullptr;
    }
    // Adding an element gives the bin its floating reference. Elements are added before they are
    // linked, since linking needs them under the same parent.
    GstElement* bin = gst_bin_new(name.toUtf8().constData());
    for (GstElement* e : middle)
        gst_bin_add(GST_BIN(bin), e);
    gst_bin_add(GST_BIN(bin), tail);
    GstElement* entry = middle.front();
    // Zero switches the queue's buffer and byte limits off, leaving three seconds of stream time
    // as its only bound.
    if (head) {
        // A queue gives the chain its own thread, so that one channel's decoding never
        // holds back the others or the sound.
        g_object_set(head, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time",
                     guint64(3 * GST_SECOND), nullptr);
        gst_bin_add(GST_BIN(bin), head);
        gst_element_link(head, entry);
        entry = head;
    }
    // Decodebin has no source pad until it has recognised the stream, so its link to the anchor
    // waits for the signal. Direct elements have their pads from the start and are linked at once.
    if (direct.empty()) {
        g_signal_connect(middle.front(), "pad-added", G_CALLBACK(OnDecodedPad), tail);
        if (decoderThreads > 0)
            g_signal_connect(middle.front(), "element-added", G_CALLBACK(OnDecodebinElement),
                             GINT_TO_POINTER(decoderThreads));
    } else {
        for (GstElement* e : middle)
            SetDecoderThreads(e, decoderThreads);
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
    // Each ghost pad holds its own reference to its target, so these two are released after use.
    GstPad* in = gst_element_get_static_pad(entry, "sink");
    GstPad* out = gst_element_get_static_pad(last, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", in));
    gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
    gst_object_unref(in);
    gst_object_unref(out);
    // The anchor is lent without a reference of its own: the bin owns it.
    if (anchorOut)
        *anchorOut = tail;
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

QSize ShownSize(QSize panelSize, QSize native)
{
    if (panelSize.isEmpty() || native.isEmpty())
        return {};
    if (panelSize.width() < 16 || panelSize.height() < 16)
        return {};
    // A panel of 1920 x 1080 for a 1280 x 720 stream ends here, and the pictures are not enlarged.
    if (panelSize.width() >= native.width() && panelSize.height() >= native.height())
        return {};
    // Each side is bounded alone, so the shape may change: panel 800 x 600 and stream 640 x 720
    // give 640 x 600.
    return panelSize.boundedTo(native);
}

GstCaps* SizeCaps(QSize size, bool withFormat)
{
    GstCaps* caps = size.isEmpty() && !withFormat ? gst_caps_new_any()
                                                  : gst_caps_new_empty_simple("video/x-raw");
    // The full range of pixel aspect ratios lets a size that changes the picture's shape still be
    // negotiated.
    if (!size.isEmpty())
        gst_caps_set_simple(caps, "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT,
                            size.height(), "pixel-aspect-ratio", GST_TYPE_FRACTION_RANGE, 1,
                            G_MAXINT, G_MAXINT, 1, nullptr);
    // What the renderer takes and a QImage paints as it is (Format_RGB32).
    if (withFormat)
        gst_caps_set_simple(caps, "format", G_TYPE_STRING, "BGRA", nullptr);
    return caps;
}

GstElement* MakeScaler(bool& converts)
{
    converts = FactoriesPresent({"videoconvertscale"});
    return MakeElement(converts ? "videoconvertscale" : "videoscale");
}

void SetScalerChroma(GstElement* scaler, bool converts, QSize shown)
{
    // The setting is passed as text, which GStreamer turns into the property's enum value.
    if (scaler && converts)
        gst_util_set_object_arg(G_OBJECT(scaler), "chroma-mode", shown.isEmpty() ? "full" : "none");
}

QSize PadVideoSize(GstPad* pad)
{
    QSize size;
    GstCaps* caps = PadCaps(pad);
    int w = 0, h = 0;
    // A range in place of a fixed number fails the integer read, and the size then stays empty.
    if (caps && gst_caps_get_size(caps) > 0 &&
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "width", &w) &&
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "height", &h))
        size = QSize(w, h);
    if (caps)
        gst_caps_unref(caps);
    return size;
}

VideoLoad PadVideoLoad(GstPad* pad)
{
    VideoLoad load;
    const QSize size = PadVideoSize(pad);
    load.width = size.width();
    load.height = size.height();
    GstCaps* caps = PadCaps(pad);
    int n = 0, d = 0;
    // For example, 30000/1001 gives about 29.97; the test of d comes before the division.
    if (caps && gst_caps_get_size(caps) > 0 &&
        gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &n, &d) && d > 0)
        load.fps = double(n) / double(d);
    if (caps)
        gst_caps_unref(caps);
    return load;
}

} // namespace tovra

/*
 * Makes evidence stills: the picture on screen at one moment of a recording, with a stamp line,
 * saved as PNG. SaveStillPair runs the whole path for up to two channels: decode, blur, turn the
 * rear picture, stamp, save under a free name. DecodeFrameAt builds a GStreamer pipeline for each
 * picture and blocks until it has one or gives up; the pad callbacks join its parts on streaming
 * threads, sharing one Links. The file stem and stamp text arrive ready in the request, in the
 * forms StillStem and StampText make from a StillMoment.
 */
#include "export/evidencestill.h"
#include "export/stillblur.h"

#include "export/filesave.h"
#include "playback/cameratime.h"
#include "playback/cardsource.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStandardPaths>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstdio>

namespace tovra
{
namespace
{

// Borrowed pointers for the pad callbacks; the pipeline owns the elements, so nothing here is
// released.
struct Links {
    GstElement* decoder;
    GstElement* convert;
    QByteArray wanted; // the demuxer's pad of the channel, "video_N"
    GstElement* pipeline;
    bool sinkOthers; // the card source's other streams end in a sink of their own
};

// Streaming thread: the demuxer exposes a stream; only the wanted channel is decoded. A
// card source's stream left unlinked would stop the pipeline with an error, so the others
// go into a sink that takes them without waiting.
void OnDemuxPad(GstElement*, GstPad* pad, gpointer data)
{
    auto* links = static_cast<Links*>(data);
    if (links->wanted != GST_PAD_NAME(pad)) {
        if (!links->sinkOthers)
            return;
        GstElement* drop = gst_element_factory_make("fakesink", nullptr);
        if (!drop)
            return;
        // Without async off, a sink added while the pipeline is pausing would have to receive a
        // buffer before the pause could complete; with sync off it does not wait for the clock.
        g_object_set(drop, "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add(GST_BIN(links->pipeline), drop);
        // A new element starts in the NULL state and would refuse data until it is brought to the
        // state of the pipeline.
        gst_element_sync_state_with_parent(drop);
        GstPad* dropPad = gst_element_get_static_pad(drop, "sink");
        gst_pad_link(pad, dropPad);
        gst_object_unref(dropPad);
        return;
    }
    GstPad* sink = gst_element_get_static_pad(links->decoder, "sink");
    // Only the first matching pad is linked; a later one finds the decoder's input taken and is
    // left alone.
    if (!gst_pad_is_linked(sink))
        gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

// Streaming thread: the decoder exposes its picture output.
void OnDecodedPad(GstElement*, GstPad* pad, gpointer data)
{
    auto* links = static_cast<Links*>(data);
    // The pad may have no fixed caps yet; the query then tells what it could carry, and the first
    // entry decides whether it is video.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const bool video =
        caps && gst_caps_get_size(caps) > 0 &&
        g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
    if (caps)
        gst_caps_unref(caps);
    if (!video)
        return;
    GstPad* sink = gst_element_get_static_pad(links->convert, "sink");
    if (!gst_pad_is_linked(sink))
        gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

// Streaming or UI thread: a decoder that works on several pictures at once holds the last
// ones back until the stream ends; one picture at a time gives the last picture as well.
void OnDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer)
{
    // The prefix picks out the libav decoders. The property is looked up first because setting one
    // that an element lacks makes GLib warn.
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory && g_str_has_prefix(GST_OBJECT_NAME(factory), "avdec_") &&
        g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        g_object_set(element, "max-threads", 1, nullptr);
}

// The start time of the picture whose time holds t, from the stream's picture rate; t
// itself when the rate is unknown.
gint64 PictureStart(GstElement* sink, gint64 t)
{
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (pad)
        gst_object_unref(pad);
    gint num = 0, den = 0;
    const bool known =
        caps &&
        gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &num, &den) &&
        num > 0 && den > 0;
    if (caps)
        gst_caps_unref(caps);
    if (!known)
        return t;
    // The added microsecond makes up for starts rounded down to whole nanoseconds. At 30 pictures
    // a second, picture 1 starts at 33333333 ns, which alone would scale to index 0. At 25 a
    // second, 100 ms gives index 2 and so a start of 80 ms.
    const guint64 index =
        gst_util_uint64_scale(guint64(t) + GST_USECOND, guint64(num), guint64(den) * GST_SECOND);
    return gint64(gst_util_uint64_scale(index, guint64(den) * GST_SECOND, guint64(num)));
}

// A change of state to PAUSED completes once the sinks hold their first buffer. Taking longer than
// ten seconds counts as failure, as does an error.
bool WaitPaused(GstElement* pipeline)
{
    GstState state = GST_STATE_NULL;
    return gst_element_get_state(pipeline, &state, nullptr, 10 * GST_SECOND) ==
               GST_STATE_CHANGE_SUCCESS &&
           state == GST_STATE_PAUSED;
}

// Needs the RGBx layout that the pipeline's caps filter asks for; gives a null image when the
// sample has no caps or buffer or cannot be mapped.
QImage ImageOfSample(GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return {};
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return {};
    // The view borrows the mapped memory, and its stride is passed on because rows may be padded.
    // Converting to another format makes a copy with its own memory, so it has to come before the
    // unmap.
    const QImage view(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                      GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                      GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGBX8888);
    QImage copy = view.convertToFormat(QImage::Format_RGB32);
    gst_video_frame_unmap(&frame);
    return copy;
}

} // namespace

// Gives a null image on any failure: a negative channel, a missing file, an element that cannot be
// made, or no picture in time.
QImage DecodeFrameAt(const MediaSource& from, int channelIndex, int64_t positionMs)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    const QString& path = from.Path();
    if (channelIndex < 0 || (!from.IsCard() && !QFile::exists(path)))
        return {};
    // A card recording's bin stands in for both the file reader and its demuxer.
    GstElement* pipeline = gst_pipeline_new("EvidenceStill");
    GstElement* source = from.IsCard() ? nullptr : gst_element_factory_make("filesrc", nullptr);
    GstElement* demux = from.IsCard() ? MakeCardSource(from.Packets())
                                      : gst_element_factory_make("avidemux", nullptr);
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!pipeline || (!source && !from.IsCard()) || !demux || !decoder || !convert || !filter ||
        !sink) {
        for (GstElement* e : {pipeline, source, demux, decoder, convert, filter, sink})
            if (e)
                gst_object_unref(e);
        return {};
    }
    // The path is handed over as a property, never as pipeline text.
    if (!from.IsCard())
        g_object_set(source, "location", QFile::encodeName(path).constData(), nullptr);
    GstCaps* rgb = gst_caps_from_string("video/x-raw,format=RGBx");
    g_object_set(filter, "caps", rgb, nullptr);
    gst_caps_unref(rgb);
    // With sync off, pictures come as fast as they are decoded. Two waiting pictures make the sink
    // hold up the stream, so decoding cannot run far ahead of the loop below.
    g_object_set(sink, "sync", FALSE, "max-buffers", 2, nullptr);
    // The bin takes over the elements, so from here on releasing the pipeline releases them too.
    gst_bin_add_many(GST_BIN(pipeline), demux, decoder, convert, filter, sink, nullptr);
    if (source) {
        gst_bin_add(GST_BIN(pipeline), source);
        gst_element_link(source, demux);
    }
    // The demuxer's and decoder's outputs do not exist yet; OnDemuxPad and OnDecodedPad link them
    // when they appear.
    gst_element_link_many(convert, filter, sink, nullptr);
    // The callbacks keep the address of this local, so it must outlive the streaming threads.
    // Setting the pipeline to NULL before returning stops them.
    Links links{decoder, convert, "video_" + QByteArray::number(channelIndex), pipeline,
                from.IsCard()};
    g_signal_connect(demux, "pad-added", G_CALLBACK(OnDemuxPad), &links);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(OnDecodedPad), &links);
    // Connected before the first state change, so that decoders decodebin creates while pausing
    // are caught.
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(OnDeepElementAdded), nullptr);

    QImage picture;
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    if (WaitPaused(pipeline)) {
        // The seek goes a second before the picture, and the pictures are then decoded in
        // order up to the one on screen at the moment: the last whose time has begun by then.
        const gint64 moment = std::max<int64_t>(0, positionMs) * GST_MSECOND;
        // The picture rate is read from the sink's caps, which are there only once the pipeline
        // has paused.
        const gint64 target = PictureStart(sink, moment);
        const bool seeked = gst_element_seek_simple(
            pipeline, GST_FORMAT_TIME,
            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
            std::max<gint64>(0, target - GST_SECOND));
        // The flushing seek throws away the first buffer, so the pipeline has to settle in PAUSED
        // again.
        if (seeked && WaitPaused(pipeline) &&
            gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
            GstSample* best = nullptr;
            // A null sample means the end of the stream or five seconds without a picture; the
            // best one so far then stands, which is how the last picture of a recording is found.
            while (GstSample* sample =
                       gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 5 * GST_SECOND)) {
                const GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample));
                // For 100 ms at 25 pictures a second the target is 80 ms: pictures at 0, 40 and 80
                // replace one another and the one at 120 ends the loop. The first picture is kept
                // whatever its time, so there is something to show even when decoding starts late.
                if (best && GST_CLOCK_TIME_IS_VALID(pts) && gint64(pts) > target) {
                    gst_sample_unref(sample);
                    break;
                }
                if (best)
                    gst_sample_unref(best);
                best = sample;
            }
            if (best) {
                picture = ImageOfSample(best);
                gst_sample_unref(best);
            }
        }
    }
    // An element must be in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return picture;
}

StillMoment StillMomentAt(const QString& recordingName, int64_t positionMs, int utcOffsetMinutes,
                          const std::optional<GpsStep>& step, SpeedUnit unit)
{
    StillMoment moment;
    moment.speedUnit = unit;
    // The picture's own time, not the fix's: the fix is whole seconds and may be missing.
    moment.time = InstantOf(recordingName, positionMs, utcOffsetMinutes);
    // Without a valid fix, speed and position stay unset, and StampText then writes its no-GPS
    // text.
    if (step && step->valid) {
        moment.speedKmh = step->fix.speed;
        moment.latitude = step->mapLatitude.toDouble();
        moment.longitude = step->mapLongitude.toDouble();
    }
    return moment;
}

QString StillStem(const QString& recordingName, const StillMoment& moment)
{
    // Only the last suffix is dropped: "a.b.avi" at 14:05:09 gives "a.b_140509".
    return QFileInfo(recordingName).completeBaseName() + '_' +
           moment.time.toString(QStringLiteral("HHmmss"));
}

QString StampText(const StillMoment& m)
{
    QStringList parts;
    parts << m.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Speed and position appear together or not at all; one missing value of the three brings the
    // no-GPS text. Numbers made by QString::number have a decimal point in every locale.
    if (m.speedKmh && m.latitude && m.longitude) {
        parts << QString::number(WholeSpeed(*m.speedKmh, m.speedUnit)) + ' ' +
                     SpeedUnitText(m.speedUnit);
        parts << QString::number(*m.latitude, 'f', 6) + QStringLiteral(", ") +
                     QString::number(*m.longitude, 'f', 6);
    } else {
        parts << QCoreApplication::translate("Still", "GPS 정보 없음");
    }
    return parts.join(QStringLiteral("  |  "));
}

namespace
{

QFont StampFont(QSize size)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // The text grows with the picture within bounds: a height of 1080 gives 38 pixels, 240 gives
    // 10 instead of 8, and 2160 gives 40 instead of 77.
    font.setPixelSize(std::clamp(size.height() / 28, 10, 40));
    font.setBold(true);
    return font;
}

} // namespace

// The box sits in the bottom left corner and is never wider than the picture. A font height of 20
// gives a margin of 5 and a box 30 high. Measuring uses the same StampFont as drawing, so the two
// must change together.
QRect StampRect(QSize size, const QString& text)
{
    const QFontMetrics fm(StampFont(size));
    const int pad = std::max(3, fm.height() / 4);
    const int w = std::min(size.width(), fm.horizontalAdvance(text) + 2 * pad);
    const int h = fm.height() + 2 * pad;
    return QRect(0, size.height() - h, w, h);
}

void StampPicture(QImage& picture, const QString& text)
{
    if (picture.isNull())
        return;
    const QRect box = StampRect(picture.size(), text);
    QPainter p(&picture);
    // An alpha of 190 out of 255 leaves about a quarter of the picture showing through.
    p.fillRect(box, QColor(0, 0, 0, 190));
    p.setFont(StampFont(picture.size()));
    p.setPen(QColor(255, 255, 255));
    p.drawText(box, Qt::AlignCenter, text);
}

QString EvidenceFolder()
{
    QString base = qEnvironmentVariable("XDG_PICTURES_DIR");
    // A relative path would depend on the working directory, so it is treated like an unset one.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/Pictures");
    const QString folder = base + QStringLiteral("/TOVRA");
    // mkpath also succeeds when the folder is already there. The empty answer on failure makes
    // SaveStillPng save nothing.
    return QDir().mkpath(folder) ? folder : QString();
}

QString SaveStillPng(const QImage& picture, const QString& folder, const QString& baseName)
{
    if (picture.isNull() || folder.isEmpty())
        return {};
    // Encoding into memory first means that a picture that cannot be encoded never creates a file.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return {};
    // The first name that nothing has (a dangling link counts as taken) wins; the file
    // never replaces anything.
    for (int n = 1; n < 10000; ++n) {
        // The names tried are "stem.png", "stem_2.png", "stem_3.png" and so on up to 9999. Only a
        // taken name moves on to the next; any other failure ends the search.
        const QString name = n == 1 ? baseName : QStringLiteral("%1_%2").arg(baseName).arg(n);
        const QString path = folder + '/' + name + QStringLiteral(".png");
        switch (SaveBytesAsNew(path, png)) {
        case NewNameResult::Saved:
            return path;
        case NewNameResult::Taken:
            continue;
        case NewNameResult::Failed:
            return {};
        }
    }
    return {};
}

StillResult SaveStillPair(const StillRequest& request)
{
    StillResult result;
    privacy::BoxSet boxes;
    if (request.blur) {
        privacy::BoxStore::Loaded loaded = request.boxes.Load(request.recording);
        // Boxes that were refused end the request before anything is decoded, so no picture is
        // saved without the blur that was asked for.
        if (!loaded.refused.empty()) {
            result.blurRefused = loaded.refused;
            return result;
        }
        boxes = std::move(loaded.set);
    }
    result.folder = EvidenceFolder();
    for (int k = 0; k < request.channels && k < 2; ++k) {
        QImage picture = DecodeFrameAt(request.source, k, request.positionMs);
        // A channel that gives no picture is passed over and the other is still saved, so the
        // result may hold two, one or no paths.
        if (picture.isNull())
            continue;
        // On the picture as decoded, where the boxes were drawn; turned with it afterwards.
        BlurStill(picture, boxes, StillBlur{k, request.positionMs, false, false});
        if (k == 1)
            picture = picture.mirrored(request.mirrorRear, request.flipRear);
        // Stamped after the turning, or the text on a mirrored rear picture would read backwards.
        StampPicture(picture, request.stamp);
        const QString path =
            SaveStillPng(picture, result.folder, request.stem + (k == 0 ? "_A" : "_B"));
        if (!path.isEmpty())
            result.saved << path;
    }
    return result;
}

} // namespace tovra

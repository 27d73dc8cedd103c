// The element helpers a media graph is built from: making elements and decoder bins,
// linking pads, the caps that scale a chain's pictures to its panel.
//
// Threads: any thread; the functions keep no state of their own. What they make is new and
// floating (the caller's until it is added to a bin); the pads and caps they are given stay
// the caller's.
#pragma once

#include "playback/decoderplan.h"

#include "playback/filterfactories.h"

#include <QSize>
#include <QString>

#include <string>
#include <vector>

typedef struct _GstCaps GstCaps;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace tovra
{

// Every element factory a graph may build its pipeline from.
std::vector<std::string> GraphFactoryNames(const FilterFactories& factories);

// A new element of factory, named name (GStreamer's own name when null); null when the
// factory is not installed.
GstElement* MakeElement(const std::string& factory, const char* name = nullptr);

// The media type of the pad's caps ("audio/x-raw"); empty when unknown.
QString MediaTypeOf(GstPad* pad);

// The parser and decoder for the streams cards hold (H.264 video, AAC sound), named
// directly so that an open runs no type finding or plugin search for them; empty for any
// other stream, which goes through decodebin.
std::vector<std::string> DirectDecoders(GstPad* pad);

// A bin of first -> decoder -> anchor -> after..., with the bin's pads on first's sink and
// the last element's source. The decoder is the direct elements when given, decodebin
// otherwise; a video decoder gets decoderThreads threads (0 leaves its default). anchorOut
// (when given) receives anchor. Null when an element cannot be made; takes the elements of
// after in every case.
GstElement* MakeDecoderBin(const QString& name, const std::string& first, const std::string& anchor,
                           GstElement** anchorOut, const std::vector<std::string>& direct = {},
                           const std::vector<GstElement*>& after = {}, int decoderThreads = 0);

// Links from's pad fromPad to to's sink pad; false when either is missing or they refuse.
bool LinkPads(GstElement* from, const char* fromPad, GstElement* to);

// The size a chain's pictures are scaled to for a panel of panelSize device pixels: never
// larger than the stream's own; empty leaves them at their own size.
QSize ShownSize(QSize panelSize, QSize native);

// The caps of a chain's size filter: size (any when empty), and with withFormat the format
// the renderer takes (BGRA, which a QImage paints as Format_RGB32). The caller owns them.
GstCaps* SizeCaps(QSize size, bool withFormat);

// The element that scales a chain's pictures to the panel's size: one that converts them
// for the renderer in the same pass where GStreamer has it (converts set), videoscale
// otherwise.
GstElement* MakeScaler(bool& converts);

// Scaled down for a panel, the colour difference of the chroma's own resampling does not
// show, and leaving it out saves a good part of the pass; at the stream's own size it is
// kept.
void SetScalerChroma(GstElement* scaler, bool converts, QSize shown);

// The picture size of a video pad's caps; empty when unknown.
QSize PadVideoSize(GstPad* pad);
// The picture size and rate of a video pad's stream (0 where its caps do not say).
VideoLoad PadVideoLoad(GstPad* pad);

} // namespace tovra

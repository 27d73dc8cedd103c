// The card source of a MediaGraph: a bin that plays a recording straight from where it is
// stored, one appsrc a stream, in place of a file reader and its demuxer.
//
// When it goes from ready to paused it exposes one pad a stream, named the way a demuxer
// names them ("video_0" front, "video_1" rear, "audio_0"), then signals no-more-pads; the
// graph finds, holds and links them as it does a file's streams. Each pad's caps come from
// the stream's description (H.264 byte stream with its frame rate, AAC with its config, PCM
// as raw samples) and its duration from the stream's last packet.
//
// Reads: each stream's appsrc asks for its next packet on its own streaming thread when its
// queue runs dry, and gets that one packet read from the card; what is read ahead is
// bounded by the chains' queues. A seek restarts a video stream at the key frame at or
// before the target, a sound stream at the packet at or before it; the decoders clip what
// comes before the target. A packet that cannot be read posts an error on the bus and ends
// that stream. Nothing of the card is held between reads (that is the RecordingPackets'
// business).
#pragma once

#include "media/recordingpackets.h"

#include <memory>

typedef struct _GstElement GstElement;

namespace tovra
{

// Any thread: a new, floating bin serving packets; null when the recording has no stream
// the player can show or play.
GstElement* MakeCardSource(std::shared_ptr<const RecordingPackets> packets);

// Any thread, while the source lives: it reads nothing more from the card, and each stream
// that asks for its next packet ends instead. For a graph being taken down, whose last
// reads (a stopped recording's seek to its start fills its chains' queues) would only hold
// up the card for the next recording. Nothing for another element.
void StopCardReads(GstElement* source);

} // namespace tovra

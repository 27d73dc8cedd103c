// The source of a media graph: the bin "QXStreamParseFilter" (a file reader and its
// demuxer, or the card source of cardsource.h), the list of the streams it exposes as the
// bin's pads "Video n" / "Audio n", and the pipeline's bus sync handler.
//
// Streams known: once the demuxer has exposed every stream (or the pipeline failed first),
// the bin calls the StreamsKnown function it was made with, once; nothing waits for it
// unless the caller chooses to (WaitForStreams, the synchronous open).
//
// Threads: the graph makes the bin and, once the streams are known, reads and links its
// pads, where it builds (one caller at a time: the UI thread, the standby's loader, or the
// graph's lane of the player's worker); the UI thread uses the pads after that.
// GStreamer calls in on its streaming threads (a stream exposed, the last one exposed) and
// on the thread that posts a bus message; those callbacks touch only the pad list and the
// discovery state under the bin's lock, and post bus events to the receiver. The graph owns
// the bin and keeps it until the pipeline is down, since those callbacks use it to the last.
#pragma once

#include "playback/filterfactories.h"
#include "playback/mediasource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstMessage GstMessage;

class QObject;

namespace tovra
{

// One stream the source exposes.
struct SourcePad {
    GstPad* pad = nullptr; // the source bin's ghost pad, one reference held
    bool video = false;
    bool audio = false;
    bool pcm = false;
    unsigned long holdProbe = 0; // holds the stream's buffers until its chain is built
    bool used = false;           // linked to a chain
};

class SourceBin
{
public:
    // Called once, on a streaming thread or the thread that posted an error, when the
    // streams are known; it must not call back into the bin's pipeline.
    using StreamsKnown = std::function<void()>;

    // busReceiver gets the pipeline's bus messages as events tagged with generation.
    SourceBin(QObject* busReceiver, std::uint64_t generation, StreamsKnown known = {});
    ~SourceBin();
    SourceBin(const SourceBin&) = delete;
    SourceBin& operator=(const SourceBin&) = delete;

    // The building thread: makes the source into pipeline (a new GstPipeline) and watches
    // its streams and its bus. False when an element cannot be made.
    bool Make(const MediaSource& source, const FilterFactories& factories, GstElement* pipeline);
    GstElement* bin() const { return m_bin; }

    // Any thread: the streams are known, and some were found.
    bool Known() const;
    bool Found() const;
    // The building thread: waits at most wait for the streams (the synchronous open);
    // true when some were found.
    bool WaitForStreams(std::chrono::steady_clock::duration wait);

    // Once the streams are known: the building thread, then the UI thread.
    std::vector<SourcePad>& Pads() { return m_pads; }
    // The first stream of the kind not yet linked to a chain; null when none is left.
    SourcePad* NextUnused(bool video, bool compressedOnly = false);
    // Streams without a chain are dropped at the source; the others flow from now on.
    void ReleaseUnused();
    // The length of the first video stream (firstOnly), or of the first video stream that
    // knows it, in nanoseconds; 0 when unknown.
    std::int64_t VideoDurationNs(bool firstOnly) const;

    // UI thread: the bus messages of the pipeline go nowhere from now on.
    void StopReporting();
    // Any thread: a card source reads nothing more from the card (a graph being taken down).
    void StopReading();
    // The thread that takes the pipeline down, once it is in the null state.
    void Unwatch(GstElement* pipeline);

    // For GStreamer's callbacks in sourcebin.cpp. A streaming thread: the demuxer exposes
    // pad; the demuxer has exposed every stream. The posting thread: a bus message.
    void AddStream(GstPad* pad);
    void NoMoreStreams();
    void BusMessage(GstMessage* message);

private:
    // The streams are known now (failed: the pipeline failed first); calls m_known once.
    void Settle(bool failed);

    GstElement* m_bin = nullptr;
    std::atomic<GstElement*> m_cardSource{nullptr}; // in m_bin, when it serves a card
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SourcePad> m_pads;
    bool m_noMorePads = false;
    bool m_failed = false;
    bool m_reported = false;
    int m_videoPads = 0;
    int m_audioPads = 0;
    int m_otherPads = 0;
    QObject* m_busReceiver = nullptr;
    std::uint64_t m_generation = 0;
    StreamsKnown m_known;
};

} // namespace tovra

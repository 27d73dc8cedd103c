// One GStreamer pipeline per opened recording: its build, transport, position and
// teardown. The elements carry the names of the filters the player is described with:
//   "QXStreamParseFilter"       a bin reading the AVI file (or serving a card recording,
//                               cardsource.h), one output pad per stream, named
//                               "Video n" / "Audio n" (sourcebin.h);
//   "FFDShow Decoder"k          queue, decodebin and videoflip (mirror and flip) of chain k;
//   "Color Space Convertor "k   videoconvert of chain k;
//   "Mixing Renderer9-"k        the appsink of chain k ("Mixing Renderer9" when the file has
//                               a single video stream), whose pictures go to panel k
//                               (channelsink.h);
//   "CoreAAC Decoder"           decodebin for compressed sound ("COREAAC AUDIO" in the
//                               one-channel build), absent for PCM;
//   "DirectSound Audio Renderer" queue, audioconvert, audioresample and the audio sink.
// The build is in mediagraph_build.cpp, the rest in mediagraph.cpp.
//
// Threads: one thread at a time calls a graph. The UI thread calls every member, except
// that a graph made with PrepareDetached is loaded (Load, or StartLoad and FinishLoad) in its
// own lane of the player's worker (its one execution context there) or on the standby's
// loader, and StopStreaming and the pipeline's teardown run in that lane, each while no other
// call touches the graph. GStreamer's streaming threads never call the graph: they
// run the source bin's and the channel sinks' callbacks, which touch the pad list, the
// mailboxes and post events, never a widget.
//
// Ownership: the graph owns its pipeline, source bin and channel sinks; at TearDown they go
// to the worker together and are freed once the pipeline is down. The panels belong to the
// window (guarded pointers); the bus receiver and the worker outlive the graph.
#pragma once

#include "playback/filterfactories.h"
#include "playback/graphevents.h"
#include "playback/graphworker.h"
#include "playback/gstelements.h"
#include "playback/mediasource.h"
#include "playback/videopanel.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

class QObject;

namespace tovra
{

enum PlayerState : int {
    Running = 0,
    Paused = 1,
    Stopped = 2,
    Empty = 3,
};

// Answers of the graph calls, in the style of the result codes callers already test for.
inline constexpr int kGraphOk = 0;
inline constexpr int kGraphNotReady = -1;
inline constexpr int kGraphWrongState = static_cast<int>(0x80040227u);
inline constexpr int kGraphFailed = static_cast<int>(0x80004005u);
// Load: the file could not be loaded at all.
inline constexpr int kGraphNotLoadable = 1;

using PanelArray = std::array<QPointer<VideoPanel>, 4>;

class SourceBin;
struct ChannelSink;

class MediaGraph
{
public:
    // busReceiver gets the pipeline's bus messages as events tagged with generation; it
    // must outlive the graph.
    MediaGraph(int boundChannels, const PanelArray& panels, const FilterFactories& factories,
               QObject* busReceiver, std::uint64_t generation);
    ~MediaGraph();
    MediaGraph(const MediaGraph&) = delete;
    MediaGraph& operator=(const MediaGraph&) = delete;

    // Ready for use, state Empty, nothing built.
    void Reset();
    // The worker that takes this graph's pipeline down and seeks it while stopped, in the
    // graph's own lane (its generation); must outlive the graph. Without one, both happen on
    // the calling thread.
    void SetWorker(GraphWorker* worker) { m_worker = worker; }

    // Loads the file or card recording and builds the chains. kGraphNotLoadable when
    // nothing usable was found; otherwise kGraphOk, or the failure that ended the build (the
    // graph then keeps what was built). Blocks, bounded, until the first pictures are cued:
    // the player runs it on its worker after PrepareDetached, or (the synchronous open) in
    // the call.
    int Load(const MediaSource& source);
    // The same load in two steps, for a loader that must not wait for the file's streams:
    // StartLoad makes the source and sets it going (kGraphNotLoadable when that fails);
    // known is then called once, on a GStreamer thread, when the streams are known, and
    // FinishLoad (on the loader, after known or after giving up at kDiscoveryWait) builds
    // the chains and answers as Load does. known must not call into the graph.
    int StartLoad(const MediaSource& source, std::function<void()> known);
    int FinishLoad();
    // How long a load waits, at most, for the file's streams.
    static constexpr std::chrono::seconds kDiscoveryWait{5};

    int Play();
    int Pause();
    int Stop();
    bool SeekMs(std::int64_t ms);
    void SetRate(float rate);
    float Rate() const { return m_rate; }
    // The review speed, a path of its own beside SetRate: 0.25..8, applied at once and by
    // every Play; 1.0 leaves the rate to SetRate. The sound is muted outside 0.5..2.
    bool SetSpeed(double speed);
    double Speed() const { return m_speed; }
    bool AudioMuted() const;
    // The sound renderer's mute as set now; no value without a sound renderer.
    std::optional<bool> SoundMuted() const;
    // While paused or stopped: the next (+1) or previous (-1) picture of every channel,
    // by an accurate seek into that picture's time. False when there is none.
    bool StepFrame(int direction);
    // The time one picture of channel 1 is shown, in nanoseconds; 0 when unknown.
    std::int64_t FrameDurationNs() const;
    std::uint64_t PositionMs();
    std::uint64_t DurationMs();
    int State() const { return m_state; }
    int VideoChannelCount() const { return m_videoChannels; }
    bool IsLoaded() const { return m_pipeline != nullptr; }
    bool RefreshStill();

    // Channel index 0..3: the newest picture, deep-copied. False when that chain has no
    // renderer or no picture arrived yet.
    bool GrabFrame(int index, QImage& image) const;
    // Decoder parameters of chain index+1: 1101 enables the transforms, 1112 flips,
    // 1113 mirrors. False when that chain has no decoder.
    bool SetDecoderParameter(int index, int id, int value);
    // The panel of chain k (0-based) is asked to repaint; false when nothing is built.
    bool RepaintChannel(int index);
    // Names of the elements at the top of the pipeline, in no particular order.
    QStringList ElementNames() const;
    // How many pictures channel index has delivered so far.
    std::uint64_t FramesDelivered(int index) const;

    // UI thread: a message of this graph's pipeline, delivered through busReceiver.
    void HandleBusMessage(GstMessage* message);
    // True once every channel has played to its end, or a stream failed after the build.
    bool AtEnd() const { return m_atEnd; }
    // True once a stream failed after the build (its end came early, not at the last picture).
    bool StreamFailed() const { return m_streamFailed; }
    std::uint64_t Generation() const { return m_generation; }

    void TearDown();

    // A graph loaded aside (the standby of the next recording) is built without its
    // panels: they go on showing the graph on screen until Attach.
    // UI thread, before Load runs on another thread: the panels are not fed or followed.
    void PrepareDetached();
    // UI thread, once loaded: the panels show this graph's pictures and follow its sizes.
    void Attach();
    // UI thread: the panels showing this graph's pictures go black; the graph no longer
    // follows them.
    void Detach();
    // UI thread, once loaded: a graph on its way out reads nothing more from the card.
    void StopReading();
    // Any one thread, while no other calls into the graph: the pipeline stops and lets go
    // of its streaming threads and the file; what is left goes with the destructor.
    void StopStreaming();

    // UI thread: chain index has a new picture for its panel.
    void OnFrameArrived(int index);
    // UI thread: the panel of chain index changed its size; its pictures follow.
    void ResizeChannel(int index);

private:
    int BuildOneChannel();
    int BuildMultiChannel();
    int BuildAudio(const char* decoderName, bool connectNow);
    void ConnectAudio();
    int BuildVideoChain(int k, const QString& decoderName, const QString& convertorName,
                        const QString& rendererName);
    void FinishBuild();
    int ApplyFlip(int index);
    bool FlushSeek(std::int64_t ms, double rate);
    bool FlushSeekNs(std::int64_t ns, double rate);
    bool FrameRate(int& num, int& den) const;
    double WantedRate() const;
    void ApplySpeedMute();
    // Whether the chains decode only their key frames: while playing, at a rate where
    // decoding every picture of every channel would not keep up on this machine. Answers
    // whether they do.
    bool PlanDecoding(bool playing);
    // At rest every picture is decoded again, from the key frame before the position.
    void DecodeEveryPicture();
    void WaitForPreroll();
    // Waits for a seek handed to the worker, before the pipeline is acted on again.
    void Settle();
    // UI thread: the size of panel index in device pixels.
    QSize PanelDeviceSize(int index) const;

    int m_boundChannels = 0;
    PanelArray m_panels;
    // The panels' sizes in device pixels, read on the UI thread, so that a graph loaded on
    // another thread never reads a widget.
    std::array<QSize, 4> m_panelSizes;
    bool m_detached = false;
    FilterFactories m_factories;
    QObject* m_busReceiver = nullptr;
    std::uint64_t m_generation = 0;

    bool m_ready = false;
    bool m_built = false;
    float m_rate = 1.0f;
    double m_appliedRate = 1.0;
    double m_speed = 1.0;
    std::int64_t m_stepIndex = -1; // the picture a frame step landed on
    std::uint64_t m_stepPositionMs = 0;
    GstElement* m_speedMute = nullptr; // the volume element of the sound renderer
    std::int64_t m_cachedDurationMs = 0;
    int m_state = Empty;
    int m_videoChannels = 0;

    bool m_atEnd = false;
    bool m_streamFailed = false;
    std::int64_t m_pendingSeekMs = -1;

    GstElement* m_pipeline = nullptr;
    GstElement* m_audioDecoder = nullptr;
    GstElement* m_audioRenderer = nullptr;
    int m_audioScore = 0;
    std::array<std::unique_ptr<ChannelSink>, 4> m_chains;
    std::unique_ptr<SourceBin> m_sourceBin;
    QObject* m_waker = nullptr; // the FrameWaker of the channels, on the UI thread
    GraphWorker* m_worker = nullptr;
    GraphWorker::Ticket m_queuedSeek = 0; // the seek with the worker; 0 for none
    bool m_fresh = false;                 // built, resting on the first picture, not moved since
};

} // namespace tovra

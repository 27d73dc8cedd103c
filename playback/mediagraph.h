// One GStreamer pipeline per opened recording. The elements carry the names of the filters
// the player is described with:
//   "QXStreamParseFilter"       a bin reading the AVI file (or serving a card recording,
//                               cardsource.h), one output pad per stream, named
//                               "Video n" / "Audio n";
//   "FFDShow Decoder"k          queue, decodebin and videoflip (mirror and flip) of chain k;
//   "Color Space Convertor "k   videoconvert of chain k;
//   "Mixing Renderer9-"k        the appsink of chain k ("Mixing Renderer9" when the file has
//                               a single video stream), whose pictures go to panel k;
//   "CoreAAC Decoder"           decodebin for compressed sound ("COREAAC AUDIO" in the
//                               one-channel build), absent for PCM;
//   "DirectSound Audio Renderer" queue, audioconvert, audioresample and the audio sink.
//
// Threads: every member function is called on the UI thread, except that a graph made
// with PrepareDetached is loaded (Load) on another thread, and StopStreaming, each while no
// other call touches the graph. GStreamer calls back on its
// streaming threads only into the pad, sample and bus callbacks in mediagraph.cpp; those
// touch the mailboxes, the discovery state and post events, never a widget.
#pragma once

#include "playback/filterfactories.h"
#include "playback/framemailbox.h"
#include "playback/graphworker.h"
#include "playback/mediasource.h"
#include "playback/videopanel.h"

#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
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

// Every element factory a graph may build its pipeline from.
std::vector<std::string> GraphFactoryNames(const FilterFactories& factories);

// A bus message of the pipeline with the generation of the graph that posted it, so that
// the receiver can drop the messages of a graph that has been torn down since. Owns one
// reference to the message.
class GraphBusEvent : public QEvent
{
public:
    GraphBusEvent(std::uint64_t generation, GstMessage* message);
    ~GraphBusEvent() override;
    static QEvent::Type EventType();
    std::uint64_t generation() const { return m_generation; }
    GstMessage* message() const { return m_message; }

private:
    std::uint64_t m_generation;
    GstMessage* m_message;
};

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
    void Reset(std::uint8_t parserOption);
    void SetParserOption(std::uint8_t option) { m_parserOption = option; }
    // The thread that takes this graph's pipeline down and seeks it while stopped; must
    // outlive the graph. Without one, both happen on the calling thread.
    void SetWorker(GraphWorker* worker) { m_worker = worker; }

    // Loads the file or card recording and builds the chains. kGraphNotLoadable when
    // nothing usable was found; otherwise kGraphOk, or the failure that ended the build (the
    // graph then keeps what was built). Blocks, bounded, until the first pictures are cued:
    // the player runs it on its worker after PrepareDetached, or (the synchronous open) in
    // the call.
    int Load(const MediaSource& source, int a, int b);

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
    // Any one thread, while no other calls into the graph: the pipeline stops and lets go
    // of its streaming threads and the file; what is left goes with the destructor.
    void StopStreaming();

    // UI thread: chain index has a new picture for its panel.
    void OnFrameArrived(int index);
    // UI thread: the panel of chain index changed its size; its pictures follow.
    void ResizeChannel(int index);

    struct Shared;
    struct Chain;

private:
    int BuildOneChannel();
    int BuildMultiChannel();
    int BuildAudio(const char* decoderName, bool connectNow);
    void ConnectAudio();
    int BuildVideoChain(int k, const QString& decoderName, const QString& convertorName,
                        const QString& rendererName);
    void FinishBuild();
    void ReleaseUnusedPads();
    int ApplyFlip(int index);
    bool FlushSeek(std::int64_t ms, double rate);
    bool FlushSeekNs(std::int64_t ns, double rate);
    bool FrameRate(int& num, int& den) const;
    double WantedRate() const;
    void ApplySpeedMute();
    bool WaitForStreams();
    void WaitForPreroll();
    // Waits for a seek handed to the worker, before the pipeline is acted on again.
    void Settle();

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
    QString m_path;
    std::uint8_t m_parserOption = 1;
    int m_parseA = 0;
    int m_parseB = 0;

    bool m_atEnd = false;
    std::int64_t m_pendingSeekMs = -1;

    GstElement* m_pipeline = nullptr;
    GstElement* m_source = nullptr;
    GstElement* m_audioDecoder = nullptr;
    GstElement* m_audioRenderer = nullptr;
    int m_audioScore = 0;
    std::array<std::unique_ptr<Chain>, 4> m_chains;
    std::unique_ptr<Shared> m_shared;
    QObject* m_waker = nullptr;
    GraphWorker* m_worker = nullptr;
    bool m_queuedSeek = false; // a seek is with the worker
    bool m_fresh = false;      // built, resting on the first picture, not moved since
};

} // namespace tovra

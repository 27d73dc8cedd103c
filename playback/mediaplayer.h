// The viewer's one video player: shows the opened recording on up to four panels, one
// video channel per panel, and plays its sound. Positions and durations cross this
// interface in milliseconds.
//
// Threads: every function is called on the UI thread and answers at once, except the
// synchronous Open (tests and tools), which blocks, bounded, while the file loads. The
// window opens with OpenAsync: the graph loads on the player's worker and the answer comes
// back later as the signal opened, with the ticket OpenAsync gave.
// GStreamer's streaming threads never call into the player: pictures reach the panels
// through each channel's mailbox, and bus messages arrive as events on this object, tagged
// with the graph's generation so that those of a closed graph are dropped.
//
// Ownership: the panels belong to the caller's window; the player keeps guarded pointers
// to them, so a panel destroyed first is simply no longer fed.
//
// The playback control's usual sequence: SetParserOption(1), Open(path, 0, -1),
// GetVideoChannelCount, GetDurationMs, SeekMs(0), Play, SetRate(1.0); on every tick
// GetState, GetPositionMs, GetDurationMs (the position equals the duration once the
// recording has reached its end); at the end or on the user's stop Stop, SeekMs(0),
// StopAndClose.
//
// The next recording can be opened aside beforehand (PrepareStandby): a second graph is
// loaded as a courier job (courier/courier.h) and rests paused on its first pictures, its
// panels not yet attached and its sound not yet heard. An Open of that same file then takes
// the standby over instead of loading the file again, so the panels show its first pictures
// at once.
// While a standby waits, a closed graph is torn down on the player's worker. At most one
// standby exists; it goes with every Open of another file, DropStandby and the player.
//
// An asynchronous open (OpenAsync) is cancelled by the next OpenAsync or Open, by Close,
// StopAndClose, CancelOpen and the player's end: its late answer is then never given, and
// its graph is stopped on the worker once its load has ended (never under its own load).
// Bus messages of a graph still loading wait and are handled when the open is answered.
#pragma once

#include "playback/filterfactories.h"
#include "playback/mediagraph.h"
#include "playback/mediasource.h"
#include "playback/videopanel.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace tovra
{

class Courier;

// CheckFilters' answers: every filter is there, or the first one missing.
enum FilterCheckResult : int {
    kFiltersPresent = 1,
    kNoSourceFilter = -1,
    kNoVideoDecoder = -2,
    kNoAudioDecoder = -3,
    kNoBrightnessFilter = -4,
};

class MediaPlayer : public QObject
{
    Q_OBJECT
public:
    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // The element factories standing for the installed filters; the defaults unless a
    // test swaps them. Takes effect for the next graph.
    void SetFilterFactories(const FilterFactories& factories) { m_factories = factories; }
    const FilterFactories& filterFactories() const { return m_factories; }

    // Stores the channel count (1..4) and the panels; makes the first, empty graph.
    void Bind(int channelCount, VideoPanel* panel1, VideoPanel* panel2 = nullptr,
              VideoPanel* panel3 = nullptr, VideoPanel* panel4 = nullptr);

    // A FilterCheckResult: 1 when every filter is there; otherwise the first one missing:
    // -1 source filter, -2 video decoder, -3 audio decoder, -4 brightness filter. -1 without
    // a graph.
    int CheckFilters();
    bool HasSourceFilter();
    bool HasVideoDecoder();
    bool HasAudioDecoder();
    bool HasBrightnessFilter();

    void SetParserOption(std::uint8_t option);
    // On: the graphs opened from now on are taken down, and seeked while stopped, on the
    // player's own worker, so that closing never holds up the caller; their descriptors
    // and memory go a little later. Off (the default): both happen in the call.
    void SetWorkAside(bool on) { m_workAside = on; }
    // True when the file loaded and the graph was built as far as it goes; false when
    // nothing usable was loaded (the player is then left without a graph). A build that
    // failed on the way leaves the graph Empty, and Play refuses it. Blocks while loading
    // (a standby of the source still loading included): for tests and tools only, the
    // window opens with OpenAsync. The source is a playable file (a path converts to one) or
    // a card recording.
    bool Open(const MediaSource& source, int a, int b);
    // The same open without waiting: the current graph closes at once, the source loads on
    // the player's worker (or the standby that holds it is taken over), and opened(ticket,
    // ok) follows on the UI thread, ok as Open would answer. Answers the ticket (never 0).
    std::uint64_t OpenAsync(const MediaSource& source, int a, int b);
    // An asynchronous open has not been answered yet.
    bool Opening() const { return m_openTicket != 0; }
    // The open under way is given up: its answer never comes.
    void CancelOpen();
    // Refused (false) while running; at the end it starts again at 0.
    bool Play();
    bool Pause();
    bool Stop();
    bool SeekMs(std::int32_t ms);
    // Stored now; applied, clamped to 0.5..2.0, by the next Play (at once when running).
    bool SetRate(float rate);
    // The stored rate; 1.0 without a graph.
    float GetRate() const;
    // The review speed (0.25..8), beside SetRate and not clamped by it: applied at once,
    // kept for every recording opened later, and honoured by every Play. Outside 0.5..2
    // the sound is muted. False for a speed outside the range.
    bool SetPlaybackSpeed(double speed);
    double GetPlaybackSpeed() const { return m_speed; }
    // Whether the sound is muted now; no value while no sound is played.
    std::optional<bool> IsSoundMuted() const;
    // While paused: the next (+1) or previous (-1) picture on every channel. False when
    // there is no graph, it is running, or there is no such picture.
    bool StepFrame(int direction);
    std::uint64_t GetPositionMs();
    std::uint64_t GetDurationMs();
    // A PlayerState, or -1 without a graph.
    int GetState() const;
    int GetVideoChannelCount() const;
    bool StopAndClose();
    bool Close();
    // UI thread. The pictures on the panels stay there, through a Close, until the next
    // recording's first pictures are there, its open fails, or DropHeldPictures: an open
    // that follows a close shows no black moment between the two recordings.
    void HoldPictures();
    void DropHeldPictures();

    // Starts loading path aside as the standby (see above), with the arguments a later
    // Open of it will give. False when a standby exists already or the file is not there.
    // A card recording's standby is taken over by an Open of the same recording (the same
    // object or key, MediaSource::SameRecording).
    bool PrepareStandby(const MediaSource& path, int a, int b);
    bool HasStandby() const { return m_standby != nullptr; }
    // The standby has loaded and rests on its first pictures.
    bool StandbyReady() const;
    // The standby goes; its graph is torn down on the player's worker.
    void DropStandby();
    // Waits until every graph torn down aside is gone (exit, tests).
    void WaitRetired();

    // Panel 1 repaints its picture; false when panel 1 or the painter is missing.
    bool RepaintFirst(QPainter* painter);
    // Every built channel's panel repaints. Answers false; the answer is not used.
    bool RepaintAll();
    // A paused or stopped picture is decoded again (after a resize); false when the graph
    // refused.
    bool RefreshStill();
    // The picture on screen in channel index 0..3, at its native size, top-down. True with
    // the image untouched when there is no graph.
    bool GrabFrame(int index, QImage& image);
    // Turn the pictures channel index delivers from now on. True without a graph.
    bool SetMirror(int index, bool on);
    bool SetFlip(int index, bool on);

    // For diagnostics and tests: the elements of the current graph, and how many pictures
    // channel index has delivered.
    QStringList GraphElementNames() const;
    std::uint64_t FramesDelivered(int index) const;
    bool HasGraph() const { return m_graph != nullptr; }
    // Where the last picture ends: the duration rounded down to whole pictures of channel
    // 1 (the sound may go on a little longer); the duration when the picture rate is unknown.
    std::uint64_t GetPicturesEndMs();
    // True when the recording's end came from a stream that failed (an undecodable or
    // unreadable part), not from its last picture.
    bool EndedByFault() const;
    // How many Opens took a standby over.
    int StandbyTakeovers() const { return m_takeovers; }

Q_SIGNALS:
    // UI thread: the recording has just played to its end, or a stream failed on the way
    // (what could still play of it is over).
    void endReached();
    // UI thread: the answer to OpenAsync's ticket; with ok the graph is the player's now
    // and rests Stopped on its first pictures.
    void opened(std::uint64_t ticket, bool ok);

protected:
    bool event(QEvent* event) override;

private:
    struct Standby;
    struct Retired;

    // The graph goes for the next one: its pictures stay on the panels meanwhile.
    void CloseForNext();
    // A new graph of this player's channels, its generation and speed.
    std::unique_ptr<MediaGraph> MakeGraph();
    void NewGraph();
    bool SetOrientation(int index, int parameter, bool on);
    // A loaded standby becomes the graph when it holds path; one of another source is
    // dropped, one still loading stays (false). Never waits.
    bool TakeStandby(const MediaSource& source, int a, int b);
    // A graph loaded aside becomes the player's graph (false when it did not load).
    bool Adopt(std::unique_ptr<Standby> loaded);
    // The open under way has loaded: it is answered.
    void FinishOpen();
    // opened(ticket, ok) on a later turn of the event loop, unless cancelled by then.
    void AnswerLater(std::uint64_t ticket, bool ok);
    // The graph is stopped on the worker (after loader, when given, has ended) and
    // destroyed on the UI thread once it has.
    void Retire(std::unique_ptr<MediaGraph> graph, std::unique_ptr<Standby> loading = {});

    int m_channelCount = 0;
    PanelArray m_panels;
    // Declared before the graph: it outlives every graph that hands it work.
    std::unique_ptr<GraphWorker> m_worker = std::make_unique<GraphWorker>();
    std::unique_ptr<MediaGraph> m_graph;
    std::uint64_t m_generation = 0;
    FilterFactories m_factories;
    double m_speed = 1.0;
    bool m_workAside = false;
    std::unique_ptr<Standby> m_standby;
    // The graph loading for OpenAsync, and the ticket waiting for its answer (0: none).
    std::unique_ptr<Standby> m_opening;
    std::uint64_t m_openTicket = 0;
    std::uint64_t m_lastTicket = 0;
    int m_takeovers = 0;
    // The job that loads the pipeline's parts at start; the first open waits for it.
    GraphWorker::Ticket m_partsLoaded = 0;
    // Runs the standbys' loads; its answers come on the UI thread, tagged with the standby
    // graph's generation.
    std::unique_ptr<Courier> m_standbyLoads;
};

} // namespace tovra

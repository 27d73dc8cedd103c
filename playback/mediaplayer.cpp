#include "playback/mediaplayer.h"
#include "courier/courier.h"
#include "playback/opentrace.h"
#include "playback/reviewspeed.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

#include <QFile>

#include <gst/gst.h>

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>

namespace tovra
{

Q_LOGGING_CATEGORY(lcOpen, "tovra.open", QtWarningMsg)

MediaPlayer::MediaPlayer(QObject* parent)
    : QObject(parent), m_factories(FilterFactories::ForThisProcess()),
      m_standbyLoads(std::make_unique<Courier>(this))
{
    gst_init_check(nullptr, nullptr, nullptr);
    // The parts every recording's pipeline is built from are loaded on the worker while
    // the window starts, not on the UI thread at the first open.
    m_partsLoaded =
        m_worker->Post(0, [names = GraphFactoryNames(m_factories)] { LoadFactories(names); });
}

namespace
{

// The file itself, whatever name it has now: a prepared copy is moved into place before
// it is opened.
bool FileIdentity(const QString& path, dev_t& device, ino_t& inode)
{
    struct stat st;
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

// An open's graph has answered its load on the player's worker. Posted by the worker.
const QEvent::Type kLoadedType = static_cast<QEvent::Type>(QEvent::registerEventType());

class LoadedEvent : public QEvent
{
public:
    explicit LoadedEvent(std::uint64_t generation) : QEvent(kLoadedType), m_generation(generation)
    {
    }
    std::uint64_t generation() const { return m_generation; }

private:
    std::uint64_t m_generation;
};

// The steps of an asynchronous load, which run one after another in the graph's lane on the
// worker: the start, then the finish once the file's streams are known (or the wait for them
// is given up). The graph's retirement, in the same lane, ends them: a finish posted after
// it touches nothing.
struct LoadSteps {
    bool finished = false;
    bool retired = false;
};

} // namespace

struct MediaPlayer::Standby {
    std::unique_ptr<MediaGraph> graph;
    // A standby's load runs as a courier job of its own (an open loads on the player's
    // worker); this becomes ready when that job no longer touches the standby. Not valid for
    // an open's load. Every path that lets a standby go before it has loaded goes through
    // Retire, whose worker step waits for this.
    std::shared_future<void> loaderDone;
    // Set when the load is given up; a load that has not begun yet then never begins.
    std::atomic<bool> cancelled{false};
    std::uint64_t ticket = 0; // the open it answers; 0 for a standby
    // Set by the loader once Load has answered; the graph is the UI thread's from then on.
    std::atomic<bool> loaded{false};
    int result = kGraphNotLoadable;
    int a = 0;
    int b = 0;
    dev_t device = 0;
    ino_t inode = 0;
    MediaSource card; // a card recording's standby
    // Bus messages of the graph that arrived while it loaded, one reference each.
    std::vector<GstMessage*> pending;
    std::shared_ptr<LoadSteps> steps; // an asynchronous open's load

    ~Standby()
    {
        for (GstMessage* message : pending)
            gst_message_unref(message);
    }
    bool Holds(const MediaSource& source, int pathA, int pathB) const
    {
        if (pathA != a || pathB != b)
            return false;
        if (source.IsCard() || card.IsCard())
            return card.SameRecording(source);
        dev_t d = 0;
        ino_t i = 0;
        return FileIdentity(source.Path(), d, i) && d == device && i == inode;
    }
};

struct MediaPlayer::Retired {
    std::unique_ptr<MediaGraph> graph;
    std::unique_ptr<Standby> loading; // its loader ends before the graph is stopped
};

MediaPlayer::~MediaPlayer()
{
    DropStandby();
    Close();
    WaitRetired();
}

std::unique_ptr<MediaGraph> MediaPlayer::MakeGraph()
{
    auto graph =
        std::make_unique<MediaGraph>(m_channelCount, m_panels, m_factories, this, ++m_generation);
    graph->Reset();
    // Known before the build, the speed sizes the decoders.
    graph->SetSpeed(m_speed);
    return graph;
}

void MediaPlayer::NewGraph()
{
    m_graph = MakeGraph();
    m_graph->SetWorker(m_workAside ? m_worker.get() : nullptr);
}

void MediaPlayer::Bind(int channelCount, VideoPanel* panel1, VideoPanel* panel2, VideoPanel* panel3,
                       VideoPanel* panel4)
{
    m_channelCount = std::clamp(channelCount, 1, 4);
    m_panels = {panel1, panel2, panel3, panel4};
    if (!m_graph)
        NewGraph();
}

bool MediaPlayer::HasSourceFilter()
{
    return m_graph && FactoriesPresent(m_factories.source);
}
bool MediaPlayer::HasVideoDecoder()
{
    return m_graph && FactoriesPresent(m_factories.videoDecoder);
}
bool MediaPlayer::HasAudioDecoder()
{
    return m_graph && FactoriesPresent(m_factories.audioDecoder);
}
bool MediaPlayer::HasBrightnessFilter()
{
    return m_graph && FactoriesPresent(m_factories.brightness);
}

int MediaPlayer::CheckFilters()
{
    if (!m_graph || !HasSourceFilter())
        return kNoSourceFilter;
    if (!HasVideoDecoder())
        return kNoVideoDecoder;
    if (!HasAudioDecoder())
        return kNoAudioDecoder;
    if (!HasBrightnessFilter())
        return kNoBrightnessFilter;
    return kFiltersPresent;
}

void MediaPlayer::SetParserOption(std::uint8_t)
{
    // The AVI source takes no options: the call is accepted and changes nothing.
}

bool MediaPlayer::Open(const MediaSource& path, int a, int b)
{
    CancelOpen();
    if (!m_panels[0] || path.IsEmpty())
        return false;
    if (m_graph) {
        CloseForNext();
        qCDebug(lcOpen) << "old graph closed";
    }
    // The synchronous open waits for a standby of this source to finish its load: what is
    // left of it is shorter than a new one. Only this open waits; OpenAsync never does.
    if (m_standby && m_standby->Holds(path, a, b))
        m_standby->loaderDone.wait();
    if (TakeStandby(path, a, b))
        return true;
    NewGraph();
    if (m_graph->Load(path) == kGraphNotLoadable) {
        Close();
        return false;
    }
    // The review speed goes on with the next recording.
    if (m_speed != 1.0)
        m_graph->SetSpeed(m_speed);
    return true;
}

std::uint64_t MediaPlayer::OpenAsync(const MediaSource& path, int a, int b)
{
    CancelOpen();
    if (m_graph)
        CloseForNext();
    const std::uint64_t ticket = ++m_lastTicket;
    m_openTicket = ticket;
    if (!m_panels[0] || path.IsEmpty()) {
        AnswerLater(ticket, false);
        return ticket;
    }
    if (m_standby && m_standby->Holds(path, a, b)) {
        if (m_standby->loaded.load(std::memory_order_acquire)) {
            AnswerLater(ticket, TakeStandby(path, a, b));
        } else {
            // Still loading: what is left of its load is shorter than a new one; its
            // load answers this open when it ends.
            m_opening = std::move(m_standby);
            m_opening->ticket = ticket;
        }
        return ticket;
    }
    DropStandby();
    auto loading = std::make_unique<Standby>();
    loading->ticket = ticket;
    loading->a = a;
    loading->b = b;
    loading->graph = MakeGraph();
    loading->graph->PrepareDetached();
    // The load runs in the graph's own lane of the worker, beside the teardown of the graph
    // closed above. Once it has posted its news it no longer touches the load: a cancelled
    // one is kept alive by its retirement, which runs after it in the same lane.
    Standby* raw = loading.get();
    MediaGraph* graph = loading->graph.get();
    const std::uint64_t lane = graph->Generation();
    auto steps = std::make_shared<LoadSteps>();
    loading->steps = steps;
    GraphWorker* worker = m_worker.get();
    const auto answer = [this, raw, lane](int result) {
        raw->result = result;
        raw->loaded.store(true, std::memory_order_release);
        QCoreApplication::postEvent(this, new LoadedEvent(lane));
    };
    // The streams are known: the chains are built and the open is answered.
    const auto finish = [raw, graph, steps, answer] {
        if (steps->retired || steps->finished)
            return;
        steps->finished = true;
        answer(raw->cancelled.load(std::memory_order_acquire) ? kGraphNotLoadable
                                                              : graph->FinishLoad());
    };
    worker->Post(
        lane, [raw, graph, steps, lane, path, worker, finish, answer, parts = m_partsLoaded] {
            // The pipeline's parts are loaded first, also for an open right after start.
            worker->Wait(parts);
            // No thread waits for the file's streams: their news posts the finish.
            if (raw->cancelled.load(std::memory_order_acquire) ||
                graph->StartLoad(path, [worker, lane, finish] { worker->Post(lane, finish); }) ==
                    kGraphNotLoadable) {
                steps->finished = true;
                answer(kGraphNotLoadable);
            }
        });
    // Streams not known by then: the open gives up, as the synchronous one does.
    QTimer::singleShot(MediaGraph::kDiscoveryWait, this, [this, ticket, lane, finish] {
        if (m_opening && m_opening->ticket == ticket &&
            !m_opening->loaded.load(std::memory_order_acquire))
            m_worker->Post(lane, finish);
    });
    m_opening = std::move(loading);
    return ticket;
}

void MediaPlayer::CancelOpen()
{
    m_openTicket = 0;
    if (!m_opening)
        return;
    std::unique_ptr<Standby> opening = std::move(m_opening);
    opening->cancelled.store(true, std::memory_order_release);
    std::unique_ptr<MediaGraph> graph = std::move(opening->graph);
    Retire(std::move(graph), std::move(opening));
}

void MediaPlayer::FinishOpen()
{
    std::unique_ptr<Standby> opening = std::move(m_opening);
    const std::uint64_t ticket = opening->ticket;
    const bool fromStandby = opening->loaderDone.valid();
    m_openTicket = 0;
    const bool ok = Adopt(std::move(opening));
    if (ok && fromStandby)
        ++m_takeovers;
    qCDebug(lcOpen) << "graph loaded aside" << ok;
    if (!ok)
        DropHeldPictures();
    Q_EMIT opened(ticket, ok);
}

void MediaPlayer::AnswerLater(std::uint64_t ticket, bool ok)
{
    QMetaObject::invokeMethod(
        this,
        [this, ticket, ok] {
            if (ticket != m_openTicket)
                return;
            m_openTicket = 0;
            if (!ok)
                DropHeldPictures();
            Q_EMIT opened(ticket, ok);
        },
        Qt::QueuedConnection);
}

bool MediaPlayer::Play()
{
    return m_graph && m_graph->Play() == kGraphOk;
}

bool MediaPlayer::Pause()
{
    return m_graph && m_graph->Pause() == kGraphOk;
}

bool MediaPlayer::Stop()
{
    return m_graph && m_graph->Stop() == kGraphOk;
}

bool MediaPlayer::SeekMs(std::int32_t ms)
{
    return !m_graph || m_graph->SeekMs(ms);
}

bool MediaPlayer::SetRate(float rate)
{
    if (!m_graph)
        return false;
    m_graph->SetRate(rate);
    return true;
}

bool MediaPlayer::SetPlaybackSpeed(double speed)
{
    if (!IsReviewSpeed(speed))
        return false;
    m_speed = speed;
    return !m_graph || m_graph->SetSpeed(speed);
}

std::optional<bool> MediaPlayer::IsSoundMuted() const
{
    return m_graph ? m_graph->SoundMuted() : std::nullopt;
}

bool MediaPlayer::StepFrame(int direction)
{
    return m_graph && m_graph->StepFrame(direction);
}

float MediaPlayer::GetRate() const
{
    return m_graph ? m_graph->Rate() : 1.0f;
}

std::uint64_t MediaPlayer::GetPositionMs()
{
    return m_graph ? m_graph->PositionMs() : 0;
}

std::uint64_t MediaPlayer::GetDurationMs()
{
    return m_graph ? m_graph->DurationMs() : 0;
}

std::uint64_t MediaPlayer::GetPicturesEndMs()
{
    const std::uint64_t duration = GetDurationMs();
    const std::int64_t frameNs = m_graph ? m_graph->FrameDurationNs() : 0;
    if (frameNs <= 0)
        return duration;
    const std::uint64_t frames = duration * 1000000u / std::uint64_t(frameNs);
    return std::min(duration, frames * std::uint64_t(frameNs) / 1000000u);
}

int MediaPlayer::GetState() const
{
    return m_graph ? m_graph->State() : -1;
}

int MediaPlayer::GetVideoChannelCount() const
{
    return m_graph ? m_graph->VideoChannelCount() : 0;
}

bool MediaPlayer::StopAndClose()
{
    Stop();
    return Close();
}

void MediaPlayer::CloseForNext()
{
    // The old graph goes entirely; its messages still queued are dropped by generation.
    HoldPictures();
    m_graph->Stop();
    Close();
}

void MediaPlayer::HoldPictures()
{
    for (VideoPanel* panel : m_panels)
        if (panel)
            panel->HoldPicture();
}

void MediaPlayer::DropHeldPictures()
{
    for (VideoPanel* panel : m_panels)
        if (panel)
            panel->DropHeldPicture();
}

bool MediaPlayer::Close()
{
    CancelOpen();
    // The binding stays, so that the next Open builds on the same panels. With a standby
    // waiting to take over, the graph's teardown must not hold the hand-over up; otherwise
    // the pipeline is taken down on the worker and what earlier ones left behind goes now.
    if (m_graph && m_standby)
        Retire(std::move(m_graph));
    m_graph.reset();
    m_worker->Reap();
    return true;
}

bool MediaPlayer::PrepareStandby(const MediaSource& path, int a, int b)
{
    if (m_standby || !m_panels[0])
        return false;
    auto standby = std::make_unique<Standby>();
    if (path.IsCard())
        standby->card = path;
    else if (!FileIdentity(path.Path(), standby->device, standby->inode))
        return false;
    standby->a = a;
    standby->b = b;
    standby->graph = MakeGraph();
    standby->graph->PrepareDetached();
    Standby* raw = standby.get();
    MediaGraph* graph = standby->graph.get();
    // The promise belongs to the job, not to the standby: once loaded is set the standby may
    // be adopted and gone while the job still keeps its word.
    auto done = std::make_shared<std::promise<void>>();
    standby->loaderDone = done->get_future().share();
    const std::uint64_t generation = graph->Generation();
    m_standbyLoads->Run(
        generation,
        [raw, graph, path, done] {
            raw->result = graph->Load(path);
            raw->loaded.store(true, std::memory_order_release);
            done->set_value();
        },
        // An open that takes this standby over before it has loaded is answered by this;
        // a standby nobody waits for answers nothing.
        [this](std::uint64_t loadedGeneration) {
            if (m_opening && m_opening->graph->Generation() == loadedGeneration)
                FinishOpen();
        });
    m_standby = std::move(standby);
    return true;
}

bool MediaPlayer::StandbyReady() const
{
    return m_standby && m_standby->loaded.load(std::memory_order_acquire) &&
           m_standby->result != kGraphNotLoadable;
}

void MediaPlayer::DropStandby()
{
    if (!m_standby)
        return;
    std::unique_ptr<Standby> standby = std::move(m_standby);
    std::unique_ptr<MediaGraph> graph = std::move(standby->graph);
    Retire(std::move(graph), std::move(standby));
}

bool MediaPlayer::TakeStandby(const MediaSource& path, int a, int b)
{
    if (!m_standby)
        return false;
    if (!m_standby->Holds(path, a, b)) {
        DropStandby();
        return false;
    }
    if (!m_standby->loaded.load(std::memory_order_acquire))
        return false;
    std::unique_ptr<Standby> standby = std::move(m_standby);
    if (!Adopt(std::move(standby)))
        return false;
    ++m_takeovers;
    return true;
}

bool MediaPlayer::Adopt(std::unique_ptr<Standby> standby)
{
    // Only a loaded standby is adopted: its loader no longer touches it.
    if (standby->result == kGraphNotLoadable) {
        Retire(std::move(standby->graph));
        return false;
    }
    m_graph = std::move(standby->graph);
    for (GstMessage* message : standby->pending)
        m_graph->HandleBusMessage(message);
    m_graph->SetWorker(m_workAside ? m_worker.get() : nullptr);
    m_graph->Attach();
    if (m_speed != 1.0)
        m_graph->SetSpeed(m_speed);
    return true;
}

void MediaPlayer::Retire(std::unique_ptr<MediaGraph> graph, std::unique_ptr<Standby> loading)
{
    if (!graph)
        return;
    // A graph still loading has never been attached; only the loader may touch it now.
    if (!loading) {
        graph->Detach();
        graph->StopReading();
    }
    // A standby's loader that has not answered yet answers nothing now.
    if (loading && loading->loaderDone.valid())
        m_standbyLoads->Drop(graph->Generation());
    auto retired = std::make_shared<Retired>();
    retired->graph = std::move(graph);
    retired->loading = std::move(loading);
    Retired* raw = retired.get();
    const std::uint64_t lane = retired->graph->Generation();
    m_worker->Post(
        lane,
        [this, raw] {
            if (raw->loading && raw->loading->steps)
                raw->loading->steps->retired = true;
            // The standby's load ends before its graph is stopped (on this worker, never on
            // the UI thread).
            if (raw->loading && raw->loading->loaderDone.valid())
                raw->loading->loaderDone.wait();
            raw->graph->StopStreaming();
            // The stopped decoders freed tens of megabytes from their own threads' heaps;
            // given back now, a viewer that moves from recording to recording for hours
            // keeps none of them. Done here, off the UI thread.
            malloc_trim(0);
            // The stopped graph goes on the UI thread soon, not at the next close.
            QMetaObject::invokeMethod(
                this, [this] { m_worker->Reap(); }, Qt::QueuedConnection);
        },
        [retired]() mutable { retired.reset(); });
}

void MediaPlayer::WaitRetired()
{
    // Graphs closed with the work aside, and retired ones, are stopped on the player's
    // worker and go here.
    m_worker->Drain();
    m_worker->Reap();
}

bool MediaPlayer::RepaintFirst(QPainter* painter)
{
    if (!m_panels[0] || !painter)
        return false;
    m_panels[0]->update();
    return true;
}

bool MediaPlayer::RepaintAll()
{
    if (m_graph)
        for (int k = 0; k < std::min(m_channelCount, m_graph->VideoChannelCount()); ++k)
            if (!m_graph->RepaintChannel(k))
                break;
    return false;
}

bool MediaPlayer::RefreshStill()
{
    return !m_graph || m_graph->RefreshStill();
}

bool MediaPlayer::GrabFrame(int index, QImage& image)
{
    return !m_graph || m_graph->GrabFrame(index, image);
}

bool MediaPlayer::SetOrientation(int index, int parameter, bool on)
{
    if (!m_graph)
        return true;
    // The transforms are enabled first, then the one asked for is set.
    if (!m_graph->SetDecoderParameter(index, 1101, 1))
        return false;
    return m_graph->SetDecoderParameter(index, parameter, on ? 1 : 0);
}

bool MediaPlayer::SetMirror(int index, bool on)
{
    return SetOrientation(index, 1113, on);
}

bool MediaPlayer::SetFlip(int index, bool on)
{
    return SetOrientation(index, 1112, on);
}

QStringList MediaPlayer::GraphElementNames() const
{
    return m_graph ? m_graph->ElementNames() : QStringList();
}

bool MediaPlayer::EndedByFault() const
{
    return m_graph && m_graph->AtEnd() && m_graph->StreamFailed();
}

std::uint64_t MediaPlayer::FramesDelivered(int index) const
{
    return m_graph ? m_graph->FramesDelivered(index) : 0;
}

bool MediaPlayer::event(QEvent* event)
{
    if (event->type() == kLoadedType) {
        // The news of a load given up since is dropped.
        const auto* loaded = static_cast<LoadedEvent*>(event);
        if (m_opening && m_opening->graph->Generation() == loaded->generation())
            FinishOpen();
        return true;
    }
    if (event->type() != GraphBusEvent::EventType())
        return QObject::event(event);
    auto* bus = static_cast<GraphBusEvent*>(event);
    // A message of a graph closed since it was posted is old news.
    if (m_graph && bus->generation() == m_graph->Generation()) {
        const bool before = m_graph->AtEnd();
        m_graph->HandleBusMessage(bus->message());
        if (!before && m_graph->AtEnd())
            Q_EMIT endReached();
    } else if (m_standby && bus->generation() == m_standby->graph->Generation()) {
        // The standby's own news waits until its loader has let go of it.
        if (m_standby->loaded.load(std::memory_order_acquire))
            m_standby->graph->HandleBusMessage(bus->message());
        else
            m_standby->pending.push_back(gst_message_ref(bus->message()));
    } else if (m_opening && bus->generation() == m_opening->graph->Generation()) {
        // A graph still loading is not touched here; its news waits for the answer.
        m_opening->pending.push_back(gst_message_ref(bus->message()));
    }
    return true;
}

} // namespace tovra

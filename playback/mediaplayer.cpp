#include "playback/mediaplayer.h"
#include "playback/opentrace.h"

#include <QPainter>

#include <gst/gst.h>

#include <algorithm>
#include <cstdio>

namespace tovra
{

Q_LOGGING_CATEGORY(lcOpen, "tovra.open", QtWarningMsg)

MediaPlayer::MediaPlayer(QObject* parent)
    : QObject(parent), m_factories(FilterFactories::ForThisProcess())
{
    gst_init_check(nullptr, nullptr, nullptr);
}

MediaPlayer::~MediaPlayer()
{
    Close();
}

void MediaPlayer::NewGraph()
{
    m_graph =
        std::make_unique<MediaGraph>(m_channelCount, m_panels, m_factories, this, ++m_generation);
    m_graph->Reset(m_parserOption);
    m_graph->SetWaitPump(m_waitPump);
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
        return -1;
    if (!HasVideoDecoder())
        return -2;
    if (!HasAudioDecoder())
        return -3;
    if (!HasBrightnessFilter())
        return -4;
    return 1;
}

void MediaPlayer::SetParserOption(std::uint8_t option)
{
    m_parserOption = option;
    if (m_graph)
        m_graph->SetParserOption(option);
}

bool MediaPlayer::Open(const QString& path, int a, int b)
{
    if (!m_panels[0] || path.isEmpty())
        return false;
    if (m_graph) {
        // The old graph goes entirely; its messages still queued are dropped by generation.
        m_graph->Stop();
        Close();
        qCDebug(lcOpen) << "old graph closed";
    }
    NewGraph();
    if (m_graph->Load(path, a, b) == kGraphNotLoadable) {
        Close();
        return false;
    }
    // The review speed goes on with the next recording.
    if (m_speed != 1.0)
        m_graph->SetSpeed(m_speed);
    return true;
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
    if (!(speed >= 0.25 && speed <= 8.0))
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

bool MediaPlayer::Close()
{
    // The binding stays, so that the next Open builds on the same panels. The pipeline is
    // taken down on the worker; what earlier ones left behind goes now.
    m_graph.reset();
    m_worker->Reap();
    return true;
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

std::uint64_t MediaPlayer::FramesDelivered(int index) const
{
    return m_graph ? m_graph->FramesDelivered(index) : 0;
}

bool MediaPlayer::event(QEvent* event)
{
    if (event->type() != GraphBusEvent::EventType())
        return QObject::event(event);
    auto* bus = static_cast<GraphBusEvent*>(event);
    // A message of a graph closed since it was posted is old news.
    if (m_graph && bus->generation() == m_graph->Generation()) {
        const bool before = m_graph->AtEnd();
        m_graph->HandleBusMessage(bus->message());
        if (!before && m_graph->AtEnd())
            Q_EMIT endReached();
    }
    return true;
}

int FilterCheckAtStart(MediaPlayer& player, const NotifyFunction& notify)
{
    const int r = player.CheckFilters();
    if (r == -1 && notify)
        notify(QStringLiteral("필터 오류2"), QStringLiteral("소스필터를 찾을 수 없습니다."), 0, 37);
    else if (r == -2 && notify)
        notify(QStringLiteral("필터 오류"),
               QStringLiteral("          동영상 필터(ffdshow)를\n             찾을 수 없습니다."),
               0, 0);
    if (r != 0)
        std::printf("CheckFilters2 [%d] \n", r);
    std::printf("CheckAudioDecoderFilter [%d]\n", player.HasAudioDecoder() ? 1 : 0);
    std::printf("CheckVideoDecoderFilter [%d]\n", player.HasVideoDecoder() ? 1 : 0);
    std::printf("CheckSourceFilter [%d]\n", player.HasSourceFilter() ? 1 : 0);
    std::fflush(stdout);
    return r;
}

} // namespace tovra

// The open of a row: its steps and checks in their order, a photo at once, a video's
// reading step (its tables and telemetry read from the card, on a worker) and loading step (in the
// player, on its worker), each answered by an event of the open's generation; what cancels an open
// and what waits for it.
#include "app/dunixdlg.h"
#include "app/openreader.h"
#include "base/plainname.h"

#include "catalogue/skinlistctrl.h"
#include "export/snapshot.h"
#include "playback/mediaplayer.h"
#include "playback/opentrace.h"
#include "skin/dlgdisplay.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace tovra
{
namespace
{

const char kNoFileMessage[] = QT_TRANSLATE_NOOP(
    "Message", "       선택한 파일이 없습니다. \r\n   목록에서 파일을 선택해주세요.");
const char kBadVideo[] = QT_TRANSLATE_NOOP("Message", "선택된 동영상이 잘못되었습니다.");
const char kBadImage[] = QT_TRANSLATE_NOOP("Message", "선택된 이미지가 잘못되었습니다.");
// The titles of the boxes below, for the translation tools: the message box shows every
// title and message in the window's language.
[[maybe_unused]] const char* const kBoxTitles[] = {
    QT_TRANSLATE_NOOP("Message", "파일 오류"),  QT_TRANSLATE_NOOP("Message", "타입 오류1"),
    QT_TRANSLATE_NOOP("Message", "타입 오류2"), QT_TRANSLATE_NOOP("Message", "필터 오류2"),
    QT_TRANSLATE_NOOP("Message", "필터 오류1"), QT_TRANSLATE_NOOP("Message", "필터 오류"),
};

} // namespace

void CDunixDlg::ResetRecording()
{
    m_displayA->SetPicture(QImage());
    m_displayA->SetContentKind(DlgDisplay::kNothing);
    ResetGsensor();
    ResetGps();
    if (m_playing.m_strTempFile.size() > 13)
        QFile::remove(m_playing.m_strTempFile);
    m_playing = m_playing.Closed();
}

bool CDunixDlg::OpenRecording(int step, OpenThen then)
{
    // A pending wait for the next row's preparation, and an open under way, give way to
    // this one.
    m_waitPrefetchTimer.stop();
    if (m_openFlow.Open().action == OpenFlow::Action::CancelAndStart)
        AbandonOpen();
    m_open = OpenRequest{};
    m_open.generation = m_openFlow.generation();
    m_open.then = std::move(then);
    // The previous copy is deleted on the worker that reads the next recording, or at the
    // end of this call when nothing is read.
    QString staleCopy = m_playing.m_strTempFile.size() > 13 ? m_playing.m_strTempFile : QString();
    m_playing.m_strTempFile.clear();
    const auto dropStale = qScopeGuard([&] {
        if (!staleCopy.isEmpty())
            QFile::remove(staleCopy);
    });
    ResetRecording();
    qCDebug(lcOpen) << "reset";
    const int n = m_lists.FileCount();
    int r = m_selection.m_nFileRow + step;
    if (r >= n)
        r = 0;
    if (r < 0)
        r = step + n;
    if (n == 0)
        return FailOpen(QStringLiteral("파일 오류"), QString::fromUtf8(kNoFileMessage), 0);
    m_playing.m_strFileName = m_lists.FileText(r, 3);
    m_playing.m_strKindLabel = m_lists.FileText(r, 4);
    m_lists.HighlightFile(-1);
    m_fileList->viewport()->update();
    const std::string name = m_playing.m_strFileName.toStdString();
    if (m_playing.m_strKindLabel == QLatin1String("F"))
        return FailOpen(QStringLiteral("타입 오류1"), QString::fromUtf8(kBadVideo), kMessageFormat);
    const std::optional<PlaybackKind> kind = PlaybackKindOfName(std::string_view(name));
    // A name that could change where a file goes is refused before anything is written.
    const bool plainName = base::IsPlainName(name);
    if (!kind || !plainName)
        return FailOpen(QStringLiteral("타입 오류2"), QString::fromUtf8(kBadVideo), kMessageFormat);
    m_open.row = r;
    m_open.kind = *kind;
    if (*kind != PlaybackKind::Photo) {
        BeginVideo(name, std::exchange(staleCopy, {}));
        return true;
    }
    const uint64_t generation = m_open.generation;
    const bool shown = OpenPhoto(name);
    // (A message box of the photo's open lets other commands in.)
    if (generation != m_openFlow.generation())
        return false;
    if (shown) {
        m_playing.m_nPlaybackKind = *kind;
        SelectFileRow(r);
    }
    EndOpen(shown);
    return shown;
}

bool CDunixDlg::FailOpen(const QString& title, const QString& text, int format)
{
    EndOpen(false, [&] { ShowNotify(title, text, 0, format); });
    return false;
}

void CDunixDlg::EndOpen(bool cued, const std::function<void()>& tell)
{
    const uint64_t generation = m_open.generation;
    OpenThen then = std::exchange(m_open.then, {});
    if (!cued)
        m_player->DropHeldPictures();
    m_openFlow.End(cued);
    m_open.job.reset();
    // A message box lets other commands in; one that opened or cancelled meanwhile owns
    // what follows.
    if (tell)
        tell();
    if (generation == m_openFlow.generation() && then)
        then(cued);
    RunHeldSoon();
}

void CDunixDlg::AbandonOpen()
{
    // Whatever the open under way made is dropped: its copy once in place (a taken
    // preparation, or one being loaded) now, the rest when its answer comes.
    m_reader->Cancel();
    m_player->CancelOpen();
    m_player->DropHeldPictures();
    if (!m_open.path.isEmpty() && !m_open.source.IsCard())
        QFile::remove(m_open.path);
    EndDragBlock(m_open.dragBlocked);
    m_open = OpenRequest{};
}

void CDunixDlg::CancelOpen()
{
    m_waitPrefetchTimer.stop();
    if (m_openFlow.Cancel().action != OpenFlow::Action::Cancel)
        return;
    qCDebug(lcOpen) << "open cancelled";
    AbandonOpen();
    HideLoading();
    RunHeldSoon();
}

void CDunixDlg::RunWhenNoOpen(std::function<void()> work)
{
    if (m_openFlow.RunOrHold(work))
        work();
}

void CDunixDlg::RunHeldSoon()
{
    if (!m_openFlow.HasHeld())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Held work that starts another open holds the rest again.
            for (std::function<void()>& work : m_openFlow.TakeHeld())
                RunWhenNoOpen(std::move(work));
        },
        Qt::QueuedConnection);
}

bool CDunixDlg::OpenPhoto(const std::string& name)
{
    if (!ExtractPhoto(m_kuv, m_folders.working, name)) {
        m_playing.m_nPhotoState = kPhotoFailed;
        ShowNotify(QStringLiteral("필터 오류2"), QString::fromUtf8(kBadImage), 0, kMessageFormat);
        return false;
    }
    if (!LoadPhotoAndDelete(m_folders.working, name, m_playing.m_photo)) {
        m_playing.m_nPhotoState = kPhotoFailed;
        ShowNotify(QStringLiteral("필터 오류1"), QString::fromUtf8(kBadImage), 0, kMessageFormat);
        return false;
    }
    m_playing.m_nPhotoState = kPhotoLoaded;
    return true;
}

void CDunixDlg::EndDragBlock(bool blocked)
{
    // The window may have gone full screen or maximised while the open ran: there it stays
    // where it is.
    if (blocked && m_nWindowMode == kWindowNormal)
        SetDragMove(true);
}

void CDunixDlg::BeginVideo(const std::string& name, const QString& staleCopy)
{
    if (m_nWindowMode == kWindowNormal) {
        SetDragMove(false);
        m_open.dragBlocked = true;
    }
    m_open.path = m_folders.working + m_playing.m_strFileName;
    m_playing.m_gsensorBuffer.fill(0);
    m_playing.m_gpsBuffer.fill(0);
    auto job = std::make_shared<ReadJob>();
    job->name = name;
    job->folder = OpenReader::FolderOf(m_folders.working, m_open.generation);
    QDir().mkpath(job->folder);
    // The previous copy is moved aside at once, so that a late deletion can never hit a
    // new copy of the same name; the job deletes it (a long copy takes a while to delete).
    if (!staleCopy.isEmpty())
        QFile::rename(staleCopy, job->folder + QStringLiteral(".previous"));
    // (Taking a prepared copy replaces an old one of the same name by itself.)
    if (m_prefetch.TakePrepared(m_playing.m_strFileName, m_open.path,
                                m_playing.m_gsensorBuffer.data(), m_playing.m_gpsBuffer.data(),
                                m_open.source)) {
        std::printf("openfile next\n");
        qCDebug(lcOpen) << "prepared copy taken";
        m_open.prepared = true;
    } else {
        std::printf("gps_index 1 [%d]\n", 0);
        // The worker's handle shares the card as the window's handle read it; with a library
        // that cannot share, the worker chooses the card itself (that reads the card's index).
        job->kuv = m_kuv.OpenSibling(false);
    }
    std::fflush(stdout);
    m_open.job = job;
    m_reader->Start(m_open.generation, job);
    // A card that answers at once (or a taken preparation) goes on to the player now,
    // rather than after the repaints this open has queued; a slower one answers later.
    m_reader->AnswerIfDoneWithin(std::chrono::milliseconds(5));
}

void CDunixDlg::OnReadDone(uint64_t generation, std::shared_ptr<ReadJob> job)
{
    m_reader->Finish(job);
    if (m_openFlow.ReadDone(generation).action != OpenFlow::Action::Load) {
        // The read of an open given up: nothing it made stays.
        QDir(job->folder).removeRecursively();
        return;
    }
    if (!m_open.prepared) {
        if (!job->source.IsEmpty()) {
            m_open.source = job->source;
        } else {
            // The library's copy (a library without the recording calls); a refused
            // recording leaves nothing to open, and fails as a failed copy did.
            QFile::remove(m_open.path);
            if (!job->path.isEmpty())
                QFile::rename(job->path, m_open.path);
            m_open.source = MediaSource(m_open.path);
        }
        std::copy(job->gsensor.begin(), job->gsensor.end(), m_playing.m_gsensorBuffer.begin());
        std::copy(job->gps.begin(), job->gps.end(), m_playing.m_gpsBuffer.begin());
    }
    m_open.job.reset();
    std::printf("gps_index 2 [%d]\n", 0);
    qCDebug(lcOpen) << "copy there";
    m_prefetch.Forget();
    qCDebug(lcOpen) << "preparation forgotten";
    std::printf("strPath %s, \n", qPrintable(m_open.path));
    std::fflush(stdout);
    m_player->SetParserOption(1);
    // The recording closed next (on Stop, or when another one opens) is taken down aside.
    m_player->SetWorkAside(true);
    qCDebug(lcOpen) << "player open";
    m_openFlow.SetTicket(m_player->OpenAsync(m_open.source, 0, -1));
    // The job's folder goes once the player is under way.
    QDir(job->folder).removeRecursively();
}

void CDunixDlg::OnPlayerOpened(uint64_t ticket, bool ok)
{
    if (m_openFlow.LoadDone(ticket).action != OpenFlow::Action::Finish)
        return;
    qCDebug(lcOpen) << "player opened" << ok;
    std::optional<int64_t> durationTime;
    if (ok) {
        // The player reports the recording's true length for any number of channels, so
        // the slider, the total label and the G-sensor curves all span exactly that.
        durationTime = static_cast<int64_t>(m_player->GetDurationMs());
        std::printf("durationTime [%d] \n", static_cast<int>(*durationTime));
        std::fflush(stdout);
        // A graph whose chains could not be built stays Empty and refuses to play: the copy
        // cannot be shown, as one without a length.
        if (*durationTime == 0 || m_player->GetState() == PlayerState::Empty) {
            m_player->Stop();
            m_player->StopAndClose();
            durationTime.reset();
        }
    }
    const bool dragBlocked = std::exchange(m_open.dragBlocked, false);
    if (!durationTime) {
        if (!m_open.source.IsCard())
            QFile::remove(m_open.path);
        EndDragBlock(dragBlocked);
        FailOpen(QStringLiteral("필터 오류"), QString::fromUtf8(kBadVideo), kMessageFormat);
        return;
    }
    m_playing.m_playSource = m_open.source;
    if (!m_playing.m_playSource.IsCard())
        m_playing.m_strTempFile = m_open.path;
    LoadTelemetry(*durationTime);
    EndDragBlock(dragBlocked);
    qCDebug(lcOpen) << "telemetry loaded";
    m_playing.m_nPlaybackKind = m_open.kind;
    SelectFileRow(m_open.row);
    EndOpen(true);
}

} // namespace tovra

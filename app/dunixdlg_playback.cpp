// The playback control: opening a row (a video's playable copy or a photo), the 300 ms
// playback tick, the preparation of the next row on a worker, and the user's playback
// actions.
#include "app/dunixdlg.h"
#include "app/openreader.h"
#include "app/reviewtools.h"

#include "export/snapshot.h"
#include "playback/bbmapdlg.h"
#include "playback/graphstatic.h"
#include "playback/mediaplayer.h"
#include "playback/opentrace.h"
#include "playback/videopanel.h"
#include "skin/bitmapslider.h"
#include "skin/dlgdisplay.h"
#include "skin/loadingdlg.h"
#include "skin/privatemessage.h"
#include "skin/skinbutton.h"
#include "skin/tpstatic.h"
#include "skin/zoomdlg.h"

#include "catalogue/skinlistctrl.h"
#include <QFile>
#include <QFileInfo>

#include <QDir>
#include <QScopeGuard>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tovra
{
namespace
{

const char kNoFileMessage[] = "       선택한 파일이 없습니다. \r\n   목록에서 파일을 선택해주세요.";
const char kBadVideo[] = "선택된 동영상이 잘못되었습니다.";
const char kBadImage[] = "선택된 이미지가 잘못되었습니다.";

} // namespace

void CDunixDlg::ResetRecording()
{
    m_nPhotoState = kPhotoNone;
    m_photo = QImage();
    m_displayA->SetPicture(QImage());
    m_displayA->SetContentKind(DlgDisplay::kNothing);
    m_nPlaybackKind = PlaybackKind::Event;
    ResetGsensor();
    ResetGps();
    if (m_strTempFile.size() > 13)
        QFile::remove(m_strTempFile);
    m_strTempFile.clear();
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
    QString staleCopy = m_strTempFile.size() > 13 ? m_strTempFile : QString();
    m_strTempFile.clear();
    const auto dropStale = qScopeGuard([&] {
        if (!staleCopy.isEmpty())
            QFile::remove(staleCopy);
    });
    ResetRecording();
    qCDebug(lcOpen) << "reset";
    const int n = m_lists.FileCount();
    int r = m_nFileRow + step;
    if (r >= n)
        r = 0;
    if (r < 0)
        r = step + n;
    if (n == 0)
        return FailOpen(QStringLiteral("파일 오류"), QString::fromUtf8(kNoFileMessage), 0);
    m_strFileName = m_lists.FileText(r, 3);
    m_strKindLabel = m_lists.FileText(r, 4);
    m_lists.HighlightFile(-1);
    m_fileList->viewport()->update();
    const std::string name = m_strFileName.toStdString();
    if (m_strKindLabel == QLatin1String("F"))
        return FailOpen(QStringLiteral("타입 오류1"), QString::fromUtf8(kBadVideo), kMessageFormat);
    const std::optional<PlaybackKind> kind = PlaybackKindOfName(std::string_view(name));
    // A name that could change where a file goes is refused before anything is written.
    const bool plainName = !name.empty() && name != "." && name != ".." &&
                           name.find_first_of("/\\") == std::string::npos;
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
        m_nPlaybackKind = *kind;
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
    if (!m_open.path.isEmpty())
        QFile::remove(m_open.path);
    if (m_open.dragBlocked)
        SetDragMove(true);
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
        m_nPhotoState = kPhotoFailed;
        ShowNotify(QStringLiteral("필터 오류2"), QString::fromUtf8(kBadImage), 0, kMessageFormat);
        return false;
    }
    if (!LoadPhotoAndDelete(m_folders.working, name, m_photo)) {
        m_nPhotoState = kPhotoFailed;
        ShowNotify(QStringLiteral("필터 오류1"), QString::fromUtf8(kBadImage), 0, kMessageFormat);
        return false;
    }
    m_nPhotoState = kPhotoLoaded;
    return true;
}

void CDunixDlg::BeginVideo(const std::string& name, const QString& staleCopy)
{
    if (m_nWindowMode == kWindowNormal) {
        SetDragMove(false);
        m_open.dragBlocked = true;
    }
    m_open.path = m_folders.working + m_strFileName;
    m_gsensorBuffer.fill(0);
    m_gpsBuffer.fill(0);
    auto job = std::make_shared<ReadJob>();
    job->name = name;
    job->folder = OpenReader::FolderOf(m_folders.working, m_open.generation);
    QDir().mkpath(job->folder);
    // The previous copy is moved aside at once, so that a late deletion can never hit a
    // new copy of the same name; the job deletes it (a long copy takes a while to delete).
    if (!staleCopy.isEmpty())
        QFile::rename(staleCopy, job->folder + QStringLiteral(".previous"));
    // (Taking a prepared copy replaces an old one of the same name by itself.)
    if (m_prefetch.TakePrepared(m_strFileName, m_open.path, m_gsensorBuffer.data(),
                                m_gpsBuffer.data())) {
        std::printf("openfile next\n");
        qCDebug(lcOpen) << "prepared copy taken";
        m_open.prepared = true;
    } else {
        std::printf("gps_index 1 [%d]\n", 0);
        job->kuv = m_kuv.OpenSibling();
    }
    std::fflush(stdout);
    m_open.job = job;
    m_reader->Start(m_open.generation, job);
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
        QFile::remove(m_open.path);
        if (!job->path.isEmpty())
            QFile::rename(job->path, m_open.path);
        std::copy(job->gsensor.begin(), job->gsensor.end(), m_gsensorBuffer.begin());
        std::copy(job->gps.begin(), job->gps.end(), m_gpsBuffer.begin());
    }
    QDir(job->folder).removeRecursively();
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
    m_openFlow.SetTicket(m_player->OpenAsync(m_open.path, 0, -1));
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
        QFile::remove(m_open.path);
        if (dragBlocked)
            SetDragMove(true);
        FailOpen(QStringLiteral("필터 오류"), QString::fromUtf8(kBadVideo), kMessageFormat);
        return;
    }
    m_strTempFile = m_open.path;
    LoadTelemetry(*durationTime);
    if (dragBlocked)
        SetDragMove(true);
    qCDebug(lcOpen) << "telemetry loaded";
    m_nPlaybackKind = m_open.kind;
    SelectFileRow(m_open.row);
    EndOpen(true);
}

void CDunixDlg::LoadTelemetry(int64_t durationTime)
{
    m_position->SetRange(0, static_cast<int>(durationTime), false);
    m_position->SetPos(0);
    m_position->update();
    SetTotalLabel(durationTime / 1000);
    m_player->SeekMs(0);
    m_gsensor.Load(m_gsensorBuffer.data(), durationTime);
    m_graph->SetSamples(&m_gsensor.Slots());
    std::printf("gsensor_size %d \n", m_gsensor.GsensorSize());
    m_gps.Load(m_gpsBuffer.data());
    RefreshSpeedDigits(); // the speed digits show only with GPS data
    if (const std::optional<QString> label = m_gps.StartEndText())
        SetLabel(IDC_LABEL_GPS_RANGE, *label);
}

void CDunixDlg::SelectFileRow(int row)
{
    m_lists.SelectAfterBuild(m_nSelDate, m_nSelHour);
    m_lists.HighlightFile(row);
    m_nFileRow = row;
}

void CDunixDlg::StartPlayback()
{
    EnableRecordingControls(true);
    if (m_nPlaybackKind != PlaybackKind::Photo) {
        SetPlayState(kPlayPlaying);
        if (m_player->GetVideoChannelCount() < 2) {
            control(IDC_SWITCH_VIEW)->setEnabled(false);
            control(IDC_SWITCH_MIRROR)->setEnabled(true);
            control(IDC_SWITCH_FLIP)->setEnabled(true);
            SetViewMode(kViewChannel1);
        }
        m_player->SetRate(m_fRate);
        qCDebug(lcOpen) << "playing";
    } else if (m_nPhotoState == kPhotoLoaded) {
        const ViewMode before = m_nView;
        m_nView = kViewChannel1;
        m_displayA->SetPicture(m_photo);
        m_displayA->SetContentKind(DlgDisplay::kPhoto);
        if (before == kViewChannel2)
            SetViewMode(kViewChannel1);
        EnableRecordingControls(false);
        m_position->SetRange(0, 0);
        m_position->SetPos(0);
        m_map->ShowMapPage(kMapPageNoGpsData);
    }
    if (m_nPhotoState != kPhotoFailed)
        LayoutVideo();
    if (m_review)
        m_review->OnPlaybackStarted();
}

void CDunixDlg::SetPlayState(PlayState state)
{
    if (state == kPlayPlaying) {
        m_player->Play();
        m_playbackTimer.start(300, this);
        SetButtonLook(IDC_BTN_PLAY, true);
    } else {
        m_playbackTimer.stop();
        m_player->Pause();
        SetButtonLook(IDC_BTN_PLAY, false);
    }
    Button(IDC_BTN_PLAY)->update();
    m_nPlayState = state;
}

void CDunixDlg::StopPlayback()
{
    // An open under way, or a wait for the next row's preparation, ends with what is shown.
    CancelOpen();
    m_playbackTimer.stop();
    m_player->Stop();
    qCDebug(lcOpen) << "player stopped";
    m_player->SeekMs(0);
    qCDebug(lcOpen) << "player at 0";
    m_player->StopAndClose();
    qCDebug(lcOpen) << "player closed";
    SetTotalLabel(0);
    SetElapsedLabel(0);
    m_position->SetPos(0);
    m_position->update();
    SetPlayState(kPlayPaused);
    m_nPlayState = kPlayStopped;
}

void CDunixDlg::SetElapsedLabel(int64_t s)
{
    SetLabel(IDC_LABEL_ELAPSED, QString::asprintf("%02d:%02d /", int(s / 60), int(s % 60)));
}

void CDunixDlg::SetTotalLabel(int64_t s)
{
    SetLabel(IDC_LABEL_TOTAL, QString::asprintf("%02d:%02d", int(s / 60), int(s % 60)));
}

void CDunixDlg::EnableRecordingControls(bool on)
{
    SetControlsEnabled({IDC_BTN_PLAY, IDC_BTN_STOP, IDC_BTN_PRINT, IDC_SWITCH_VIEW,
                        IDC_SWITCH_MIRROR, IDC_SWITCH_FLIP, IDC_BTN_GPS_HIDDEN, IDC_BTN_GPS_NORMAL,
                        IDC_BTN_GPS_LARGE},
                       on);
}

void CDunixDlg::ShowLoading()
{
    if (m_loading)
        m_loading->ShowAt(LoadingRect(geometry()));
}

void CDunixDlg::HideLoading()
{
    if (m_loading)
        m_loading->HideLoading();
}

void CDunixDlg::HideVideo()
{
    m_panel1->hide();
    m_panel2->hide();
    m_displayA->hide();
    m_displayB->hide();
    m_map->hide();
}

void CDunixDlg::OnPlaybackTick()
{
    const int state = m_player->GetState();
    const int64_t p = static_cast<int64_t>(m_player->GetPositionMs());
    const int64_t d = static_cast<int64_t>(m_player->GetDurationMs());
    m_playbackTimer.stop();
    if (m_prefetch.State() == kPrefetchIdle && p / 1000 > 4 && d / 1000 > 10) {
        m_prefetch.SetState(kPrefetchStarted);
        StartPrefetchWorker();
    }
    PrepareStandbyPlayer();
    if (state == Empty || state < 0)
        return;
    // With the next recording waiting on its first pictures, it takes over as this one's
    // last picture ends: the hand-over's own few milliseconds are within the pictures' way
    // to the screen, so the last picture stays about its full time.
    const bool standby = m_player->StandbyReady() && state == Running;
    const int64_t handOver = standby ? static_cast<int64_t>(m_player->GetPicturesEndMs()) : d;
    if (p >= d || p < 0 || (standby && p >= handOver)) {
        if (m_lists.FileCount() > 0 && m_nFileRow + 1 < m_lists.FileCount()) {
            OnNext();
        } else {
            StopPlayback();
            HideVideo();
            ResetGsensor();
            ResetGps();
        }
        return;
    }
    m_position->SetPos(static_cast<int>(p));
    SetElapsedLabel(p / 1000);
    m_position->update();
    UpdateGps();
    UpdateGsensor();
    if (standby && handOver - p < 300)
        m_playbackTimer.start(static_cast<int>(handOver - p), Qt::PreciseTimer, this);
    else
        m_playbackTimer.start(300, this);
}

void CDunixDlg::PrepareStandbyPlayer()
{
    // The prepared copy of the next row is opened aside while this recording plays, so
    // that the end of this one hands over to it without a pause.
    if (m_prefetch.State() != kPrefetchDone) {
        m_player->DropStandby();
        return;
    }
    if (m_player->HasStandby() || m_nFileRow + 1 >= m_lists.FileCount())
        return;
    const QString prepared = m_prefetch.PreparedPath(m_lists.FileText(m_nFileRow + 1, 3));
    if (!prepared.isEmpty())
        m_player->PrepareStandby(prepared, 0, -1);
}

void CDunixDlg::StartPrefetchWorker()
{
    if (m_prefetch.HasWorker())
        return;
    // The next row is read here, on the UI thread; the worker only calls the library.
    Prefetch::NextRow next;
    next.rowCount = m_lists.FileCount();
    next.row = m_nFileRow + 1;
    next.name = m_lists.FileText(next.row, 3);
    next.label = m_lists.FileText(next.row, 4);
    m_prefetch.Start(m_kuv, m_folders.working, next);
}

void CDunixDlg::CancelPrefetch()
{
    m_prefetch.Cancel();
    m_player->DropStandby();
    SweepStaleCopies(m_folders.working);
}

void CDunixDlg::OnWaitPrefetchTick()
{
    m_waitPrefetchTimer.stop();
    const int state = m_prefetch.State();
    if (state == kPrefetchStarted || state == kPrefetchCopying) {
        m_waitPrefetchTimer.start(300, this);
        return;
    }
    if (state == kPrefetchDone || state == kPrefetchNothing) {
        ShowLoading();
        OpenRecording(+1, [this](bool ok) { AfterStepOpen(ok); });
        return;
    }
    HideLoading();
}

void CDunixDlg::AfterStepOpen(bool ok)
{
    if (ok)
        StartPlayback();
    else
        HideVideo();
    HideLoading();
}

void CDunixDlg::OnFileDoubleClicked(int row, std::function<void()> whenStarted)
{
    if (row < 0)
        return;
    m_nFileRow = row;
    qCDebug(lcOpen) << "double-click";
    StopPlayback();
    qCDebug(lcOpen) << "stopped";
    ShowLoading();
    qCDebug(lcOpen) << "loading shown";
    CancelPrefetch();
    qCDebug(lcOpen) << "preparation cancelled";
    OpenRecording(0, [this, whenStarted = std::move(whenStarted)](bool ok) {
        if (ok)
            StartPlayback();
        qCDebug(lcOpen) << "started";
        HideLoading();
        m_fileList->viewport()->update();
        qCDebug(lcOpen) << "loading hidden";
        if (ok && whenStarted)
            whenStarted();
    });
}

void CDunixDlg::OnPlayPause()
{
    if (m_nPlayState == kPlayPlaying) {
        SetPlayState(kPlayPaused);
    } else if (m_nPlayState == kPlayPaused) {
        SetPlayState(kPlayPlaying);
    } else {
        ShowLoading();
        OpenRecording(0, [this](bool ok) {
            if (ok) {
                StartPlayback();
                Button(IDC_BTN_ZOOM)->SetCheck(false);
                control(IDC_BTN_ZOOM)->setEnabled(true);
            }
            HideLoading();
        });
    }
}

void CDunixDlg::OnStop()
{
    if (m_nPlayState == kPlayStopped && !m_openFlow.Busy())
        return;
    StopPlayback();
    m_player->DropStandby();
    if (m_zoom)
        m_zoom->hide();
    Button(IDC_BTN_ZOOM)->SetCheck(false);
    control(IDC_BTN_ZOOM)->setEnabled(true);
    HideVideo();
    ResetGps();
    ResetGsensor();
}

void CDunixDlg::OnPrevious()
{
    StopPlayback();
    ShowLoading();
    CancelPrefetch();
    OpenRecording(-1, [this](bool ok) { AfterStepOpen(ok); });
}

void CDunixDlg::OnNext()
{
    qCDebug(lcOpen) << "next";
    StopPlayback();
    if (m_prefetch.State() == kPrefetchNothing)
        m_prefetch.Forget();
    const int state = m_prefetch.State();
    if (state != kPrefetchStarted && state != kPrefetchCopying) {
        ShowLoading();
        OpenRecording(+1, [this](bool ok) { AfterStepOpen(ok); });
    } else {
        ShowLoading();
        m_waitPrefetchTimer.start(300, this);
    }
}

} // namespace tovra

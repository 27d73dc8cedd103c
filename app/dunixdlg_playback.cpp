// The playback control: what follows an open (telemetry, playback start), the 300 ms
// playback tick, the preparation of the next row on a worker, and the user's playback
// actions.
#include "app/blurtool.h"
#include "app/dunixdlg.h"
#include "app/playbackwords.h"
#include "app/reviewtools.h"
#include "base/diagnostic.h"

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
#include <QLabel>
#include <QLoggingCategory>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tovra
{

// Off by default; QT_LOGGING_RULES="tovra.window=true" turns it on.
namespace
{
Q_LOGGING_CATEGORY(lcWindow, "tovra.window", QtCriticalMsg)
}
void CDunixDlg::LoadTelemetry(int64_t durationTime)
{
    m_position->SetRange(0, static_cast<int>(durationTime), false);
    m_position->SetPos(0);
    m_position->update();
    SetTotalLabel(durationTime / 1000);
    m_player->SeekMs(0);
    m_gsensor.Load(m_playing.m_gsensorBuffer.data(), durationTime);
    m_gsensorGraph->SetSamples(&m_gsensor.Slots());
    base::Diagnostic("gsensor_size %d \n", m_gsensor.GsensorSize());
    m_playing.m_utcOffsetMinutes = CameraUtcOffsetOfOpened();
    m_gps.SetCameraUtcOffset(m_playing.m_utcOffsetMinutes);
    m_gps.Load(m_playing.m_gpsBuffer.data());
    RefreshSpeedDigits(); // the speed digits show only with GPS data
    if (const std::optional<QString> label = m_gps.StartEndText())
        SetLabel(IDC_LABEL_GPS_RANGE, *label);
}

// OnNext, the tick and the preparation all count from m_nFileRow, so it must be the row that is
// highlighted.
void CDunixDlg::SelectFileRow(int row)
{
    m_lists.SelectAfterBuild(m_selection.m_nSelDate, m_selection.m_nSelHour);
    m_lists.HighlightFile(row);
    m_selection.m_nFileRow = row;
}

void CDunixDlg::StartPlayback()
{
    EnableRecordingControls(true);
    if (m_playing.m_nPlaybackKind != PlaybackKind::Photo) {
        SetPlayState(kPlayPlaying);
        if (m_player->GetVideoChannelCount() < 2) {
            control(IDC_SWITCH_VIEW)->setEnabled(false);
            control(IDC_SWITCH_MIRROR)->setEnabled(true);
            control(IDC_SWITCH_FLIP)->setEnabled(true);
            SetViewMode(kViewChannel1);
        }
        m_player->SetRate(m_playing.m_fRate);
        qCDebug(lcOpen) << "playing";
    } else if (m_playing.m_nPhotoState == kPhotoLoaded) {
        const ViewMode before = m_nView;
        m_nView = kViewChannel1;
        m_displayA->SetPicture(m_playing.m_photo);
        m_displayA->SetContentKind(DlgDisplay::kPhoto);
        if (before == kViewChannel2)
            SetViewMode(kViewChannel1);
        EnableRecordingControls(false);
        m_position->SetRange(0, 0);
        m_position->SetPos(0);
        m_map->ShowMapPage(kMapPageNoGpsData);
    }
    if (m_playing.m_nPhotoState != kPhotoFailed)
        LayoutVideo();
    if (m_review)
        m_review->OnPlaybackStarted();
    if (m_blur)
        m_blur->OnRecordingOpened();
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
        // The last tick may have shown a moment up to 300 ms before the picture at rest,
        // the second before it: the labels and the telemetry take the paused picture's.
        if (m_playing.m_nPlayState == kPlayPlaying && m_player->HasGraph())
            ShowPosition(static_cast<int64_t>(m_player->GetPositionMs()));
    }
    Button(IDC_BTN_PLAY)->update();
    m_playing.m_nPlayState = state;
}

void CDunixDlg::StopForNextRecording()
{
    StopPlayback();
    // The pictures of the recording just stopped stay until the next one's are there.
    m_player->HoldPictures();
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
    m_player->DropHeldPictures();
    qCDebug(lcOpen) << "player closed";
    SetTotalLabel(0);
    SetElapsedLabel(0);
    m_position->SetPos(0);
    m_position->update();
    SetPlayState(kPlayPaused);
    m_playing.m_nPlayState = kPlayStopped;
}

// Minutes do not roll over into hours: 3725 seconds show as "62:05 /".
void CDunixDlg::SetElapsedLabel(int64_t s)
{
    SetLabel(IDC_LABEL_ELAPSED, QString::asprintf("%02d:%02d /", int(s / 60), int(s % 60)));
}

void CDunixDlg::ShowPosition(int64_t ms)
{
    m_position->SetPos(static_cast<int>(ms));
    SetElapsedLabel(ms / 1000);
    m_position->update();
    // The position handed in, not the player's: just after a seek the player may still
    // answer the moment it left.
    UpdateGps(ms);
    UpdateGsensor(ms);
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
    if (p >= d || p < 0 || (standby && p >= handOver) || m_player->EndedByFault()) {
        // A part that cannot be played ends the recording early: say so, and go on.
        if (m_player->EndedByFault())
            ShowPassingNotice(StreamFaultNotice(m_playing.m_strFileName));
        if (m_lists.FileCount() > 0 && m_selection.m_nFileRow + 1 < m_lists.FileCount()) {
            OnNext();
        } else {
            StopPlayback();
            HideVideo();
            ResetGsensor();
            ResetGps();
        }
        return;
    }
    ShowPosition(p);
    if (standby && handOver - p < 300)
        m_playbackTimer.start(static_cast<int>(handOver - p), Qt::PreciseTimer, this);
    else
        m_playbackTimer.start(300, this);
}

void CDunixDlg::ShowPassingNotice(const QString& text)
{
    if (!m_passingNotice) {
        m_passingNotice = new QLabel(this);
        m_passingNotice->setAlignment(Qt::AlignCenter);
        m_passingNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_passingNotice->setStyleSheet(QStringLiteral(
            "QLabel { color: white; background: rgba(0, 0, 0, 190); padding: 6px 12px; "
            "font-size: 13px; font-weight: bold; }"));
    }
    qCInfo(lcWindow, "passing notice %s ", qPrintable(text));
    m_passingNotice->setText(text);
    m_passingNotice->adjustSize();
    // Near the top of the picture, where it hides the least.
    const QRect picture = m_panel1->isVisible() ? m_panel1->geometry() : rect();
    m_passingNotice->move(picture.center().x() - m_passingNotice->width() / 2, picture.top() + 8);
    m_passingNotice->raise();
    m_passingNotice->show();
    m_passingNoticeTimer.start(6000, this);
}

QString CDunixDlg::passingNotice() const
{
    return m_passingNotice && m_passingNotice->isVisible() ? m_passingNotice->text() : QString();
}

// Called on each tick, so it must be cheap to repeat: it returns when a standby exists or the row
// is the last one, and drops a standby whose preparation is no longer done.
void CDunixDlg::PrepareStandbyPlayer()
{
    // The prepared next row is opened aside while this recording plays, so
    // that the end of this one hands over to it without a pause.
    if (m_prefetch.State() != kPrefetchDone) {
        m_player->DropStandby();
        return;
    }
    if (m_player->HasStandby() || m_selection.m_nFileRow + 1 >= m_lists.FileCount())
        return;
    const MediaSource prepared =
        m_prefetch.PreparedSource(m_lists.FileText(m_selection.m_nFileRow + 1, 3));
    if (!prepared.IsEmpty())
        m_player->PrepareStandby(prepared, 0, -1);
}

void CDunixDlg::StartPrefetchWorker()
{
    if (m_prefetch.HasWorker())
        return;
    // The next row is read here, on the UI thread; the worker only calls the library.
    Prefetch::NextRow next;
    next.rowCount = m_lists.FileCount();
    next.row = m_selection.m_nFileRow + 1;
    next.name = m_lists.FileText(next.row, 3);
    next.label = m_lists.FileText(next.row, 4);
    m_prefetch.Start(m_kuv, m_folders.working, next);
}

// The sweep deletes the .avi copies in the working folder, so the worker is cancelled and the
// standby player dropped before it. OnNext does not call this, because it wants the prepared copy.
void CDunixDlg::CancelPrefetch()
{
    m_prefetch.Cancel();
    m_player->DropStandby();
    SweepStaleCopies(m_folders.working);
}

void CDunixDlg::OnWaitPrefetchTick()
{
    // Makes the timer a single shot, started again only while the preparation is still under way.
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
    // Any other state, such as idle, means there is no preparation left to wait for: the wait ends
    // without opening a row.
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
    m_selection.m_nFileRow = row;
    qCDebug(lcOpen) << "double-click";
    StopForNextRecording();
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
    if (m_playing.m_nPlayState == kPlayPlaying) {
        SetPlayState(kPlayPaused);
    } else if (m_playing.m_nPlayState == kPlayPaused) {
        SetPlayState(kPlayPlaying);
    } else if (!m_openFlow.Busy()) {
        // (During an open Play has nothing to add: the recording plays once it is open.)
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
    // A stop while an open is under way must still go through, although the state is already
    // stopped: StopPlayback cancels that open.
    if (m_playing.m_nPlayState == kPlayStopped && !m_openFlow.Busy())
        return;
    StopPlayback();
    // StopPlayback does not drop the standby itself, because OnNext passes through it on the way
    // to the prepared row.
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
    StopForNextRecording();
    ShowLoading();
    CancelPrefetch();
    OpenRecording(-1, [this](bool ok) { AfterStepOpen(ok); });
}

void CDunixDlg::OnNext()
{
    qCDebug(lcOpen) << "next";
    StopForNextRecording();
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

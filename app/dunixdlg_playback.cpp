// The playback control: opening a row (a video's playable copy or a photo), the 300 ms
// playback tick, the preparation of the next row on a worker, and the user's playback
// actions.
#include "app/dunixdlg.h"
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

#include <QCoreApplication>
#include <QScopeGuard>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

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

// While a recording's copy is made and the player starts, the window keeps painting (the
// loading indicator turns, pictures arrive) and its timers run, but the user's input waits
// in the queue, a close request is refused, and the private messages that start another
// command (keys, card removal) are held back and delivered once the open is over.
class OpenInProgress : public QObject
{
public:
    explicit OpenInProgress(QObject* window) : m_window(window)
    {
        m_window->installEventFilter(this);
    }
    ~OpenInProgress() override
    {
        m_window->removeEventFilter(this);
        for (const Held& held : m_held)
            PostPrivateMessage(m_window, held.message, held.wParam, held.lParam, held.text);
    }
    OpenInProgress(const OpenInProgress&) = delete;
    OpenInProgress& operator=(const OpenInProgress&) = delete;

    // UI thread: handles what is pending now, user input excepted.
    static void Pump() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

    // Runs work on a worker thread and keeps the window alive until it is done.
    static void RunAside(const std::function<void()>& work)
    {
        auto done = std::async(std::launch::async, work);
        Await(done);
    }
    // Keeps the window alive until work started aside is done.
    static void Await(std::future<void>& done)
    {
        while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            Pump();
        done.get();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() != PrivateMessage::Type())
            return false;
        auto* message = static_cast<PrivateMessage*>(event);
        const unsigned id = message->message();
        if (id != WM_KEY_ESC && id != WM_DRIVE_NOTIFY && (id < WM_KEY_SPACE || id > WM_KEY_PGDN))
            return false;
        m_held.push_back({id, message->wParam(), message->lParam(), message->text()});
        return true;
    }

private:
    struct Held {
        unsigned message;
        quintptr wParam;
        qintptr lParam;
        QString text;
    };
    QObject* m_window;
    std::vector<Held> m_held;
};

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

bool CDunixDlg::OpenRecording(int step)
{
    // The previous copy is deleted on the worker that makes the next one, or at the end of
    // this call when no copy is made.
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
    if (n == 0) {
        ShowNotify(QStringLiteral("파일 오류"), QString::fromUtf8(kNoFileMessage), 0, 0);
        return false;
    }
    m_strFileName = m_lists.FileText(r, 3);
    m_strKindLabel = m_lists.FileText(r, 4);
    m_lists.HighlightFile(-1);
    m_fileList->viewport()->update();
    const std::string name = m_strFileName.toStdString();
    if (m_strKindLabel == QLatin1String("F")) {
        ShowNotify(QStringLiteral("타입 오류1"), QString::fromUtf8(kBadVideo), 0, kMessageFormat);
        return false;
    }
    const std::optional<PlaybackKind> kind = PlaybackKindOfName(std::string_view(name));
    // A name that could change where a file goes is refused before anything is written.
    const bool plainName = !name.empty() && name != "." && name != ".." &&
                           name.find_first_of("/\\") == std::string::npos;
    if (!kind || !plainName) {
        ShowNotify(QStringLiteral("타입 오류2"), QString::fromUtf8(kBadVideo), 0, kMessageFormat);
        return false;
    }
    const bool ready = *kind == PlaybackKind::Photo ? OpenPhoto(name)
                                                    : OpenVideo(name, std::exchange(staleCopy, {}));
    if (!ready)
        return false;
    m_nPlaybackKind = *kind;
    SelectFileRow(r);
    return true;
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

bool CDunixDlg::OpenVideo(const std::string& name, const QString& staleCopy)
{
    const bool normalWindow = m_nWindowMode == kWindowNormal;
    if (normalWindow)
        SetDragMove(false);
    const QString strPath = m_folders.working + m_strFileName;
    // The previous copy is deleted beside the making and opening of this one (deleting a
    // long recording takes a while); one of the same name goes before this one is made.
    std::future<void> dropping;
    if (!staleCopy.isEmpty() && staleCopy != strPath)
        dropping = std::async(std::launch::async, [staleCopy] { QFile::remove(staleCopy); });
    std::optional<int64_t> durationTime;
    {
        OpenInProgress opening(this);
        MakePlayableCopy(name, strPath, staleCopy == strPath ? staleCopy : QString());
        durationTime = OpenInPlayer(strPath);
        if (dropping.valid())
            OpenInProgress::Await(dropping);
    }
    if (!durationTime) {
        QFile::remove(strPath);
        if (normalWindow)
            SetDragMove(true);
        ShowNotify(QStringLiteral("필터 오류"), QString::fromUtf8(kBadVideo), 0, kMessageFormat);
        return false;
    }
    m_strTempFile = strPath;
    LoadTelemetry(*durationTime);
    if (normalWindow)
        SetDragMove(true);
    qCDebug(lcOpen) << "telemetry loaded";
    return true;
}

void CDunixDlg::MakePlayableCopy(const std::string& name, const QString& path,
                                 const QString& staleCopy)
{
    m_gsensorBuffer.fill(0);
    m_gpsBuffer.fill(0);
    // (Taking a prepared copy replaces an old one of the same name by itself.)
    if (m_prefetch.TakePrepared(m_strFileName, path, m_gsensorBuffer.data(), m_gpsBuffer.data())) {
        std::printf("openfile next\n");
        qCDebug(lcOpen) << "prepared copy taken";
    } else {
        m_kuv.Set_Pcfolder(m_folders.working.toUtf8().constData());
        std::printf("gps_index 1 [%d]\n", 0);
        std::fflush(stdout);
        // The copy takes a while for a long recording; the window goes on meanwhile.
        OpenInProgress::RunAside([&] {
            if (!staleCopy.isEmpty())
                QFile::remove(staleCopy);
            m_kuv.Make_Play_File(name.c_str(), m_gsensorBuffer.data(), m_gpsBuffer.data());
        });
    }
    std::printf("gps_index 2 [%d]\n", 0);
    qCDebug(lcOpen) << "copy there";
    m_prefetch.Forget();
    qCDebug(lcOpen) << "preparation forgotten";
    std::printf("strPath %s, \n", qPrintable(path));
    std::fflush(stdout);
}

std::optional<int64_t> CDunixDlg::OpenInPlayer(const QString& path)
{
    m_player->SetParserOption(1);
    // The player's start waits for the file's streams and first pictures; the window
    // keeps painting meanwhile.
    m_player->SetWaitPump(&OpenInProgress::Pump);
    // The recording closed next (on Stop, or when another one opens) is taken down aside.
    m_player->SetWorkAside(true);
    qCDebug(lcOpen) << "player open";
    if (!m_player->Open(path, 0, -1))
        return std::nullopt;
    qCDebug(lcOpen) << "player opened";
    // The player reports the recording's true length for any number of channels, so the
    // slider, the total label and the G-sensor curves all span exactly that.
    const int64_t durationTime = static_cast<int64_t>(m_player->GetDurationMs());
    std::printf("durationTime [%d] \n", static_cast<int>(durationTime));
    std::fflush(stdout);
    // A graph whose chains could not be built stays Empty and refuses to play: the copy
    // cannot be shown, as one without a length.
    if (durationTime == 0 || m_player->GetState() == PlayerState::Empty) {
        m_player->Stop();
        m_player->StopAndClose();
        return std::nullopt;
    }
    return durationTime;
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
        if (OpenRecording(+1))
            StartPlayback();
        else
            HideVideo();
    }
    HideLoading();
}

void CDunixDlg::OnFileDoubleClicked(int row)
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
    if (OpenRecording(0))
        StartPlayback();
    qCDebug(lcOpen) << "started";
    HideLoading();
    m_fileList->viewport()->update();
    qCDebug(lcOpen) << "loading hidden";
}

void CDunixDlg::OnPlayPause()
{
    if (m_nPlayState == kPlayPlaying) {
        SetPlayState(kPlayPaused);
    } else if (m_nPlayState == kPlayPaused) {
        SetPlayState(kPlayPlaying);
    } else {
        ShowLoading();
        if (OpenRecording(0)) {
            StartPlayback();
            Button(IDC_BTN_ZOOM)->SetCheck(false);
            control(IDC_BTN_ZOOM)->setEnabled(true);
        }
        HideLoading();
    }
}

void CDunixDlg::OnStop()
{
    if (m_nPlayState == kPlayStopped)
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
    if (OpenRecording(-1))
        StartPlayback();
    else
        HideVideo();
    HideLoading();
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
        if (OpenRecording(+1))
            StartPlayback();
        else
            HideVideo();
        HideLoading();
    } else {
        ShowLoading();
        m_waitPrefetchTimer.start(300, this);
    }
}

} // namespace tovra

// The viewer's one main window: a frameless 1090 x 720 window titled "TOVRA". It owns
// everything that lives longer than one command and receives the private messages. Its
// work is split over files by concern:
//   dunixdlg.cpp           creation, start-up, events, timers
//   dunixdlg_catalogue.cpp card choice, lists, kind filter, card removal
//   dunixdlg_open.cpp      opening a row: its steps, their completions, what cancels it
//   dunixdlg_playback.cpp  playback commands, the playback tick, the next-row preparation
//   dunixdlg_review.cpp    the review tools' host: what they see of the window
//   dunixdlg_telemetry.cpp GPS, G-sensor, volume and orientation on screen
//   dunixdlg_layout.cpp    control placement, window and GPS-panel modes, background
//   dunixdlg_commands.cpp  buttons, keys, exit, version window, sliders
#pragma once

#include "app/controltable.h"
#include "app/folders.h"
#include "app/openflow.h"
#include "app/prefetch.h"
#include "app/reviewhost.h"
#include "app/windowstate.h"
#include "app/windowvalues.h"
#include "base/disks.h"
#include "catalogue/kuvbinding.h"
#include "catalogue/recordingcatalogue.h"
#include "catalogue/recordinglists.h"
#include "catalogue/recordingname.h"
#include "export/report.h"
#include "export/savecommand.h"
#include "playback/gpstrack.h"
#include "playback/gsensortrack.h"
#include "playback/orientation.h"
#include "playback/regional.h"
#include "privacy/boxstore.h"
#include "skin/notify.h"

#include <QBasicTimer>
#include <QImage>
#include <QMap>
#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

class QLabel;

namespace tovra
{

class BBMapDlg;
class BlurTool;
class CBitmapSlider;
class CGraphStatic;
class CLoadingDlg;
class CSkinButton;
class CSkinListCtrl;
class CTPStatic;
class CZoomDlg;
class DlgDisplay;
class DriveWatch;
class ListNotice;
class MediaPlayer;
class OpenReader;
struct ReadJob;
class PrivateMessage;
class ReviewTools;
class SystemVolume;
class VideoPanel;

enum TimerId : int {
    TIMER_PLAYBACK = 6302,
    TIMER_LOCALTIME = 6303,
    TIMER_WAIT_PREFETCH = 6405,
};

class CDunixDlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = kNormalWindowSize.width();
    static constexpr int kHeight = kNormalWindowSize.height();

    explicit CDunixDlg(Folders folders, QWidget* parent = nullptr);
    ~CDunixDlg() override;

    // Builds the window's state in its start-up order; call once before showing.
    void OnInitDialog();
    // Brings the window to the front: another start of the viewer asked for it.
    void RaiseAndActivate();

    // Who answers the window's messages; the skinned message box by default.
    void setNotify(NotifyFunction notify) { m_notify = std::move(notify); }
    int ShowNotify(const QString& title, const QString& message, int withCancel, int format);

    // Card and lists.
    // offered: a drive root to select in the dialog (a card just plugged in), else none.
    void ChooseDrive(const QString& offered = QString());
    // Lists a card folder the user named (the --card option, or a folder handed over by a
    // file manager), or the one recording of a .kuv file: no removable-drive or free-space
    // test. A folder that cannot be listed is said so in the message box; the folder is watched
    // for its removal.
    void OpenCardFolder(const QString& folder);
    // Asks for a card folder (a card copied to disk, a reader the system does not mark
    // removable) and lists it as OpenCardFolder does: Ctrl+O, or a right-click on the card
    // button.
    void ChooseCardFolder();
    // How ChooseCardFolder asks (the start folder given); tests answer instead.
    using ChooseFolderHook = std::function<QString(QWidget* owner, const QString& start)>;
    void setChooseCardFolder(ChooseFolderHook choose) { m_chooseCardFolder = std::move(choose); }
    // What the band in the file list's place says now (unreadable recordings, a removed
    // card, the way in without a removable drive); empty when it is hidden.
    QString listNotice() const;

    // Playback control.
    // What follows an open, with whether a recording is now shown; dropped when the open is
    // given up.
    using OpenThen = std::function<void(bool shown)>;
    // Opens the row step away from the current one: a photo at once, a video's reading and
    // loading steps on workers, then follows then. False when it ended at once without a
    // recording (its message was shown).
    bool OpenRecording(int step, OpenThen then = {});
    // An open is under way (its reading or its loading step).
    bool opening() const { return m_openFlow.Busy(); }
    const OpenFlow& openFlow() const { return m_openFlow; }
    OpenReader& reader() { return *m_reader; }
    void StartPlayback();
    // Stops what plays for another recording that opens next: its pictures stay meanwhile.
    void StopForNextRecording();
    void StopPlayback();
    void SetPlayState(PlayState state);
    void HideVideo();
    void ShowLoading();
    void HideLoading();
    // whenStarted follows once the row plays (a route click seeks to its moment then).
    void OnFileDoubleClicked(int row, std::function<void()> whenStarted = {});
    void OnPlayPause();
    void OnStop();
    void OnPrevious();
    void OnNext();

    // Layout and modes.
    void LayoutNormal();
    void LayoutLists(int extraHeight);
    void LayoutVideo();
    void SetViewMode(ViewMode view);
    void ApplyWindowMode(WindowMode mode);
    void SetGpsPanelMode(GpsPanelMode mode);
    void ShowMainControls();
    void HideAllControls();
    void EnablePlaybackControls(bool on);
    void EnableFileButtons(bool on);

    // Telemetry and settings.
    void ResetGps();
    void UpdateGps(int64_t ms);
    void ResetGsensor();
    void UpdateGsensor(int64_t ms);
    // The camera's offset for the recording just opened: its own fixes, else the last ones
    // of its card (a parked recording is on the same clock), else the user's or desktop's.
    int CameraUtcOffsetOfOpened();
    void ToggleMirror();
    void ToggleFlip();
    void ApplyOrientation();
    void ResetOrientation();

    // Commands.
    void SaveCommand();
    void PrintCommand();
    void ConfirmExit();
    // The end of an accepted Exit without its question (a signal to end the process);
    // nothing once the viewer is ending.
    void EndWithoutQuestion();
    void ShowVersionInfo();
    void ToggleView();
    void ShowZoom();

    // For tests and the window's owner.
    const Folders& folders() const { return m_folders; }
    // The blur: whether the user turned it on for what leaves the viewer (stills, reports;
    // the clip window has its own tick), and the folder of the recordings' boxes.
    bool blurOn() const { return m_blurOn; }
    const privacy::BoxStore& boxStore() const { return m_boxStore; }
    // The blur tool that draws, tracks and shows the open recording's boxes.
    BlurTool& blurTool() { return *m_blur; }
    KuvBinding& kuv() { return m_kuv; }
    MediaPlayer& player() { return *m_player; }
    RecordingLists& lists() { return m_lists; }
    const RecordingCatalogue& catalogue() const { return m_catalogue; }
    KindMask kindMask() const { return m_kindMask; }
    int selectedDateRow() const { return m_selection.m_nSelDate; }
    int selectedHourRow() const { return m_selection.m_nSelHour; }
    int fileRow() const { return m_selection.m_nFileRow; }
    int playState() const { return m_playing.m_nPlayState; }
    int playbackKind() const { return static_cast<int>(m_playing.m_nPlaybackKind); }
    int photoState() const { return m_playing.m_nPhotoState; }
    int view() const { return m_nView; }
    int windowMode() const { return m_nWindowMode; }
    // A left-button press on the window's background moves the window.
    bool dragMove() const { return m_bDragMove; }
    // Whether a left-button press at pos (window coordinates) moves the window.
    bool PressMovesWindow(QPoint pos) const;
    GpsPanelMode gpsPanelMode() const { return m_nGpsPanelMode; }
    int prefetchState() const { return m_prefetch.State(); }
    Prefetch& prefetch() { return m_prefetch; }
    int speed() const { return m_nSpeed; }
    const GpsTrack& gpsTrack() const { return m_gps; }
    const GsensorTrack& gsensorTrack() const { return m_gsensor; }
    const GpsFix& reportFix() const { return m_reportFix; }
    // The camera clock's offset east of UTC that the open recording's moments are on.
    int cameraUtcOffset() const { return m_playing.m_utcOffsetMinutes; }
    const OrientationSettings& orientation() const { return m_orientation; }
    // The footage review tools (their own keys, list menus and layers).
    ReviewTools& review() { return *m_review; }
    const QString& drivePath() const { return m_selection.m_strDrivePath; }
    const QString& fileName() const { return m_playing.m_strFileName; }
    // The passing notice over the picture, empty when none is shown.
    QString passingNotice() const;
    const QString& tempFile() const { return m_playing.m_strTempFile; }
    const MediaSource& playSource() const { return m_playing.m_playSource; }
    int diskNumber() const { return m_selection.m_nDiskNumber; }
    bool waitingForPreparation() const { return m_waitPrefetchTimer.isActive(); }
    const QImage& photo() const { return m_playing.m_photo; }
    BBMapDlg* mapPanel() const { return m_map; }
    // The map file named on the command line, before OnInitDialog; see Options::tileFile.
    void setTileFileOption(std::optional<QString> file) { m_tileFileOption = std::move(file); }
    // The camera clock's offset named on the command line, before OnInitDialog; see
    // Options::cameraUtcOffset.
    void setCameraUtcOffsetOption(std::optional<int> minutes) { m_cameraOffsetOption = minutes; }
    const RegionalSettings& regional() const { return m_regional; }
    QWidget* control(int id) const;
    void setSystemTables(const base::SystemTables& tables);
    void setFreeSpaceProbe(std::function<uint64_t(const QString&)> probe)
    {
        m_freeSpace = std::move(probe);
    }
    // The screen size the window modes use (the primary screen's by default).
    void setScreenSize(QSize size) { m_screenSize = size; }
    QSize screenSize() const;
    // The screen's area in desktop coordinates, the part free of panels when available.
    QRect ScreenRect(bool available) const;
    CZoomDlg* zoomWindow() const { return m_zoom; }
    // How Save and Print ask for a folder, tell the user and print (tests answer instead).
    void setSaveHooks(SaveCommandHooks hooks) { m_saveHooks = std::move(hooks); }
    void setReportHooks(ReportHooks hooks) { m_reportHooks = std::move(hooks); }
    const ReportFiles& lastReport() const { return m_lastReport; }
    // What an accepted exit does last to end the process: by default it closes the window
    // and leaves the application's event loop, so everything the process holds is released
    // on the way out.
    void setProcessExit(std::function<void()> exit) { m_processExit = std::move(exit); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The review tools' view of the window (dunixdlg_review.cpp).
    class ReviewAccess;

    // Creation.
    void CreateLists();
    void CreateControls();
    void CreateDisplays();
    void CreateMapPanel();
    // The review tools, with the host they see the window through.
    void CreateReviewTools();
    void LoadSkin();
    // Gives a skinned button the pictures of its control-table entry: its first set, or
    // with `alternate` its second (the Play button while playing, the maximise button in the
    // maximised window).
    void SetButtonLook(int id, bool alternate);
    // Moves the zoom window's frame wholly onto the screen; false while the window has no
    // frame yet (the window manager has not framed it).
    bool FitZoomFrame();
    void LoadLibrary();
    void InitVolume();
    void SetControlsEnabled(std::initializer_list<int> ids, bool on);
    void SetLabel(int id, const QString& text);
    CSkinButton* Button(int id) const;

    // Messages.
    void OnPrivateMessage(PrivateMessage& message);
    void OnCommand(int id);
    void OnKeyMessage(unsigned message);
    void OnSliderMoving(int id);

    // Catalogue and lists.
    void ReloadCatalogue(bool namedByUser);
    void RebuildLists();
    void OnKindTicked(int control);
    void OnDateClicked(int row);
    void OnHourClicked(int row);
    void OnDriveNotify(long event, const QString& path);
    void OnDriveAdded(const QString& path);
    void OnDriveRemoved();
    // Says in the lists' place how many recordings of the card just read could not be read.
    void TellUnreadable();
    void EndEverythingShown();

    // Playback.
    void ResetRecording();
    // The steps of OpenRecording for a photo (true when it is ready) and for a video: its
    // reading step (the finished preparation taken, else the copy made on a worker after
    // staleCopy, the previous copy or empty, is deleted), then its loading step in the
    // player, each answered by an event of the open's generation.
    bool OpenPhoto(const std::string& name);
    void BeginVideo(const std::string& name, const QString& staleCopy);
    void OnReadDone(uint64_t generation, std::shared_ptr<ReadJob> job);
    void OnPlayerOpened(uint64_t ticket, bool ok);
    // The open ends: shows its message (tell) when failed, follows its OpenThen unless a
    // command meanwhile took over, and lets held commands run.
    void EndOpen(bool cued, const std::function<void()>& tell = {});
    bool FailOpen(const QString& title, const QString& text, int format);
    // The open under way is given up (its late answers are dropped), with the wait for
    // the next row's preparation; the loading indicator goes.
    void CancelOpen();
    void AbandonOpen();
    // A command that waits its turn: at once with no open under way, else after it.
    void RunWhenNoOpen(std::function<void()> work);
    void RunHeldSoon();
    void AfterStepOpen(bool shown);
    // The slider, the total label and the G-sensor and GPS tracks for the opened copy.
    void LoadTelemetry(int64_t durationTime);
    void CancelPrefetch();
    void PrepareStandbyPlayer();
    void StartPrefetchWorker();
    void OnPlaybackTick();
    void OnWaitPrefetchTick();
    void OnClockTick();
    void SetElapsedLabel(int64_t seconds);
    // The slider, the elapsed label, GPS and G-sensor at position ms of the open recording.
    void ShowPosition(int64_t ms);
    void SetTotalLabel(int64_t seconds);
    void EnableRecordingControls(bool on);
    void SelectFileRow(int row);
    // Repaints the speed digit places for the current speed and GPS data.
    void RefreshSpeedDigits();
    void SetDragMove(bool on) { m_bDragMove = on; }
    // The end of an open that suspended dragging (blocked): dragging comes back in the
    // normal window only.
    void EndDragBlock(bool blocked);

    // Exit: the question, and the work of an accepted exit.
    bool AskExit();
    void EndViewer();

    // Layout.
    void OnWindowModeButton(int id);
    void PlaceControls(bool maximised);
    void SetSpeed(int speed);

    Folders m_folders;
    privacy::BoxStore m_boxStore;
    bool m_blurOn = false;
    // The lists show a card the library has read (not one it refused or one pulled out).
    bool m_cardRead = false;
    QString m_strExeFolder;
    KuvBinding m_kuv;
    NotifyFunction m_notify;
    base::SystemTables m_tables;
    std::function<uint64_t(const QString&)> m_freeSpace = FreeBytesOf;
    std::function<void()> m_processExit;
    SaveCommandHooks m_saveHooks;
    ReportHooks m_reportHooks;
    ReportFiles m_lastReport;
    QSize m_screenSize;

    // Lists and catalogue.
    RecordingCatalogue m_catalogue;
    RecordingLists m_lists;
    CSkinListCtrl* m_dateList = nullptr;
    CSkinListCtrl* m_hourList = nullptr;
    CSkinListCtrl* m_fileList = nullptr;
    ListNotice* m_listNotice = nullptr;
    ChooseFolderHook m_chooseCardFolder;
    DriveWatch* m_driveWatch = nullptr;
    KindMask m_kindMask;
    Selection m_selection;

    // Controls, by number.
    QMap<int, QWidget*> m_controls;
    CBitmapSlider* m_position = nullptr;
    CBitmapSlider* m_volumeSlider = nullptr;
    CGraphStatic* m_gsensorGraph = nullptr;
    VideoPanel* m_panel1 = nullptr;
    VideoPanel* m_panel2 = nullptr;
    DlgDisplay* m_displayA = nullptr;
    DlgDisplay* m_displayB = nullptr;
    BBMapDlg* m_map = nullptr;
    std::optional<QString> m_tileFileOption;
    std::optional<int> m_cameraOffsetOption;
    CLoadingDlg* m_loading = nullptr;
    CZoomDlg* m_zoom = nullptr;
    bool m_bZoomUnframed = false; // its frame is to be fitted once the window manager adds it
    std::unique_ptr<MediaPlayer> m_player;
    std::unique_ptr<SystemVolume> m_volume;
    bool m_bVolumeReady = false;

    // Window state.
    WindowMode m_nWindowMode = kWindowNormal;
    bool m_bDragMove = true;
    GpsPanelMode m_nGpsPanelMode = GpsPanelMode::Normal;
    int m_nSpeed = 0;
    bool m_bAskingExit = false; // the exit question is open
    bool m_bExiting = false;    // an exit was accepted: the window may close

    // The open under way.
    struct OpenRequest {
        uint64_t generation = 0;
        int row = 0;
        PlaybackKind kind = PlaybackKind::Event;
        QString path;             // where a playable copy goes (the name the recording has)
        MediaSource source;       // what the player opens: the card recording, or the copy
        bool prepared = false;    // the copy was the next row's preparation
        bool dragBlocked = false; // dragging the window waits for the open
        std::shared_ptr<ReadJob> job;
        OpenThen then;
    };
    OpenFlow m_openFlow;
    OpenRequest m_open;
    std::unique_ptr<OpenReader> m_reader;
    bool m_bCloseHeld = false; // a close request waits for the open
    // Playback state.
    NowPlaying m_playing;
    ViewMode m_nView = kViewChannel1;
    Prefetch m_prefetch;
    QImage m_background; // the painted skin background, handed to the labels
    QBasicTimer m_playbackTimer;
    QBasicTimer m_clockTimer;
    QBasicTimer m_waitPrefetchTimer;
    // A short notice over the picture that goes by itself: no box to close while playing.
    QLabel* m_passingNotice = nullptr;
    QBasicTimer m_passingNoticeTimer;
    void ShowPassingNotice(const QString& text);

    // Telemetry and settings.
    GpsTrack m_gps;
    GsensorTrack m_gsensor;
    GpsFix m_reportFix;
    QString m_mapLatitude;
    QString m_mapLongitude;
    OrientationSettings m_orientation;
    RegionalSettings m_regional;        // the camera's clock and the speed unit
    std::optional<int> m_cardUtcOffset; // learnt from the fixes of a recording of ...
    QString m_cardUtcOffsetDrive;       // ... the card in this folder

    std::unique_ptr<ReviewHost> m_reviewHost;
    std::unique_ptr<ReviewTools> m_review;
    std::unique_ptr<BlurTool> m_blur;
};

} // namespace tovra

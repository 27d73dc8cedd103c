#include "app/dunixdlg.h"
#include "app/blurtool.h"
#include "app/openreader.h"
#include "app/playbackwords.h"

#include "app/reviewtools.h"
#include "app/screenplace.h"

#include "catalogue/drivewatch.h"
#include "playback/bbmapdlg.h"
#include "playback/graphstatic.h"
#include "playback/mediaplayer.h"
#include "playback/systemvolume.h"
#include "playback/videopanel.h"
#include "res/resources.h"
#include "skin/bitmapslider.h"
#include "skin/dlgdisplay.h"
#include "skin/keymap.h"
#include "skin/loadingdlg.h"
#include "skin/notifydlg.h"
#include "skin/privatemessage.h"
#include "skin/skinbutton.h"
#include "skin/tpstatic.h"
#include "skin/zoomdlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>

#include <cstdio>

namespace tovra
{

// Off by default; QT_LOGGING_RULES="tovra.window=true" turns it on.
namespace
{
Q_LOGGING_CATEGORY(lcWindow, "tovra.window", QtCriticalMsg)
}

CDunixDlg::CDunixDlg(Folders folders, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_folders(std::move(folders)),
      m_boxStore(QFile::encodeName(m_folders.blur).toStdString()),
      m_tables(base::SystemTables::FromEnvironment())
{
    setWindowTitle(QStringLiteral("TOVRA"));
    setWindowIcon(SkinPixmap(128));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_notify = DefaultNotify(this);
    m_processExit = [] { QCoreApplication::exit(0); };
    m_player = std::make_unique<MediaPlayer>();
    m_reader = std::make_unique<OpenReader>(
        this, [this](uint64_t generation, std::shared_ptr<ReadJob> job) {
            OnReadDone(generation, std::move(job));
        });
    connect(m_player.get(), &MediaPlayer::opened, this, &CDunixDlg::OnPlayerOpened);
    CreateLists();
    qApp->installEventFilter(this);
}

CDunixDlg::~CDunixDlg()
{
    qApp->removeEventFilter(this);
    m_blur.reset();
    m_review.reset();
    m_playbackTimer.stop();
    m_waitPrefetchTimer.stop();
    m_reader.reset();
    if (m_player)
        m_player->Close();
}

QSize CDunixDlg::screenSize() const
{
    if (m_screenSize.isValid())
        return m_screenSize;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(kWidth, kHeight);
}

QRect CDunixDlg::ScreenRect(bool available) const
{
    if (m_screenSize.isValid())
        return QRect(QPoint(0, 0), m_screenSize);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(0, 0, kWidth, kHeight);
    return available ? screen->availableGeometry() : screen->geometry();
}

QWidget* CDunixDlg::control(int id) const
{
    return m_controls.value(id, nullptr);
}

CSkinButton* CDunixDlg::Button(int id) const
{
    return qobject_cast<CSkinButton*>(m_controls.value(id, nullptr));
}

void CDunixDlg::setSystemTables(const base::SystemTables& tables)
{
    m_tables = tables;
    delete m_driveWatch;
    m_driveWatch = new DriveWatch(m_tables, this, this);
}

int CDunixDlg::ShowNotify(const QString& title, const QString& message, int withCancel, int format)
{
    return m_notify ? m_notify(title, message, withCancel, format) : 1;
}

void CDunixDlg::OnInitDialog()
{
    InitResources();
    setFixedSize(kWidth, kHeight);
    move(CentredPlace(ScreenRect(false), QSize(kWidth, kHeight)));
    if (!m_driveWatch)
        m_driveWatch = new DriveWatch(m_tables, this, this);
    m_strExeFolder = m_folders.program;
    SweepStaleCopies(m_folders.working);
    Prefetch::SweepFolders(m_folders.working);
    CreateControls();
    InitVolume();
    m_orientation = LoadOrientation(SettingsFilePath(m_folders.settings));
    m_regional = ReadRegionalSettings(SettingsFilePath(m_folders.settings), m_cameraOffsetOption,
                                      DesktopUtcOffsetMinutes(),
                                      SpeedUnitOf(QLocale::system().measurementSystem()));
    m_gps.SetCameraUtcOffset(m_regional.cameraUtcOffsetMinutes);
    LoadLibrary();
    CreateDisplays();
    CreateMapPanel();
    m_player->Bind(2, m_panel1, m_panel2);
    // The end of a recording is looked at by the next tick at once rather than up to 300 ms
    // later, so the next row follows without a visible pause.
    connect(m_player.get(), &MediaPlayer::endReached, this, [this] {
        if (m_playbackTimer.isActive())
            m_playbackTimer.start(0, this);
    });
    FilterCheckAtStart(*m_player, m_notify);
    LoadSkin();
    LayoutNormal();
    LayoutLists(0);
    CreateReviewTools();
    ResetGsensor();
    ResetGps();
    StopPlayback();
    m_kindMask = KindMask{15};
    ShowMainControls();
    m_bDragMove = true;
    m_loading = new CLoadingDlg(this);
    m_loading->hide();
    m_clockTimer.start(500, this);
    OnClockTick();
}

void CDunixDlg::LoadLibrary()
{
    if (!m_kuv.Load(m_strExeFolder.toStdString()))
        ShowNotify(QStringLiteral(QT_TRANSLATE_NOOP("Message", "KUV 오류")),
                   QStringLiteral(QT_TRANSLATE_NOOP("Message", "라이브러리를 찾을 수 없습니다.")),
                   0, kMessageFormat);
    qCInfo(lcWindow, "KUVLib [%s] ", m_kuv.LoadedPath().c_str());
}

void CDunixDlg::InitVolume()
{
    // Mixer errors on systems without a sound server are shown as plain system boxes.
    m_volume = std::make_unique<SystemVolume>([this](VolumeFault fault) {
        const auto [caption, text] = VolumeFaultWords(fault);
        QMessageBox::critical(this, caption, text);
    });
    VolumeSlider slider;
    m_bVolumeReady = m_volume->InitVolume(slider);
    if (m_bVolumeReady) {
        m_volumeSlider->SetRange(slider.minimum, slider.maximum, false);
        m_volumeSlider->SetPos(slider.position);
        m_volume->UnmuteSpeakers(0);
    } else {
        // Without a sound device the slider shows no thumb; its tooltip says why.
        m_volumeSlider->setEnabled(false);
        m_volumeSlider->setToolTip(
            QCoreApplication::translate("Controls", "소리 장치가 없어 음량을 바꿀 수 없습니다."));
    }
}

void CDunixDlg::CreateDisplays()
{
    m_displayA = new DlgDisplay(this);
    m_displayB = new DlgDisplay(this);
    m_displayA->hide();
    m_displayB->hide();
    m_position->SetPos(0);
    SetPlayState(kPlayPaused);
    m_playing.m_nPlayState = kPlayStopped;
    m_nView = kViewChannel1;
}

void CDunixDlg::CreateMapPanel()
{
    // The map file named on the command line wins over the one kept in the settings, and is
    // kept for the next starts once it has opened well. A file that cannot be used is said
    // once, and the map goes on without it.
    const QString settingsPath = SettingsFilePath(m_folders.settings);
    MapSources sources;
    sources.cacheFolder = m_folders.mapCache;
    sources.tileFile = m_tileFileOption ? *m_tileFileOption : ReadTileFileSetting(settingsPath);
    if (!sources.tileFile.isEmpty())
        sources.tileFile = QFileInfo(sources.tileFile).absoluteFilePath();
    const QString mapPages = MapPagesBase(m_strExeFolder);
    qCInfo(lcWindow, "map pages [%sTOVRA_gps] ", qPrintable(mapPages));
    m_map = new BBMapDlg(mapPages, sources, this);
    m_map->setGeometry(MapPanelRect(m_nGpsPanelMode, kNormalWindowSize));
    m_map->hide();
    m_map->FitBrowser();
    const TileFileStatus status = m_map->tileFileStatus();
    if (m_tileFileOption && (status == TileFileStatus::Ok || status == TileFileStatus::None))
        WriteTileFileSetting(settingsPath, sources.tileFile);
    const QString problem = TileFileMessage(status);
    if (!problem.isEmpty())
        ShowNotify(QStringLiteral(QT_TRANSLATE_NOOP("Message", "지도 오류")), problem, 0,
                   kMessageFormat);
}

void CDunixDlg::SetControlsEnabled(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        if (QWidget* w = control(id))
            w->setEnabled(on);
}

void CDunixDlg::SetLabel(int id, const QString& text)
{
    if (auto* label = qobject_cast<CTPStatic*>(control(id)))
        label->setText(text);
}

void CDunixDlg::EnablePlaybackControls(bool on)
{
    SetControlsEnabled({IDC_BTN_PLAY, IDC_BTN_STOP, IDC_BTN_NEXT, IDC_BTN_PREV, IDC_BTN_SAVE,
                        IDC_SWITCH_FLIP, IDC_SWITCH_MIRROR, IDC_SWITCH_VIEW, IDC_BTN_ZOOM},
                       on);
}

void CDunixDlg::EnableFileButtons(bool on)
{
    SetControlsEnabled({IDC_BTN_PRINT, IDC_BTN_SAVE, IDC_BTN_ZOOM}, on);
}

void CDunixDlg::RaiseAndActivate()
{
    qCInfo(lcWindow, "raise requested by another start ");
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

bool CDunixDlg::event(QEvent* event)
{
    if (event->type() == PrivateMessage::Type()) {
        OnPrivateMessage(*static_cast<PrivateMessage*>(event));
        return true;
    }
    return QWidget::event(event);
}

void CDunixDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_playbackTimer.timerId())
        OnPlaybackTick();
    else if (event->timerId() == m_waitPrefetchTimer.timerId())
        OnWaitPrefetchTick();
    else if (event->timerId() == m_clockTimer.timerId())
        OnClockTick();
    else if (event->timerId() == m_passingNoticeTimer.timerId()) {
        m_passingNoticeTimer.stop();
        if (m_passingNotice)
            m_passingNotice->hide();
    } else
        QWidget::timerEvent(event);
}

void CDunixDlg::OnClockTick()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    SetLabel(IDC_LABEL_CLOCK,
             QCoreApplication::translate("Telemetry", "시간 : %1")
                 .arg(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(),
                                        d.day(), t.hour(), t.minute(), t.second())));
}

void CDunixDlg::closeEvent(QCloseEvent* event)
{
    // A close request from the desktop (its close button, its Alt+F4, a task bar) is the
    // Exit button: the same question, and an accepted exit ends the same way. During an
    // open the question waits until the open is over.
    if (!m_bExiting && m_openFlow.Busy()) {
        event->ignore();
        if (!std::exchange(m_bCloseHeld, true))
            RunWhenNoOpen([this] {
                m_bCloseHeld = false;
                close();
            });
        return;
    }
    if (!m_bExiting) {
        if (!AskExit()) {
            event->ignore();
            return;
        }
        EndViewer();
    }
    event->accept();
}

namespace
{

// The keys the window keeps for itself. Their releases act through the application's key
// filter; no control of the window may act on them, whichever was clicked last.
bool IsWindowKey(const QKeyEvent* event)
{
    const KeyBinding* binding = FindKey(event->key(), event->modifiers());
    return binding && binding->windowKey;
}

} // namespace

void CDunixDlg::keyPressEvent(QKeyEvent* event)
{
    // The presses of these keys are swallowed so the window never closes on Esc or Enter.
    if (IsWindowKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CDunixDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on the application: a key meant for the window is taken away from every
    // widget inside it (buttons, sliders, lists, the map's web view) on press and release.
    // Dialogs are other windows and keep their keys.
    const QEvent::Type type = event->type();
    if (watched == m_zoom && m_bZoomUnframed &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate))
        m_bZoomUnframed = !FitZoomFrame();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched != this &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this &&
        IsWindowKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool CDunixDlg::PressMovesWindow(QPoint pos) const
{
    if (!m_bDragMove)
        return false;
    // A disabled control hands its presses to the window: the dead volume slider (no sound
    // device) is still a slider to the user, and a drag on it must not move the window.
    return !(m_volumeSlider && !m_volumeSlider->isEnabled() && m_volumeSlider->isVisible() &&
             m_volumeSlider->geometry().contains(pos));
}

void CDunixDlg::mousePressEvent(QMouseEvent* event)
{
    // In the normal window a press anywhere on the background moves the window.
    if (event->button() == Qt::LeftButton && windowHandle() &&
        PressMovesWindow(event->position().toPoint()))
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

} // namespace tovra

#include "app/dunixdlg.h"

#include "app/reviewtools.h"

#include "catalogue/drivewatch.h"
#include "playback/bbmapdlg.h"
#include "playback/graphstatic.h"
#include "playback/mediaplayer.h"
#include "playback/systemvolume.h"
#include "playback/videopanel.h"
#include "res/resources.h"
#include "skin/bitmapslider.h"
#include "skin/dlgdisplay.h"
#include "skin/loadingdlg.h"
#include "skin/notifydlg.h"
#include "skin/privatemessage.h"
#include "skin/skinbutton.h"
#include "skin/tpstatic.h"
#include "skin/zoomdlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>

#include <cstdio>

namespace tovra
{

CDunixDlg::CDunixDlg(Folders folders, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_folders(std::move(folders)),
      m_tables(kuvdisk::SystemTables::FromEnvironment())
{
    setWindowTitle(QStringLiteral("TOVRA"));
    setWindowIcon(SkinPixmap(128));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_notify = DefaultNotify(this);
    m_processExit = [] { std::exit(0); };
    m_player = std::make_unique<MediaPlayer>();
    CreateLists();
}

CDunixDlg::~CDunixDlg()
{
    m_review.reset();
    m_playbackTimer.stop();
    m_waitPrefetchTimer.stop();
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

QWidget* CDunixDlg::control(int id) const
{
    return m_controls.value(id, nullptr);
}

CSkinButton* CDunixDlg::Button(int id) const
{
    return qobject_cast<CSkinButton*>(m_controls.value(id, nullptr));
}

void CDunixDlg::setSystemTables(const kuvdisk::SystemTables& tables)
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
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
    if (!m_driveWatch)
        m_driveWatch = new DriveWatch(m_tables, this, this);
    m_strExeFolder = m_folders.program;
    SweepStaleCopies(m_folders.working);
    Prefetch::SweepFolders(m_folders.working);
    CreateControls();
    InitVolume();
    m_orientation = LoadOrientation(OrientationPath(m_folders.settings));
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
    m_review = std::make_unique<ReviewTools>(*this);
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
        ShowNotify(QStringLiteral("KUV 오류"), QStringLiteral("라이브러리를 찾을 수 없습니다."), 0,
                   37);
}

void CDunixDlg::InitVolume()
{
    // Mixer errors on systems without a sound server are shown as plain system boxes.
    m_volume = std::make_unique<SystemVolume>([this](const QString& caption, const QString& text) {
        QMessageBox::critical(this, caption, text);
    });
    VolumeSlider slider;
    m_bVolumeReady = m_volume->InitVolume(slider);
    if (m_bVolumeReady) {
        m_volumeSlider->SetRange(slider.minimum, slider.maximum, false);
        m_volumeSlider->SetPos(slider.position);
        m_volume->UnmuteSpeakers(0);
    } else {
        m_volumeSlider->setEnabled(false);
    }
}

void CDunixDlg::CreateDisplays()
{
    m_displayA = new DlgDisplay(this);
    m_displayB = new DlgDisplay(this);
    m_displayA->hide();
    m_displayB->hide();
    m_position->SetPos(0);
    SetPlayState(-1);
    m_nPlayState = 0;
    m_nView = 1;
}

void CDunixDlg::CreateMapPanel()
{
    m_map = new BBMapDlg(m_strExeFolder, this);
    m_map->setGeometry(775, 330, 305, 253);
    m_map->hide();
    m_map->FitBrowser();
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
    std::printf("raise requested by another start \n");
    std::fflush(stdout);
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
    else
        QWidget::timerEvent(event);
}

void CDunixDlg::OnClockTick()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    SetLabel(IDC_LABEL_CLOCK,
             QString::asprintf("시간 : %04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                               t.hour(), t.minute(), t.second()));
}

void CDunixDlg::closeEvent(QCloseEvent* event)
{
    // A close request from the system ends the viewer without the exit question.
    event->accept();
}

void CDunixDlg::keyPressEvent(QKeyEvent* event)
{
    // The presses of these keys are swallowed so the window never closes on Esc or Enter;
    // their releases act through the application's key filter.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Cancel:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool CDunixDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Children of the window (lists, buttons) must not act on these key presses either.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Cancel:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CDunixDlg::mousePressEvent(QMouseEvent* event)
{
    // In the normal window a press anywhere on the background moves the window.
    if (event->button() == Qt::LeftButton && m_bDragMove && windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

} // namespace tovra

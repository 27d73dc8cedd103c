// The main window's switchboard: buttons, private messages, keys, exit, version window,
// sliders, the front/rear switch and the 2x zoom.
#include "app/dunixdlg.h"

#include "app/screenplace.h"

#include "catalogue/drivewatch.h"
#include "playback/bbmapdlg.h"
#include "playback/mediaplayer.h"
#include "playback/systemvolume.h"
#include "skin/bitmapslider.h"
#include "skin/information.h"
#include "skin/keymap.h"
#include "skin/privatemessage.h"
#include "skin/skinbutton.h"
#include "skin/zoomdlg.h"

#include <QGuiApplication>
#include <QScreen>

namespace tovra
{

// Turns control ids, private messages and key codes into calls on the window's handlers, so that a
// button and a key end in the same code: the play button and the space bar both reach OnPlayPause.
// Buttons act at once, while keys pass through RunWhenNoOpen and may be held until an open ends.
// Saving and leaving stop playback and cancel the preparation of the next row before they go on;
// printing, the version window and the exit question merely pause.
void CDunixDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_BTN_EXIT:
        ConfirmExit();
        break;
    case IDC_BTN_MINIMIZE:
        showMinimized();
        break;
    case IDC_BTN_FULLSCREEN:
    case IDC_BTN_MAXIMIZE:
        OnWindowModeButton(id);
        break;
    case IDC_BTN_DRIVE:
        ChooseDrive();
        break;
    case IDC_BTN_SAVE:
        SaveCommand();
        break;
    case IDC_BTN_PRINT:
        PrintCommand();
        break;
    case IDC_BTN_VERSION:
        ShowVersionInfo();
        break;
    case IDC_BTN_ZOOM:
        ShowZoom();
        break;
    case IDC_BTN_PLAY:
        OnPlayPause();
        break;
    case IDC_BTN_STOP:
        OnStop();
        break;
    case IDC_BTN_PREV:
        OnPrevious();
        break;
    case IDC_BTN_NEXT:
        OnNext();
        break;
    case IDC_SWITCH_VIEW:
        ToggleView();
        break;
    case IDC_SWITCH_MIRROR:
        ToggleMirror();
        break;
    case IDC_SWITCH_FLIP:
        ToggleFlip();
        break;
    case IDC_BTN_GPS_HIDDEN:
        SetGpsPanelMode(GpsPanelMode::Hidden);
        break;
    case IDC_BTN_GPS_NORMAL:
        SetGpsPanelMode(GpsPanelMode::Normal);
        break;
    case IDC_BTN_GPS_LARGE:
        SetGpsPanelMode(GpsPanelMode::Large);
        break;
    default:
        // The four kind boxes have consecutive ids, so offsets 0 to 3 from IDC_KIND_CONTINUOUS
        // match. Offset 4 is ignored like any other unknown id.
        if (id >= IDC_KIND_CONTINUOUS && id < IDC_KIND_CONTINUOUS + 4)
            OnKindTicked(id);
        break;
    }
}

void CDunixDlg::OnPrivateMessage(PrivateMessage& message)
{
    switch (message.message()) {
    case WM_DRIVE_NOTIFY:
        OnDriveNotify(static_cast<long>(message.lParam()), message.text());
        break;
    case WM_GPS_POSITION:
        m_map->CallDrawCurrent(m_mapLatitude, m_mapLongitude);
        break;
    case WM_SLIDER_MOVING:
        OnSliderMoving(static_cast<int>(message.wParam()));
        break;
    default:
        // A key waits for an open under way, then acts on what it opened.
        if (FindKeyMessage(message.message())) {
            const unsigned key = message.message();
            RunWhenNoOpen([this, key] { OnKeyMessage(key); });
        }
        break;
    }
    message.setResult(0);
}

void CDunixDlg::OnKeyMessage(unsigned message)
{
    const KeyBinding* binding = FindKeyMessage(message);
    if (!binding)
        return;
    const bool rows = m_lists.FileCount() > 0;
    switch (binding->action) {
    case KeyAction::PlayPause:
        if (rows)
            OnPlayPause();
        break;
    case KeyAction::Previous:
        if (rows)
            OnPrevious();
        break;
    case KeyAction::Next:
        if (rows)
            OnNext();
        break;
    case KeyAction::FullScreen:
        OnWindowModeButton(IDC_BTN_FULLSCREEN);
        break;
    case KeyAction::Maximise:
        OnWindowModeButton(IDC_BTN_MAXIMIZE);
        break;
    case KeyAction::LeaveFullScreen:
        if (m_nWindowMode == kWindowFullScreen) {
            m_bDragMove = true;
            ApplyWindowMode(kWindowNormal);
        }
        break;
    default:
        break;
    }
}

void CDunixDlg::OnWindowModeButton(int id)
{
    if (id == IDC_BTN_FULLSCREEN) {
        // ApplyWindowMode does not touch this flag, so callers set it with the mode: false for the
        // two modes that fill the screen, true for normal.
        m_bDragMove = false;
        ApplyWindowMode(kWindowFullScreen);
        return;
    }
    // Maximising toggles with normal and is refused on a screen smaller than the normal window in
    // either direction. In full screen neither branch below matches, so the button has no effect
    // there.
    const QSize screen = screenSize();
    if (screen.width() < kWidth || screen.height() < kHeight)
        return;
    if (m_nWindowMode == kWindowNormal) {
        m_bDragMove = false;
        ApplyWindowMode(kWindowMaximised);
        SetButtonLook(IDC_BTN_MAXIMIZE, true);
    } else if (m_nWindowMode == kWindowMaximised) {
        m_bDragMove = true;
        ApplyWindowMode(kWindowNormal);
        SetButtonLook(IDC_BTN_MAXIMIZE, false);
    }
}

void CDunixDlg::OnSliderMoving(int id)
{
    if (id == IDC_SLIDER_POSITION) {
        // A click or a drag shows the moment it moves the picture to, playing or paused.
        const int target = m_position->GetPos();
        m_player->SeekMs(target);
        ShowPosition(target);
    } else if (id == IDC_SLIDER_VOLUME && m_bVolumeReady)
        m_volume->ApplyVolumeSlider(m_volumeSlider->GetPos());
}

void CDunixDlg::SaveCommand()
{
    StopPlayback();
    HideVideo();
    ResetGps();
    // A preparation of the next row (or a wait for it) ends before the job starts.
    m_waitPrefetchTimer.stop();
    HideLoading();
    CancelPrefetch();
    // A copy, so the default notify is filled in for this run only and m_saveHooks keeps its empty
    // slot.
    SaveCommandHooks hooks = m_saveHooks;
    if (!hooks.notify)
        hooks.notify = m_notify;
    SaveTickedRecordings(
        this, m_kuv, m_lists.TickedNames(),
        [this] {
            for (int row = 0; row < m_lists.FileCount(); ++row)
                m_lists.SetTicked(row, false);
        },
        hooks);
}

void CDunixDlg::PrintCommand()
{
    if (m_playing.m_nPlayState == kPlayStopped)
        return;
    SetPlayState(kPlayPaused);
    ReportValues values;
    values.fileName =
        m_selection.m_nFileRow >= 0 ? m_lists.FileText(m_selection.m_nFileRow, 3) : QString();
    values.hasFix = m_reportFix.valid != 0;
    values.speed = m_reportFix.speed;
    values.latitude = m_reportFix.latitude;
    values.longitude = m_reportFix.longitude;
    values.speedUnit = m_regional.speedUnit;
    if (blurOn()) {
        // A small file of the viewer's own, read here like the report's own files are
        // written; a refused one prints nothing rather than what the user meant to hide.
        privacy::BoxStore::Loaded boxes = boxStore().Load(m_playing.m_strFileName.toStdString());
        if (!boxes.refused.empty()) {
            ShowNotify(QStringLiteral(QT_TRANSLATE_NOOP("Message", "인쇄")),
                       QStringLiteral(QT_TRANSLATE_NOOP(
                           "Message", "흐림 영역을 읽을 수 없어 인쇄하지 않았습니다.")),
                       0, kMessageFormat);
            return;
        }
        values.blur = std::move(boxes.set);
        values.positionMs = int64_t(m_player->GetPositionMs());
        values.mirrorRear = m_orientation.m_Mirror_state != 0;
        values.flipRear = m_orientation.m_Flip_state != 0;
    }
    m_lastReport = PrintReport(*m_player, values, this, m_reportHooks);
}

void CDunixDlg::ConfirmExit()
{
    // An open under way is given up before the question.
    if (m_openFlow.Busy()) {
        CancelOpen();
        HideVideo();
    }
    if (AskExit())
        EndViewer();
}

void CDunixDlg::EndWithoutQuestion()
{
    // EndViewer sets m_bExiting first, so a request arriving during or after the shutdown does not
    // run it again.
    if (!m_bExiting)
        EndViewer();
}

bool CDunixDlg::AskExit()
{
    // A second request while the question is open (the desktop's close button pressed
    // again) is not another question.
    if (m_bAskingExit)
        return false;
    if (m_playing.m_nPlayState != kPlayStopped)
        SetPlayState(kPlayPaused);
    m_bAskingExit = true;
    const int answer = ShowNotify(
        QStringLiteral(QT_TRANSLATE_NOOP("Message", "종료")),
        QStringLiteral(QT_TRANSLATE_NOOP("Message", "종료 하시겠습니까?")), 1, kMessageFormat);
    m_bAskingExit = false;
    // Any answer but 1 keeps the viewer running, with playback left paused.
    return answer == 1;
}

void CDunixDlg::EndViewer()
{
    m_bExiting = true;
    m_waitPrefetchTimer.stop();
    HideLoading();
    StopPlayback();
    // Nothing of this run stays in the working folder: a running preparation is stopped
    // and its copy removed, and so is the copy of the recording that was open.
    CancelPrefetch();
    ResetRecording();
    SweepStaleCopies(m_folders.working);
    SaveOrientation(SettingsFilePath(m_folders.settings), m_orientation);
    if (m_zoom)
        m_zoom->hide();
    hide();
    std::fflush(stdout);
    if (m_processExit)
        m_processExit();
}

void CDunixDlg::ShowVersionInfo()
{
    if (m_playing.m_nPlayState != kPlayStopped)
        SetPlayState(kPlayPaused);
    CInformation info;
    info.SetDeviceFolder(m_selection.m_strDrivePath);
    info.exec();
}

void CDunixDlg::ToggleView()
{
    if (m_playing.m_nPlayState == kPlayStopped)
        return;
    SetViewMode(m_nView == kViewChannel1 ? kViewChannel2 : kViewChannel1);
}

void CDunixDlg::ShowZoom()
{
    const bool first = !m_zoom;
    if (first) {
        // Its first place, moved wholly onto the screen where that place lies off it.
        m_zoom = new CZoomDlg(this);
        m_zoom->setGeometry(KeepOnScreen(CZoomDlg::kFirstPlace, ScreenRect(true)));
    }
    m_zoom->show();
    m_zoom->raise();
    if (first) {
        // The caption and the borders must be on the screen too. The window manager frames
        // the window some time after it shows (by its activation at the latest): it is
        // fitted once its frame is known.
        m_bZoomUnframed = !FitZoomFrame();
        if (m_bZoomUnframed)
            m_zoom->installEventFilter(this);
    }
}

bool CDunixDlg::FitZoomFrame()
{
    const QSize frame = m_zoom->frameGeometry().size();
    if (frame == m_zoom->size())
        return false;
    // The window manager put the frame's corner where the window was asked to be.
    const QRect asked = KeepOnScreen(CZoomDlg::kFirstPlace, ScreenRect(true));
    const QRect fitted = KeepOnScreen(QRect(asked.topLeft(), frame), ScreenRect(true));
    // Asked the same way as its first place, so that the frame's corner goes there.
    if (fitted.topLeft() != asked.topLeft())
        m_zoom->setGeometry(QRect(fitted.topLeft(), m_zoom->size()));
    return true;
}

} // namespace tovra

// GPS, G-sensor, volume and mirror/flip as the main window shows them.
#include "app/dunixdlg.h"
#include "app/reviewtools.h"
#include "base/diagnostic.h"

#include "playback/bbmapdlg.h"
#include "playback/cameratime.h"
#include "playback/graphstatic.h"
#include "playback/mediaplayer.h"
#include "skin/privatemessage.h"
#include "skin/skinbutton.h"
#include "skin/tpstatic.h"

namespace tovra
{

void CDunixDlg::ResetGps()
{
    m_gps.Reset();
    m_reportFix = GpsFix{};
    m_nSpeed = 0;
    RefreshSpeedDigits(); // the speed digits go blank with the track
    SetLabel(IDC_LABEL_GPS_RANGE, QString::fromLatin1(kGpsZeroStartEnd));
    SetLabel(IDC_LABEL_GPS_TIME, QString::fromLatin1(kGpsZeroDate));
    SetLabel(IDC_LABEL_GPS_LONGITUDE, QString::fromLatin1(kGpsZeroCoordinate));
    SetLabel(IDC_LABEL_GPS_LATITUDE, QString::fromLatin1(kGpsZeroCoordinate));
}

// Learns the camera's UTC offset in minutes from the opened recording and remembers it with the
// drive path. A recording that yields none borrows the remembered value if its drive path is the
// same: after one gave 540, the next on that drive still passes 540, while on another drive
// nothing is passed and CameraUtcOffsetFor gets only the regional settings.
int CDunixDlg::CameraUtcOffsetOfOpened()
{
    const std::optional<int> own =
        LearnUtcOffsetMinutes(m_playing.m_strFileName, m_playing.m_gpsBuffer.data());
    if (own) {
        m_cardUtcOffset = own;
        m_cardUtcOffsetDrive = m_selection.m_strDrivePath;
    }
    const bool sameCard = m_cardUtcOffsetDrive == m_selection.m_strDrivePath;
    return CameraUtcOffsetFor(m_regional, own ? own : sameCard ? m_cardUtcOffset : std::nullopt);
}

void CDunixDlg::UpdateGps(int64_t ms)
{
    if (m_gps.GpsPresent() == 0) {
        m_map->ShowMapPage(kMapPageNoGpsData);
        return;
    }
    const std::optional<GpsStep> step = m_gps.Step(ms);
    // Without a step for this moment the map page, labels and speed stay as they were.
    if (!step)
        return;
    if (step->valid) {
        m_map->ShowMapPage(kMapPageMap);
        // Stored before the message goes out, since the call passes no coordinates with it.
        m_mapLatitude = step->mapLatitude;
        m_mapLongitude = step->mapLongitude;
        // Sent, not posted: the map is fed before this tick ends.
        SendPrivateMessage(this, WM_GPS_POSITION);
        m_reportFix = step->fix;
    } else {
        // An invalid step drops the fix and shows speed 0, yet its texts still go into the labels
        // below.
        m_map->ShowMapPage(kMapPageNoGpsData);
        m_reportFix = GpsFix{};
    }
    SetLabel(IDC_LABEL_GPS_TIME, step->dateText);
    SetLabel(IDC_LABEL_GPS_LATITUDE, step->latitudeText);
    SetLabel(IDC_LABEL_GPS_LONGITUDE, step->longitudeText);
    // The digits show the speed in the user's unit; the track keeps km/h.
    SetSpeed(step->valid ? WholeSpeed(step->fix.speed, m_regional.speedUnit) : 0);
}

void CDunixDlg::ResetGsensor()
{
    m_gsensor.Reset();
    m_gsensorGraph->SetSamples(&m_gsensor.Slots());
    m_gsensorGraph->SetCursorTime(0);
    SetLabel(IDC_LABEL_X, GsensorTrack::ResetLabel('X'));
    SetLabel(IDC_LABEL_Y, GsensorTrack::ResetLabel('Y'));
    SetLabel(IDC_LABEL_Z, GsensorTrack::ResetLabel('Z'));
    // The review tools may not exist yet: CreateReviewTools makes them.
    if (m_review)
        m_review->OnGsensorReset();
}

void CDunixDlg::UpdateGsensor(int64_t ms)
{
    if (m_gsensor.GsensorSize() == 0)
        return;
    const GsensorSample* s = m_gsensor.Find(ms);
    if (!s)
        return;
    // The cursor goes to the time of the sample found, not to ms, so that graph and labels
    // describe the same reading. If Find(1050) answers a sample of time 1000, the cursor stands at
    // 1000.
    m_gsensorGraph->SetCursorTime(s->time);
    SetLabel(IDC_LABEL_X, GsensorTrack::Label('X', s->x));
    SetLabel(IDC_LABEL_Y, GsensorTrack::Label('Y', s->y));
    SetLabel(IDC_LABEL_Z, GsensorTrack::Label('Z', s->z));
}

// Sends both states whichever one changed, so callers must store the new value in m_orientation
// first. Any nonzero state counts as on.
void CDunixDlg::ApplyOrientation()
{
    m_player->SetMirror(1, m_orientation.m_Mirror_state != 0);
    m_player->SetFlip(1, m_orientation.m_Flip_state != 0);
    base::Diagnostic("[%d] setMirror m_Mirror_state\n", m_orientation.m_Mirror_state);
    base::Diagnostic("[%d] setMirror m_Flip_state\n", m_orientation.m_Flip_state);
}

void CDunixDlg::ToggleMirror()
{
    // While playback is stopped, or in a view other than kViewChannel2, the call changes neither
    // the state nor the button.
    if (m_playing.m_nPlayState == kPlayStopped || m_nView != kViewChannel2)
        return;
    m_orientation.m_Mirror_state = NextOrientationValue(m_orientation.m_Mirror_state);
    Button(IDC_SWITCH_MIRROR)->SetCheck(m_orientation.m_Mirror_state == 1);
    base::Diagnostic(" Mirror = %d\n", m_orientation.m_Mirror_state);
    ApplyOrientation();
    // A paused picture is turned by the decoder only when it delivers one again.
    m_player->RefreshStill();
}

void CDunixDlg::ToggleFlip()
{
    if (m_playing.m_nPlayState == kPlayStopped || m_nView != kViewChannel2)
        return;
    m_orientation.m_Flip_state = NextOrientationValue(m_orientation.m_Flip_state);
    Button(IDC_SWITCH_FLIP)->SetCheck(m_orientation.m_Flip_state == 1);
    ApplyOrientation();
    // Needed for the flip as for the mirror: a paused picture would otherwise keep its old
    // orientation.
    m_player->RefreshStill();
}

void CDunixDlg::ResetOrientation()
{
    // With both states already zero, neither the player nor the buttons are touched.
    if (m_orientation.m_Mirror_state == 0 && m_orientation.m_Flip_state == 0)
        return;
    m_orientation = OrientationSettings{};
    ApplyOrientation();
    Button(IDC_SWITCH_MIRROR)->SetCheck(false);
    Button(IDC_SWITCH_FLIP)->SetCheck(false);
}

} // namespace tovra

// The review tools' view of the main window: the host they are given instead of the window.
#include "app/blurtool.h"
#include "app/dunixdlg.h"
#include "app/reviewtools.h"

#include "catalogue/skinlistctrl.h"
#include "playback/mediaplayer.h"
#include "skin/bitmapslider.h"

#include <memory>
#include <utility>

namespace tovra
{

// Adapter through which the review tools read and steer the window. Being nested in CDunixDlg, it
// reaches the window's members directly; it keeps only a reference, so the getters answer with the
// window's state at the moment of the call, and the window must outlive it.
class CDunixDlg::ReviewAccess final : public ReviewHost
{
public:
    explicit ReviewAccess(CDunixDlg& dlg) : m_dlg(dlg) {}

    QWidget* owner() const override { return &m_dlg; }
    ReviewSurfaces surfaces() const override
    {
        ReviewSurfaces s;
        // A panel that control() does not find is left out, so the list can hold fewer than two
        // entries and an index alone does not tell which panel it is.
        for (int id : {IDC_VIDEO_1, IDC_VIDEO_2})
            if (QWidget* panel = m_dlg.control(id))
                s.videoPanels.push_back(panel);
        s.gsensorGraph = m_dlg.m_gsensorGraph;
        s.position = m_dlg.m_position;
        s.map = m_dlg.m_map;
        s.dateList = m_dlg.m_dateList;
        s.hourList = m_dlg.m_hourList;
        s.fileList = m_dlg.m_fileList;
        return s;
    }
    int ShowNotify(const QString& title, const QString& message, int withCancel,
                   int format) override
    {
        return m_dlg.ShowNotify(title, message, withCancel, format);
    }

    const NowPlaying& nowPlaying() const override { return m_dlg.m_playing; }
    const GsensorTrack& gsensorTrack() const override { return m_dlg.m_gsensor; }
    const GpsTrack& gpsTrack() const override { return m_dlg.m_gps; }
    const OrientationSettings& orientation() const override { return m_dlg.m_orientation; }
    const RegionalSettings& regional() const override { return m_dlg.m_regional; }

    int64_t PositionMs() const override { return int64_t(m_dlg.m_player->GetPositionMs()); }
    int VideoChannelCount() const override { return m_dlg.m_player->GetVideoChannelCount(); }
    void Seek(int32_t ms) override
    {
        m_dlg.m_player->SeekMs(ms);
        // The seek's target: the player may still answer the moment it left.
        m_dlg.ShowPosition(ms);
    }
    bool StepFrame(int direction) override
    {
        // A step the player refuses leaves the shown position alone. After a successful one the
        // player is asked for the position, since the caller gives a direction and no target time.
        if (!m_dlg.m_player->StepFrame(direction))
            return false;
        m_dlg.ShowPosition(PositionMs());
        return true;
    }
    void SetPlaybackSpeed(double speed) override { m_dlg.m_player->SetPlaybackSpeed(speed); }
    bool OpenAt(const QString& name, int32_t ms) override;

    const Selection& selection() const override { return m_dlg.m_selection; }
    KindMask kindMask() const override { return m_dlg.m_kindMask; }
    const RecordingLists& lists() const override { return m_dlg.m_lists; }
    int RecordingCount() const override { return m_dlg.m_catalogue.filled; }
    ListRows DayRows(int dateRow) const override
    {
        return BuildLists(m_dlg.m_catalogue, m_dlg.m_kindMask, dateRow, -1);
    }
    RecordingTrack ReadTrack(const QString& name) override
    {
        return ReadRecordingTrack(m_dlg.m_kuv, m_dlg.m_folders.working, name, m_dlg.m_regional);
    }
    // Null while m_cardRead is false, so callers must test it before use.
    KuvBinding* library() const override { return m_dlg.m_cardRead ? &m_dlg.m_kuv : nullptr; }
    privacy::BoxStore boxStore() const override { return m_dlg.boxStore(); }
    bool blurOn() const override { return m_dlg.blurOn(); }

private:
    bool Plays(const QString& name) const
    {
        return m_dlg.m_playing.m_nPlayState != kPlayStopped &&
               m_dlg.m_playing.m_strFileName == name;
    }

    CDunixDlg& m_dlg;
};

// Looks for the hour row and then the file row in the window's current lists; a name not found
// there gives false. True means that the seek was made or the open was handed on, not that the
// recording already plays.
bool CDunixDlg::ReviewAccess::OpenAt(const QString& name, int32_t ms)
{
    const RecordingLists& lists = m_dlg.m_lists;
    const QString hour = HourText(QStringView(name));
    int hourRow = -1;
    for (int h = 0; h < lists.HourCount(); ++h)
        if (lists.HourText(h) == hour)
            hourRow = h;
    if (hourRow < 0)
        return false;
    // The hour is chosen before the file search because lists refers to the window's own lists,
    // and the search needs the rows of that hour.
    if (hourRow != m_dlg.m_selection.m_nSelHour)
        m_dlg.OnHourClicked(hourRow);
    int fileRow = -1;
    for (int r = 0; r < lists.FileCount(); ++r)
        if (lists.FileText(r, 3) == name)
            fileRow = r;
    if (fileRow < 0)
        return false;
    if (!Plays(name)) {
        // The row opens on workers; the moment is sought once it plays.
        m_dlg.OnFileDoubleClicked(fileRow, [this, name, ms] {
            // Checked again because the recording may have been stopped or replaced by the time
            // this runs, and another one must not be moved to this moment.
            if (Plays(name))
                Seek(ms);
        });
        return true;
    }
    Seek(ms);
    return true;
}

void CDunixDlg::CreateReviewTools()
{
    // The host comes first: both tools are built on a reference to it.
    m_reviewHost = std::make_unique<ReviewAccess>(*this);
    m_review = std::make_unique<ReviewTools>(*m_reviewHost);
    m_blur = std::make_unique<BlurTool>(*m_reviewHost, m_boxStore, m_blurOn,
                                        [this] { return m_kuv.OpenSibling(false); });
    m_review->setRecordingActions(
        [this](QMenu* menu, const QString& name) { m_blur->AddRecordingActions(menu, name); });
}

} // namespace tovra

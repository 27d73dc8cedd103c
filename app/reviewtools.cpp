/*
 * Adds event marks, banners, playback speed, stills, GPS track export, the day's route and the
 * clip tools to the main window, which it reaches through ReviewHost. An application-wide event
 * filter turns released keys into HandleKey actions and right clicks on the lists into menus. The
 * On hooks bring the marks, the speed and the map's routes up to date when playback or the lists
 * change. The overlay painters read that state only when they paint, so code that changes it calls
 * RepaintLayers afterwards. Stills are written by a background job that answers with a banner and
 * a signal.
 */
#include "app/reviewtools.h"

#include "app/cliptools.h"
#include "app/reviewhost.h"
#include "catalogue/skinlistctrl.h"
#include "export/evidencestill.h"
#include "export/savecommand.h"
#include "playback/bbmapdlg.h"
#include "playback/dayroute.h"
#include "playback/eventmarks.h"
#include "playback/graphstatic.h"
#include "playback/mediaplayer.h"
#include "playback/reviewoverlay.h"
#include "skin/bitmapslider.h"
#include "skin/keytable.h"
#include "skin/skinmenu.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace tovra
{

// Off by default; QT_LOGGING_RULES="tovra.review=true" turns it on.
namespace
{
Q_LOGGING_CATEGORY(lcReview, "tovra.review", QtCriticalMsg)
}
namespace
{

// The short time is for answers to a key press, the long one for the outcome of saving stills,
// which can include a folder path.
constexpr int kBannerMs = 1500;
constexpr int kNoticeMs = 4000;

// Three significant digits at most and no trailing zeros: 0.5 gives 0.5x, 1.25 gives 1.25x and 2
// gives 2x.
QString SpeedText(double speed)
{
    return QString::number(speed, 'g', 3) + QLatin1Char('x');
}

QString Suffix(TrackFormat format)
{
    return format == TrackFormat::Kml ? QStringLiteral("kml") : QStringLiteral("gpx");
}

// An empty string means the user cancelled, and SaveTracks then stops without a message.
QString DefaultChooseSaveFile(QWidget* owner, const QString& suggested, const QString& filter)
{
    return QFileDialog::getSaveFileName(owner, ReviewTools::tr("경로 저장"), suggested, filter);
}

} // namespace

ReviewTools::ReviewTools(ReviewHost& host) : m_host(host)
{
    m_chooseSaveFile = DefaultChooseSaveFile;
    m_bannerTimer.setSingleShot(true);
    connect(&m_bannerTimer, &QTimer::timeout, this, [this] {
        m_banner.clear();
        RepaintLayers();
    });

    // A surface the window does not have is null and gets no layer or route, so later uses of
    // m_gsensorLayer, m_sliderLayer and m_route test for null first.
    const ReviewSurfaces surfaces = host.surfaces();
    // The layers over the two video panels.
    for (QWidget* panel : surfaces.videoPanels)
        m_videoLayers.emplace_back(new PaintOverlay(panel, [this](QPainter& p, QSize size) {
            PaintVideoOverlay(p, size, VideoOverlayText{m_banner, cornerMark()});
        }));
    if (surfaces.gsensorGraph)
        m_gsensorLayer = new PaintOverlay(
            surfaces.gsensorGraph, [this](QPainter& p, QSize) { PaintGraphMarks(p, m_marks); });
    if (surfaces.position) {
        CBitmapSlider* slider = surfaces.position;
        // The slider's metrics are asked for at each paint, so the marks follow its current size
        // and range.
        m_sliderLayer = new PaintOverlay(slider, [this, slider](QPainter& p, QSize size) {
            PaintSliderMarks(p, size.height(), slider->Metrics(), m_marks);
        });
    }

    if (surfaces.map) {
        m_route = new DayRouteFeed(surfaces.map->browser(), this);
        connect(m_route, &DayRouteFeed::routeClicked, this,
                [this](const QString& name, double seconds) { OpenAt(name, seconds); });
    }
    // Made before the event filter goes in, because the key and menu code uses m_clips without a
    // null test.
    m_clips = std::make_unique<ClipTools>(host);
    // The keys and the lists' right clicks are watched application-wide, as the window's
    // own key filter does.
    qApp->installEventFilter(this);
}

ReviewTools::~ReviewTools()
{
    // qApp is null when the application object is destroyed before the tools.
    if (qApp)
        qApp->removeEventFilter(this);
}

// ---- hooks ----

void ReviewTools::OnPlaybackStarted()
{
    const NowPlaying& playing = m_host.nowPlaying();
    const bool photo = playing.m_nPlaybackKind == PlaybackKind::Photo;
    // The marks are worked out from the G-sensor track as it stands now, so the track has to be
    // loaded before this hook is called. A photo has none.
    m_marks = photo ? std::vector<uint32_t>{} : FindEventMarks(m_host.gsensorTrack().Slots());
    // A chosen speed carries over from one recording to the next and is set again here; at normal
    // speed nothing is sent.
    if (!photo && m_speedIndex != kNormalSpeedIndex)
        ApplySpeed();
    // An empty name tells the route that no recording is open, as for a photo.
    if (m_route)
        m_route->SetOpenRecording(photo ? QString() : playing.m_strFileName);
    RepaintLayers();
    m_clips->Repaint();
}

void ReviewTools::OnGsensorReset()
{
    m_marks.clear();
    RepaintLayers();
}

void ReviewTools::OnListsRebuilt()
{
    m_clips->Repaint();
    if (!m_route)
        return;
    const RecordingLists& lists = m_host.lists();
    const int date = m_host.selection().m_nSelDate;
    // Without a card or a chosen day the map is emptied. Clearing the key as well makes the same
    // day load again when it comes back.
    if (m_host.RecordingCount() < 1 || date < 0 || date >= lists.DateCount()) {
        m_routeKey.clear();
        m_route->SetRoutes({});
        return;
    }
    const QString key = m_host.selection().m_strDrivePath + '|' + lists.DateText(date) + '|' +
                        QString::number(m_host.kindMask().bits);
    // A rebuild that changes neither the drive path, the day nor the ticked kinds leaves the map
    // alone, which saves reading the day's tracks again.
    if (key == m_routeKey)
        return;
    m_routeKey = key;
    std::vector<DayRouteTrack> routes;
    const ListRows rows = m_host.DayRows(date);
    for (const FileRow& row : rows.files) {
        const QString& name = row.columns[3];
        // A name of no known kind counts as a photo and is skipped; the menus and SaveDayTrack use
        // the same rule.
        if (PlaybackKindOfName(QStringView(name)).value_or(PlaybackKind::Photo) ==
            PlaybackKind::Photo)
            continue;
        const RecordingTrack track = TrackOf(name);
        DayRouteTrack route;
        route.name = name;
        // Each point carries its seconds into the recording, the value that routeClicked later
        // hands to OpenAt.
        for (const TrackPoint& p : track.points)
            route.points.push_back({p.latitude, p.longitude, SecondsIntoRecording(track, p)});
        if (!route.points.empty())
            routes.push_back(std::move(route));
    }
    m_route->SetRoutes(std::move(routes));
}

// ---- keys and menus ----

bool ReviewTools::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        // A right click on a date or a file row offers the menus; it selects nothing.
        const ReviewSurfaces s = m_host.surfaces();
        for (CSkinListCtrl* list : {s.dateList, s.hourList, s.fileList}) {
            // Item views get their mouse events on the viewport, so that is the object to compare
            // with, not the list itself.
            if (!list || watched != list->viewport())
                continue;
            if (type == QEvent::MouseButtonPress)
                ShowContextMenu(list, mouse->position().toPoint());
            // Release and double click are swallowed along with the press, so the list sees no
            // part of the right click.
            return true;
        }
        return false;
    }
    // Like the window's other keys: on release, at the window, not while held down.
    if (const KeyBinding* binding = ReleasedKey(watched, event, m_host.owner()->windowHandle()))
        HandleKey(binding->action);
    // The result of HandleKey is not used: the key event travels on, and the window's own key
    // filter can still act on it.
    return false;
}

// True means the action belongs to these tools, not that it had an effect: a frame step while
// playing also returns true.
bool ReviewTools::HandleKey(KeyAction action)
{
    switch (action) {
    case KeyAction::KeyTable:
        ShowKeyTable();
        return true;
    case KeyAction::Slower:
        StepSpeed(-1);
        return true;
    case KeyAction::Faster:
        StepSpeed(+1);
        return true;
    case KeyAction::NormalSpeed:
        ResetSpeed();
        return true;
    case KeyAction::FrameForward:
        StepFrame(+1);
        return true;
    case KeyAction::FrameBack:
        StepFrame(-1);
        return true;
    case KeyAction::SaveStills:
        SaveStills();
        return true;
    case KeyAction::NextMark:
        JumpToNextMark();
        return true;
    case KeyAction::ClipIn:
        if (m_clips->MarkIn())
            ShowBanner(tr("클립 시작"), kBannerMs);
        return true;
    case KeyAction::ClipOut:
        if (m_clips->MarkOut())
            ShowBanner(tr("클립 끝"), kBannerMs);
        return true;
    case KeyAction::ClipWindow:
        m_clips->OpenMarked();
        return true;
    default:
        // The window's own keys act through its private messages.
        return false;
    }
}

void ReviewTools::ShowContextMenu(QWidget* list, const QPoint& pos)
{
    // The cast is unchecked, so callers may pass only a CSkinListCtrl. The position is in viewport
    // coordinates, as indexAt expects.
    auto* view = static_cast<CSkinListCtrl*>(list);
    const QModelIndex index = view->indexAt(pos);
    // A click below the last row has no index and opens no menu.
    if (!index.isValid())
        return;
    const ReviewSurfaces s = m_host.surfaces();
    QMenu* menu = view == s.fileList   ? FileRowMenu(index.row())
                  : view == s.hourList ? HourRowMenu(index.row())
                                       : DateRowMenu(index.row());
    if (!menu)
        return;
    menu->exec(view->viewport()->mapToGlobal(pos));
    // exec returns only after the menu has closed and the chosen action has run, so the menu can
    // go now. Without this, menus would pile up.
    delete menu;
}

// The caller owns the menu it gets and deletes it; null means the row is not in the list.
QMenu* ReviewTools::FileRowMenu(int row)
{
    if (row < 0 || row >= m_host.lists().FileCount())
        return nullptr;
    QMenu* menu = NewSkinMenu(m_host.owner());
    const QString name = m_host.lists().FileText(row, 3);
    const bool video =
        PlaybackKindOfName(QStringView(name)).value_or(PlaybackKind::Photo) != PlaybackKind::Photo;
    QAction* gpx = menu->addAction(tr("경로를 GPX 파일로 저장..."));
    QAction* kml = menu->addAction(tr("경로를 KML 파일로 저장..."));
    gpx->setEnabled(video);
    kml->setEnabled(video);
    connect(gpx, &QAction::triggered, this,
            [this, row] { SaveRecordingTrack(row, TrackFormat::Gpx); });
    connect(kml, &QAction::triggered, this,
            [this, row] { SaveRecordingTrack(row, TrackFormat::Kml); });
    menu->addSeparator();
    QAction* still = menu->addAction(tr("화면 사진 저장\tS"));
    // The still is taken from what is playing, not from the row clicked, so this action depends on
    // the player's state alone.
    still->setEnabled(m_host.nowPlaying().m_nPlayState != kPlayStopped &&
                      m_host.nowPlaying().m_nPlaybackKind != PlaybackKind::Photo);
    connect(still, &QAction::triggered, this, [this] { SaveStills(); });
    m_clips->AddFileRowActions(menu, row);
    // An optional callback that appends its own entries for the recording of this row.
    if (m_recordingActions) {
        menu->addSeparator();
        m_recordingActions(menu, name);
    }
    return menu;
}

QMenu* ReviewTools::HourRowMenu(int row)
{
    if (row < 0 || row >= m_host.lists().HourCount())
        return nullptr;
    QMenu* menu = NewSkinMenu(m_host.owner());
    m_clips->AddHourRowActions(menu, row);
    return menu;
}

QMenu* ReviewTools::DateRowMenu(int row)
{
    if (row < 0 || row >= m_host.lists().DateCount())
        return nullptr;
    QMenu* menu = NewSkinMenu(m_host.owner());
    QAction* gpx = menu->addAction(tr("이 날의 경로를 GPX 파일로 저장..."));
    QAction* kml = menu->addAction(tr("이 날의 경로를 KML 파일로 저장..."));
    connect(gpx, &QAction::triggered, this, [this, row] { SaveDayTrack(row, TrackFormat::Gpx); });
    connect(kml, &QAction::triggered, this, [this, row] { SaveDayTrack(row, TrackFormat::Kml); });
    m_clips->AddDateRowActions(menu, row);
    return menu;
}

// ---- GPX and KML ----

RecordingTrack ReviewTools::TrackOf(const QString& name)
{
    // The drive path is part of the key, so recordings with the same name under different paths
    // stay apart. A track without points is cached too and is not read a second time.
    const QString key = m_host.selection().m_strDrivePath + '|' + name;
    auto it = m_trackCache.constFind(key);
    if (it != m_trackCache.constEnd())
        return *it;
    RecordingTrack track = m_host.ReadTrack(name);
    m_trackCache.insert(key, track);
    return track;
}

bool ReviewTools::SaveRecordingTrack(int fileRow, TrackFormat format)
{
    if (fileRow < 0 || fileRow >= m_host.lists().FileCount())
        return false;
    const QString name = m_host.lists().FileText(fileRow, 3);
    // Only the last suffix is cut from the suggested name: a.b.mp4 gives a.b, to which SaveTracks
    // adds gpx or kml.
    return SaveTracks({TrackOf(name)}, name, QFileInfo(name).completeBaseName(), format);
}

bool ReviewTools::SaveDayTrack(int dateRow, TrackFormat format)
{
    if (dateRow < 0 || dateRow >= m_host.lists().DateCount())
        return false;
    std::vector<RecordingTrack> tracks;
    // Covers all hours of the day but only the kinds ticked now, so the saved file matches the
    // route drawn for that day.
    const ListRows rows = m_host.DayRows(dateRow);
    for (const FileRow& row : rows.files)
        if (PlaybackKindOfName(QStringView(row.columns[3])).value_or(PlaybackKind::Photo) !=
            PlaybackKind::Photo)
            tracks.push_back(TrackOf(row.columns[3]));
    const QString date = m_host.lists().DateText(dateRow);
    return SaveTracks(tracks, date, date, format);
}

bool ReviewTools::SaveTracks(const std::vector<RecordingTrack>& tracks, const QString& title,
                             const QString& suggestedStem, TrackFormat format)
{
    // One point in one track is enough. This is tested before the file dialog, so the user is not
    // asked for a name when there is nothing to save.
    const bool any = std::any_of(tracks.begin(), tracks.end(),
                                 [](const RecordingTrack& t) { return !t.points.empty(); });
    if (!any) {
        m_host.ShowNotify(tr("경로 저장"), tr("저장할 GPS 기록이 없습니다."), 0, kMessageFormat);
        return false;
    }
    const QString suffix = Suffix(format);
    const QString filter =
        format == TrackFormat::Kml ? tr("KML 파일 (*.kml)") : tr("GPX 파일 (*.gpx)");
    QString path = m_chooseSaveFile(
        m_host.owner(), QDir(ChooserStartFolder()).filePath(suggestedStem + '.' + suffix), filter);
    if (path.isEmpty())
        return false;
    // For GPX, trip becomes trip.gpx and trip.kml becomes trip.kml.gpx, while trip.GPX stays as
    // typed because case is ignored.
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        path += '.' + suffix;
    if (!SaveFileAtomically(path, WriteTrackFile(format, tracks, title))) {
        m_host.ShowNotify(tr("경로 저장"), tr("경로 파일을 저장하지 못했습니다."), 0,
                          kMessageFormat);
        return false;
    }
    qCInfo(lcReview, "track saved %s ", qPrintable(path));
    m_host.ShowNotify(tr("경로 저장"), tr("경로를 저장했습니다.") + QStringLiteral("\r\n") + path,
                      0, DT_CENTER | DT_WORDBREAK);
    return true;
}

// ---- stills ----

bool ReviewTools::SaveStills()
{
    const NowPlaying& playing = m_host.nowPlaying();
    if (playing.m_nPlayState == kPlayStopped || playing.m_nPlaybackKind == PlaybackKind::Photo ||
        playing.m_playSource.IsEmpty())
        return false;
    StillRequest request;
    request.source = playing.m_playSource;
    // Read once and used for the pictures, the stamp and the file name alike, so that they agree
    // on the moment even while playback goes on.
    request.positionMs = m_host.PositionMs();
    request.channels = m_host.VideoChannelCount();
    const StillMoment moment =
        StillMomentAt(playing.m_strFileName, request.positionMs, playing.m_utcOffsetMinutes,
                      m_host.gpsTrack().Step(request.positionMs), m_host.regional().speedUnit);
    request.stamp = StampText(moment);
    request.stem = StillStem(playing.m_strFileName, moment);
    request.mirrorRear = m_host.orientation().m_Mirror_state != 0;
    request.flipRear = m_host.orientation().m_Flip_state != 0;
    request.blur = m_host.blurOn();
    request.boxes = m_host.boxStore();
    request.recording = playing.m_strFileName.toStdString();
    // The decodes wait for pipelines of their own and the pictures are encoded as PNG: all
    // of it runs aside, and the window answers when the files are written. Every press saves
    // its own pair, even once another recording is open: the request holds its own source.
    auto result = std::make_shared<StillResult>();
    // The job works on its own copy of the request and fills a result that both callbacks keep
    // alive; the second callback reads it once the job is done.
    m_stills->Run(
        ++m_stillGeneration, [request, result] { *result = SaveStillPair(request); },
        [this, result](std::uint64_t) {
            // Tested before the empty list, so that a refused blur gets its own message instead of
            // the general failure.
            if (!result->blurRefused.empty())
                ShowBanner(tr("흐림 영역을 읽을 수 없어 사진을 저장하지 않았습니다."), kNoticeMs);
            else if (result->saved.isEmpty())
                ShowBanner(tr("사진을 저장하지 못했습니다."), kNoticeMs);
            else
                ShowBanner(tr("사진 저장: %1").arg(result->folder), kNoticeMs);
            if (!result->blurRefused.empty())
                qCWarning(lcReview, "stills not saved: %s ", result->blurRefused.c_str());
            qCInfo(lcReview, "stills saved %lld ", static_cast<long long>(result->saved.size()));
            Q_EMIT stillsSaved(result->saved);
        });
    // True says that the saving has started; the outcome comes later through the banner and
    // stillsSaved.
    return true;
}

// ---- the key table ----

KeyTable* ReviewTools::keyTable() const
{
    return m_keyTable.data();
}

void ReviewTools::ShowKeyTable()
{
    // Closing the key table deletes it, and m_keyTable then reads as null, so the next call builds
    // a new one. While it is open, the same window is brought to the front.
    if (!m_keyTable) {
        m_keyTable = new KeyTable(m_host.owner());
        m_keyTable->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_keyTable->show();
    m_keyTable->raise();
    m_keyTable->activateWindow();
}

// ---- event marks ----

bool ReviewTools::JumpToNextMark()
{
    if (m_host.nowPlaying().m_nPlayState == kPlayStopped || m_marks.empty())
        return false;
    const auto next = NextEventMark(m_marks, m_host.PositionMs());
    if (!next) {
        ShowBanner(tr("다음 이벤트 표시가 없습니다."), kBannerMs);
        return false;
    }
    m_host.Seek(int32_t(*next));
    // The place is looked up only for the banner. If the marks are 5000, 12000 and 30000 and the
    // next one is 12000, index is 1 and the banner shows 2/3.
    const int index = int(std::find(m_marks.begin(), m_marks.end(), *next) - m_marks.begin());
    ShowBanner(tr("이벤트 %1/%2").arg(index + 1).arg(m_marks.size()), kBannerMs);
    return true;
}

// ---- speed and frame step ----

void ReviewTools::StepSpeed(int direction)
{
    // The index moves one place whatever the size of direction and stops at both ends: at 0 a step
    // down gives -1, clamped back to 0. The speed is still applied and the banner shown, so the
    // key press gets an answer. Lower indexes must hold slower speeds.
    const int next =
        std::clamp(m_speedIndex + (direction < 0 ? -1 : 1), 0, int(kReviewSpeeds.size()) - 1);
    m_speedIndex = next;
    ApplySpeed();
    ShowBanner(tr("재생 속도 %1").arg(SpeedText(speed())), kBannerMs);
}

void ReviewTools::ResetSpeed()
{
    m_speedIndex = kNormalSpeedIndex;
    ApplySpeed();
    ShowBanner(tr("재생 속도 %1").arg(SpeedText(speed())), kBannerMs);
}

void ReviewTools::ApplySpeed()
{
    m_host.SetPlaybackSpeed(speed());
    // The corner mark is derived from the speed, so the layers need a repaint with each change.
    RepaintLayers();
}

bool ReviewTools::StepFrame(int direction)
{
    // Only a paused video steps; while it plays the keys do nothing.
    const NowPlaying& playing = m_host.nowPlaying();
    if (playing.m_nPlayState != kPlayPaused || playing.m_nPlaybackKind == PlaybackKind::Photo)
        return false;
    return m_host.StepFrame(direction);
}

// ---- opening a recording at a moment ----

bool ReviewTools::OpenAt(const QString& name, double seconds)
{
    // The fraction of a millisecond is cut off: 12.3456 seconds gives 12345 ms.
    return m_host.OpenAt(name, int32_t(seconds * 1000.0));
}

// ---- the video layer ----

QString ReviewTools::cornerMark() const
{
    // Nothing is drawn at normal speed; any other speed stays in the corner after its banner has
    // gone.
    return m_speedIndex == kNormalSpeedIndex ? QString() : SpeedText(speed());
}

void ReviewTools::ShowBanner(const QString& text, int ms)
{
    m_banner = text;
    // Starting a running timer restarts it, so a new banner gets its full time: one of 1500 ms
    // shown 1000 ms after another goes at 2500 ms, not at 1500.
    m_bannerTimer.start(ms);
    RepaintLayers();
}

void ReviewTools::RepaintLayers()
{
    for (const auto& layer : m_videoLayers)
        if (layer) {
            // Raised at each repaint, since a sibling widget that came above the layer would hide
            // the banner.
            layer->raise();
            layer->update();
        }
    if (m_gsensorLayer)
        m_gsensorLayer->update();
    if (m_sliderLayer)
        m_sliderLayer->update();
}

} // namespace tovra

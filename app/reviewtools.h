// The footage review tools of the main window: playback speed and frame step, evidence
// stills, GPX/KML files of a recording or of a day, the day's routes on the map and the
// event marks of the G-sensor track. They come in through their own keys, a context menu
// on the date and file lists, and layers drawn over the video panels, the G-sensor graph,
// the position slider and the map; nothing of the window's own controls changes.
//
// Their keys, like the window's other keys, are rows of the key map (skin/keymap.h) and act
// on release at the window.
//
// Threads: UI thread. Owned by the main window, which calls the On... hooks; they see the
// window only through its host, which outlives them. The stills are made aside by the tools'
// courier; their answer comes back to the UI thread.
#pragma once

#include "courier/courier.h"
#include "export/gpsexport.h"
#include "playback/reviewspeed.h"
#include "skin/keymap.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QWidget;

namespace tovra
{

class KeyTable;
class ClipTools;
class DayRouteFeed;
class PaintOverlay;
class ReviewHost;
struct DayRouteTrack;

class ReviewTools : public QObject
{
    Q_OBJECT
public:
    explicit ReviewTools(ReviewHost& host);
    ~ReviewTools() override;

    // Hooks of the main window.
    void OnPlaybackStarted();
    void OnGsensorReset();
    void OnListsRebuilt();

    // Playback speed: one step slower or faster (clamped at the ends), or back to 1x.
    void StepSpeed(int direction);
    void ResetSpeed();
    double speed() const { return kReviewSpeeds[size_t(m_speedIndex)]; }
    // One frame forward (+1) or back (-1) while paused; false when nothing moved.
    bool StepFrame(int direction);

    // The pictures of every channel at the moment on screen, saved as PNG aside; the
    // banner and stillsSaved follow once they are written. False when nothing is shown.
    bool SaveStills();

    // The event marks of the open recording (ms, as the G-sensor track times them).
    const std::vector<uint32_t>& marks() const { return m_marks; }
    // Seeks to the first mark after the position; false when there is none.
    bool JumpToNextMark();

    // GPX or KML of a file row's recording, or of every recording of a date row, through
    // the file chooser. True when a file was written.
    bool SaveRecordingTrack(int fileRow, TrackFormat format);
    bool SaveDayTrack(int dateRow, TrackFormat format);

    // The menus the lists show on a right click (the caller owns them).
    QMenu* FileRowMenu(int row);
    QMenu* DateRowMenu(int row);
    QMenu* HourRowMenu(int row);

    // Opens a recording of the listed day and seeks it to the moment.
    bool OpenAt(const QString& name, double seconds);
    DayRouteFeed* dayRoute() const { return m_route; }

    // The key table (F1 or '?'): opened, or raised when it is open already; not modal.
    void ShowKeyTable();
    KeyTable* keyTable() const;
    // The clip marks and the clip window.
    ClipTools& clips() { return *m_clips; }

    // The text over the video now (empty when none).
    const QString& banner() const { return m_banner; }
    QString cornerMark() const;

    // How the file chooser is asked (suggested path, filter); tests answer instead.
    using ChooseSaveFile =
        std::function<QString(QWidget* owner, const QString& suggested, const QString& filter)>;
    void setChooseSaveFile(ChooseSaveFile choose) { m_chooseSaveFile = std::move(choose); }
    // More actions of a file row's menu (the blur tool's), given the row's recording.
    using RecordingActions = std::function<void(QMenu* menu, const QString& name)>;
    void setRecordingActions(RecordingActions add) { m_recordingActions = std::move(add); }

Q_SIGNALS:
    // The stills asked for by SaveStills are written: the paths (empty when none could be).
    void stillsSaved(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(KeyAction action);
    void ShowBanner(const QString& text, int ms);
    void RepaintLayers();
    void ApplySpeed();
    bool SaveTracks(const std::vector<RecordingTrack>& tracks, const QString& title,
                    const QString& suggestedStem, TrackFormat format);
    RecordingTrack TrackOf(const QString& name);
    void ShowContextMenu(QWidget* list, const QPoint& pos);

    ReviewHost& m_host;
    std::vector<uint32_t> m_marks;
    int m_speedIndex = kNormalSpeedIndex;
    QString m_banner;
    QTimer m_bannerTimer;
    std::vector<QPointer<PaintOverlay>> m_videoLayers;
    QPointer<PaintOverlay> m_gsensorLayer;
    QPointer<PaintOverlay> m_sliderLayer;
    DayRouteFeed* m_route = nullptr;
    QPointer<KeyTable> m_keyTable;
    QString m_routeKey;
    QHash<QString, RecordingTrack> m_trackCache; // by card root + name
    ChooseSaveFile m_chooseSaveFile;
    RecordingActions m_recordingActions;
    std::unique_ptr<ClipTools> m_clips;
    // Last, so that it goes first: it waits for the stills under way, and no answer comes
    // once the tools are going.
    std::unique_ptr<Courier> m_stills = std::make_unique<Courier>(this);
    std::uint64_t m_stillGeneration = 0;
};

} // namespace tovra

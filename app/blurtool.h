// The blur tool of the main window: the boxes to blur in the open recording, drawn, moved,
// resized and deleted with the mouse on either video panel while the recording is paused,
// followed through the recording by the tracker from each box the user set, found by the
// detector on request, shown over the video as they will be blurred while the tool is on,
// and kept in the viewer's box folder after every change (never on the card).
//
// The B key and the menus turn it on and off; on, what leaves the viewer is blurred (the
// window's blur switch is the tool's). Delete removes the chosen box.
//
// Threads: UI thread. Owned by the main window, which calls OnRecordingOpened; it sees the
// window through the review host. Tracking and finding run aside on the tool's courier,
// each job on its own copy of what it needs, reading the recording's pictures through its
// own decoder; answers come back to the UI thread with the recording's generation, and an
// answer for a recording no longer open, or for a box the user changed meanwhile, is
// dropped.
#pragma once

#include "app/picturemap.h"
#include "courier/courier.h"
#include "privacy/boxedit.h"
#include "privacy/boxstore.h"
#include "skin/keymap.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class QMenu;
class QPainter;
class QProgressDialog;

namespace tovra
{

class KuvBinding;
class RecordingPackets;
class ReviewHost;
class VideoPanel;

class BlurTool : public QObject
{
    Q_OBJECT
public:
    // A handle of its own on the card for a worker (null when there is no card).
    using CardHandle = std::function<std::unique_ptr<KuvBinding>()>;
    // on: the window's blur switch, which the tool turns; store: the box folder; card: how
    // the tool reads the next recording of the trip to carry a box on into it.
    BlurTool(ReviewHost& host, const privacy::BoxStore& store, bool& on, CardHandle card = {});
    ~BlurTool() override;

    // The main window opened a recording (or a photo): its boxes are loaded, and jobs of the
    // recording before are cancelled.
    void OnRecordingOpened();

    void Toggle();
    bool on() const { return m_on; }

    // "find faces and plates" over the open recording, both channels, with a progress window
    // and its cancel. False when nothing can be searched (no video, a copy of it, finding
    // already under way).
    bool FindFacesAndPlates();
    void CancelFind();
    bool finding() const { return m_find != nullptr; }

    // Deletes the chosen box's track; false when none is chosen.
    bool DeleteSelected();

    // The actions of the recording's menus: the tool on/off, and the find command when name
    // is the open recording (empty: the open one).
    void AddRecordingActions(QMenu* menu, const QString& name = QString());

    const privacy::BoxSet& boxes() const { return m_set; }
    int selected() const { return m_selected; }
    // Tracking jobs whose answer is still to come.
    int tracking() const { return m_tracking; }
    // Boxes being carried on into the next recording of the trip.
    int carrying() const { return m_carrying; }
    // What the panels say of the tool (empty while off).
    QString statusText() const;
    // Why the open recording's box file was refused (then edits are not saved over it).
    const QString& refused() const { return m_refused; }
    // Where panel (0 front, 1 rear) shows its channel's picture.
    PictureMap MapOf(int panel) const;

Q_SIGNALS:
    // The set changed and was kept (or could not be: refused() or a write error).
    void boxesChanged();
    // A tracking or find job's answer was taken into the set, or dropped.
    void jobDone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Drag {
        int panel = 0;
        int track = 0; // 0: a box being drawn
        privacy::Grip grip = privacy::Grip::Inside;
        cv::Point start;
        cv::Rect from;
        cv::Rect now;
    };

    bool HandleKey(KeyAction action);
    bool OnPanelMouse(int panel, QEvent* event);
    void ShowPanelMenu(const QPoint& global, std::optional<int> track);
    void PaintPanel(int panel, QPainter& painter, const QImage* picture, QSize size);
    bool Editable() const;
    bool Paused() const;
    int PictureNow(int channel) const;
    int64_t TimeOf(int channel, int picture) const;
    std::vector<privacy::ShownBox> ShownOn(int panel) const;
    void Commit(const Drag& drag);
    void Keep();
    void Track(int track, int picture, const cv::Rect& rect);
    void Repaint();
    void EndFind();
    // After a track was followed: carries it on into the next recording of the trip when
    // the tracker still had the target at the recording's last picture.
    void CarryOn(int track);

    ReviewHost& m_host;
    const privacy::BoxStore& m_store;
    bool& m_on;
    CardHandle m_card;
    // Raised when the tool goes: the carries, which outlive the recording they came from.
    std::shared_ptr<std::atomic<bool>> m_closing = std::make_shared<std::atomic<bool>>(false);
    int m_carrying = 0;
    std::array<QPointer<VideoPanel>, 2> m_panels;

    // The open recording.
    std::uint64_t m_generation = 0;
    privacy::BoxSet m_set;
    QString m_refused;
    std::shared_ptr<const RecordingPackets> m_packets;
    std::array<std::vector<int64_t>, 2> m_times; // each channel's pictures, ms
    std::array<QSize, 2> m_sizes;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    // Each track's edit count: a tracking answer from before the last edit is dropped.
    std::map<int, int> m_edits;
    int m_tracking = 0;

    int m_selected = 0;
    std::optional<Drag> m_drag;

    struct Find {
        std::shared_ptr<std::atomic<int>> done, total;
        std::shared_ptr<std::atomic<bool>> cancel;
        QPointer<QProgressDialog> window;
    };
    std::unique_ptr<Find> m_find;

    // Last, so that it goes first: it waits for the jobs under way (cancelled first).
    std::unique_ptr<Courier> m_courier = std::make_unique<Courier>(this);
};

} // namespace tovra

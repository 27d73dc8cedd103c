/*
 * Lets the user draw, move and delete blur boxes on the paused video panels, and has them followed
 * through the recording. Mouse events become a Drag, which Commit turns into a change of m_set on
 * release; Keep then saves and repaints, and Track starts a job that fills in the other pictures.
 * When a track reaches the last picture, CarryOn takes it into the next recordings. Jobs get
 * copies or shared pointers and hand their results to an answer function, which alone touches the
 * members. Opening another recording starts a new generation, so answers for the old one are not
 * mixed in.
 */
#include "app/blurtool.h"

#include "app/blurcarry.h"
#include "app/blurpaint.h"
#include "app/recordingpictures.h"
#include "app/reviewhost.h"
#include "app/windowstate.h"
#include "catalogue/kuvbinding.h"
#include "playback/videopanel.h"
#include "privacy/boxtracker.h"
#include "privacy/detector.h"
#include "privacy/findtargets.h"
#include "skin/skinmenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace tovra
{

namespace
{
// Off by default; QT_LOGGING_RULES="tovra.blur=true" turns it on.
Q_LOGGING_CATEGORY(lcBlur, "tovra.blur", QtCriticalMsg)

// How near an edge, in panel pixels, a press takes the edge.
constexpr double kGripReach = 6;
// The shortest side of a drawn box, in picture pixels: a click draws nothing.
constexpr int kMinSide = 6;
// How long after a track's last box it is still shown: a frame and a half of 30 pictures a
// second, so that a moment between two pictures shows the earlier one's boxes.
constexpr int64_t kShowSlackMs = 50;

// Panels and channels share their numbers here: 0 is the front and any other is the rear. The same
// number indexes m_times and m_sizes.
privacy::Channel ChannelOf(int panel)
{
    return panel == 0 ? privacy::Channel::Front : privacy::Channel::Rear;
}

} // namespace

BlurTool::BlurTool(ReviewHost& host, const privacy::BoxStore& store, bool& on, CardHandle card)
    : m_host(host), m_store(store), m_on(on), m_card(std::move(card)),
      m_cancel(std::make_shared<std::atomic<bool>>(false))
{
    const std::vector<QWidget*> panels = host.surfaces().videoPanels;
    for (size_t k = 0; k < panels.size() && k < m_panels.size(); ++k) {
        auto* panel = qobject_cast<VideoPanel*>(panels[k]);
        if (!panel)
            continue;
        // The slot keeps the panel's own index even when an earlier entry was skipped, because
        // that index also selects the channel.
        m_panels[k] = panel;
        panel->installEventFilter(this);
        panel->SetOverlay([this, k](QPainter& p, const QImage* picture, QSize size) {
            PaintPanel(int(k), p, picture, size);
        });
    }
    // The filter on the application is there for the keys, which may be sent to objects other than
    // the panels.
    qApp->installEventFilter(this);
}

BlurTool::~BlurTool()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // Two flags are needed: m_cancel stops the tracking jobs of the open recording, while
    // m_closing stops the carries, which outlast a change of recording.
    m_cancel->store(true);
    m_closing->store(true);
    if (m_find)
        m_find->cancel->store(true);
    // The overlays hold this pointer and the panels may live longer than the tool, so they are
    // taken off here.
    for (const auto& panel : m_panels)
        if (panel)
            panel->SetOverlay({});
    if (m_find && m_find->window)
        delete m_find->window.data();
}

// ---- the open recording ----

void BlurTool::OnRecordingOpened()
{
    // Switches the tool to the recording now playing. A photo is treated as no recording: empty
    // name, no packets, no picture times, and so nothing to edit.
    const NowPlaying& now = m_host.nowPlaying();
    const bool photo = now.m_nPlaybackKind == PlaybackKind::Photo;
    // The same recording started again keeps its edits and the jobs under way.
    if (!photo && !m_set.recording.empty() && now.m_strFileName.toStdString() == m_set.recording &&
        now.m_playSource.Packets() == m_packets) {
        Repaint();
        return;
    }
    // The old flag is raised first and then replaced by a fresh one. Jobs under way hold the old
    // flag by shared pointer, so they still see it raised, while new jobs start with a lowered
    // one.
    m_cancel->store(true);
    m_courier->Drop(m_generation);
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    ++m_generation;
    // Counts only jobs of the current generation, so it starts again at zero. m_carrying is left
    // alone, since carries run under generation 0 and their answers still come.
    m_tracking = 0;
    m_edits.clear();
    m_selected = 0;
    m_drag.reset();
    EndFind();
    const std::string name = photo ? std::string() : now.m_strFileName.toStdString();
    m_packets = photo ? nullptr : now.m_playSource.Packets();
    for (int c = 0; c < 2; ++c) {
        // Both channels are filled even when one has no pictures; its list is then empty and
        // TimeOf falls back to the playing position.
        m_times[size_t(c)] = m_packets ? PictureTimes(*m_packets, c) : std::vector<int64_t>{};
        m_sizes[size_t(c)] = QSize();
        if (m_packets)
            for (const PacketStream& s : m_packets->Streams())
                if (s.kind == PacketStream::Kind::Video && s.channel == c)
                    m_sizes[size_t(c)] = QSize(s.width, s.height);
    }
    privacy::BoxStore::Loaded loaded =
        name.empty() ? privacy::BoxStore::Loaded{} : m_store.Load(name);
    m_set = std::move(loaded.set);
    // Set after the move, which replaces the whole set. The check for the same recording above,
    // Editable and the carry's answer all compare against this name.
    m_set.recording = name;
    // Kept for as long as the recording is open: a text here makes Keep hold back from saving and
    // adds a note to the status.
    m_refused = QString::fromStdString(loaded.refused);
    if (!m_refused.isEmpty())
        qCWarning(lcBlur, "box file of %s refused: %s", name.c_str(), qPrintable(m_refused));
    Repaint();
}

// A drag in progress is given up without a commit. The boxes, the selection and the running jobs
// stay as they are.
void BlurTool::Toggle()
{
    m_on = !m_on;
    m_drag.reset();
    qCInfo(lcBlur, "blur tool %s", m_on ? "on" : "off");
    Repaint();
}

bool BlurTool::Paused() const
{
    const NowPlaying& playing = m_host.nowPlaying();
    return playing.m_nPlayState == kPlayPaused && playing.m_nPlaybackKind != PlaybackKind::Photo;
}

bool BlurTool::Editable() const
{
    // Boxes belong to pictures of the recording, which only a recording read from the card
    // counts; a playable copy takes none.
    return m_on && Paused() && !m_set.recording.empty() && m_packets;
}

// A negative result means there is no picture at the position; Commit then changes nothing.
int BlurTool::PictureNow(int channel) const
{
    return PictureAtTime(m_times[size_t(channel)], m_host.PositionMs());
}

int64_t BlurTool::TimeOf(int channel, int picture) const
{
    const auto& times = m_times[size_t(channel)];
    return picture >= 0 && picture < int(times.size()) ? times[size_t(picture)]
                                                       : m_host.PositionMs();
}

// Gives the mapping between a panel's pixels and its picture's. An empty map stands for a panel
// that is missing; callers test Valid before they use it.
PictureMap BlurTool::MapOf(int panel) const
{
    if (panel < 0 || panel >= int(m_panels.size()) || !m_panels[size_t(panel)])
        return {};
    const VideoPanel* p = m_panels[size_t(panel)];
    QSize picture = m_sizes[size_t(panel)];
    // The size of the frame on screen goes before the size named in the stream, which serves only
    // until a frame has been painted.
    if (const VideoFrame frame = p->PaintedFrame(); frame && !frame->isNull())
        picture = frame->size();
    PictureMap map(picture, p->size(), false);
    // The mirror and flip settings apply to the second panel only, so its boxes have to be turned
    // with the picture.
    if (panel == 1)
        map.SetTurn(m_host.orientation().m_Mirror_state != 0,
                    m_host.orientation().m_Flip_state != 0);
    return map;
}

std::vector<privacy::ShownBox> BlurTool::ShownOn(int panel) const
{
    // Paused, the picture at rest is the one at the position; its own time is the picture's.
    const int channel = panel;
    const int picture = PictureNow(channel);
    const int64_t at = picture >= 0 ? TimeOf(channel, picture) : m_host.PositionMs();
    return privacy::ShownBoxesAt(m_set, ChannelOf(panel), at, kShowSlackMs);
}

// Names one activity at a time: a search hides the tracking note, and carries into other
// recordings are not shown. The note on an unreadable box file is added in either case.
QString BlurTool::statusText() const
{
    if (!m_on)
        return {};
    QString text = tr("블러 편집");
    if (m_find)
        text += QStringLiteral(" · ") + tr("찾는 중");
    else if (m_tracking > 0)
        text += QStringLiteral(" · ") + tr("추적 중");
    if (!m_refused.isEmpty())
        text += QStringLiteral(" · ") + tr("상자 파일을 읽지 못했습니다");
    return text;
}

// ---- painting ----

void BlurTool::PaintPanel(int panel, QPainter& painter, const QImage* picture, QSize size)
{
    // Sets up what is drawn on one panel from the current state. The overlay stays installed while
    // the tool is off, so this test is what keeps the panel clear.
    if (!m_on || m_set.recording.empty())
        return;
    BlurPaint what;
    what.map = MapOf(panel);
    what.boxes = ShownOn(panel);
    what.selected = m_selected;
    // The set is not changed until the button is released. A new box is passed as pending, and a
    // moved one replaces its rectangle in this local copy only.
    if (m_drag && m_drag->panel == panel) {
        if (m_drag->track == 0)
            what.pending = m_drag->now;
        else
            for (privacy::ShownBox& box : what.boxes)
                if (box.track == m_drag->track)
                    box.rect = m_drag->now;
    }
    // The status once, on the first panel shown.
    const bool first = panel == 0 ? (m_panels[0] && m_panels[0]->isVisible())
                                  : !(m_panels[0] && m_panels[0]->isVisible());
    if (first)
        what.status = statusText();
    PaintBlurBoxes(painter, picture, size, what);
}

void BlurTool::Repaint()
{
    for (const auto& panel : m_panels)
        if (panel)
            panel->update();
}

// ---- keys, mouse and menus ----

bool BlurTool::eventFilter(QObject* watched, QEvent* event)
{
    for (size_t k = 0; k < m_panels.size(); ++k)
        if (m_panels[k] && watched == m_panels[k].data())
            return OnPanelMouse(int(k), event);
    // Like the window's other keys: on release, at the window, not while held down.
    if (const KeyBinding* binding = ReleasedKey(watched, event, m_host.owner()->windowHandle()))
        HandleKey(binding->action);
    // A handled key is not swallowed; it still goes on to its receiver.
    return false;
}

bool BlurTool::HandleKey(KeyAction action)
{
    switch (action) {
    case KeyAction::BlurTool:
        Toggle();
        return true;
    case KeyAction::BlurDelete:
        return m_on && DeleteSelected();
    default:
        return false;
    }
}

// Handles one mouse event of a panel; true keeps it from the panel itself. While the tool is on,
// the right button opens the menu even during playback, but drawing and moving need Editable.
bool BlurTool::OnPanelMouse(int panel, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const PictureMap map = MapOf(panel);
    if (!m_on || !map.Valid())
        return false;
    const QPointF at = mouse->position();
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
        std::optional<int> track;
        if (Editable())
            if (const auto point = map.ToPicture(at))
                if (const auto touch = privacy::TouchAt(ShownOn(panel), *point, kMinSide))
                    track = touch->track;
        ShowPanelMenu(mouse->globalPosition().toPoint(), track);
        return true;
    }
    if (!Editable())
        return false;
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        const auto point = map.ToPicture(at);
        // A press beside the picture is taken but starts no drag.
        if (!point)
            return true;
        Drag drag;
        drag.panel = panel;
        drag.start = *point;
        if (const auto touch =
                privacy::TouchAt(ShownOn(panel), *point, map.PicturePixels(kGripReach))) {
            // The box as it was at the press is kept in from. Each move is computed from it and
            // the press point, not from the previous step, so rounding and clamping do not add up.
            for (const privacy::ShownBox& box : ShownOn(panel))
                if (box.track == touch->track)
                    drag.from = box.rect;
            drag.track = touch->track;
            drag.grip = touch->grip;
            drag.now = drag.from;
            m_selected = touch->track;
        } else {
            // A press on free ground clears the selection and leaves the drag's track at 0, which
            // marks a new box.
            m_selected = 0;
        }
        m_drag = drag;
        Repaint();
        return true;
    }
    // With no drag on this panel, moves go on to the panel, while the remaining clicks and
    // releases are swallowed as long as boxes can be edited.
    if (!m_drag || m_drag->panel != panel)
        return type != QEvent::MouseMove;
    // Clamped, so a drag that leaves the picture goes on along its edge instead of stopping.
    const cv::Point point = map.ToPictureClamped(at);
    const cv::Size size(map.Picture().width(), map.Picture().height());
    // While drawing, a side of 1 is enough for the box to show from the start. The release
    // measures again with kMinSide, and Commit drops an empty result.
    if (m_drag->track == 0)
        m_drag->now = privacy::Spanned(m_drag->start, point, size, 1);
    else
        m_drag->now =
            privacy::Dragged(m_drag->from, m_drag->grip, point - m_drag->start, size, kMinSide);
    if (type == QEvent::MouseButtonRelease) {
        if (m_drag->track == 0)
            m_drag->now = privacy::Spanned(m_drag->start, point, size, kMinSide);
        const Drag done = *m_drag;
        // Cleared before the commit, so that painting and the listeners of boxesChanged see the
        // set and not the finished drag.
        m_drag.reset();
        Commit(done);
    }
    m_panels[size_t(panel)]->update();
    return true;
}

void BlurTool::ShowPanelMenu(const QPoint& global, std::optional<int> track)
{
    QMenu* menu = NewSkinMenu(m_host.owner());
    if (track) {
        // The box under the pointer becomes the selected one, because the delete action works on
        // the selection.
        m_selected = *track;
        Repaint();
        QAction* remove = menu->addAction(tr("블러 상자 지우기\tDelete"));
        connect(remove, &QAction::triggered, this, [this] { DeleteSelected(); });
        menu->addSeparator();
    }
    AddRecordingActions(menu);
    // Runs until the menu closes; the chosen action has been triggered by then, so the menu can be
    // deleted.
    menu->exec(global);
    delete menu;
}

void BlurTool::AddRecordingActions(QMenu* menu, const QString& name)
{
    // An empty name stands for the open recording. The search is offered for that one only, since
    // it reads m_packets, and only while no other search runs.
    const bool open = name.isEmpty() || name.toStdString() == m_set.recording;
    QAction* toggle = menu->addAction(tr("블러 도구\tB"));
    toggle->setCheckable(true);
    toggle->setChecked(m_on);
    connect(toggle, &QAction::triggered, this, [this] { Toggle(); });
    QAction* find = menu->addAction(tr("얼굴과 번호판 찾기..."));
    find->setEnabled(open && m_packets != nullptr && !m_find);
    connect(find, &QAction::triggered, this, [this] { FindFacesAndPlates(); });
}

// ---- edits ----

void BlurTool::Commit(const Drag& drag)
{
    const int channel = drag.panel;
    const int index = PictureNow(channel);
    if (index < 0)
        return;
    const int64_t timeMs = TimeOf(channel, index);
    if (drag.track == 0) {
        if (drag.now.empty())
            return;
        m_selected = privacy::AddDrawn(m_set, ChannelOf(channel), index, timeMs, drag.now);
        // Counted before Track is called, which takes the new number along with its job.
        ++m_edits[m_selected];
        qCInfo(lcBlur, "box drawn %d at picture %d", m_selected, index);
        Keep();
        Track(m_selected, index, drag.now);
        return;
    }
    // A click without movement only selects the box: no key box is set and no job starts.
    if (drag.now == drag.from)
        return;
    privacy::SetKeyBox(m_set, drag.track, index, timeMs, drag.now);
    ++m_edits[drag.track];
    qCInfo(lcBlur, "box %d moved at picture %d", drag.track, index);
    Keep();
    Track(drag.track, index, drag.now);
}

bool BlurTool::DeleteSelected()
{
    if (m_selected == 0 || !m_set.Remove(m_selected))
        return false;
    qCInfo(lcBlur, "box %d deleted", m_selected);
    // The count goes with the track. An answer still to come finds no track of that id and changes
    // nothing.
    m_edits.erase(m_selected);
    m_selected = 0;
    Keep();
    return true;
}

// Every change of the set in this class ends here, so that saving, repainting and the signal go
// together. A failed save leaves the boxes in memory, where the next change tries again.
void BlurTool::Keep()
{
    if (!m_refused.isEmpty()) {
        // The file that could not be read is the user's earlier work: it is not replaced.
        qCWarning(lcBlur, "box file refused earlier; changes not saved");
    } else if (std::string error; !m_store.Save(m_set, error)) {
        qCWarning(lcBlur, "boxes not saved: %s", error.c_str());
        m_host.ShowNotify(tr("블러"), tr("블러 상자를 저장하지 못했습니다."), 0, kMessageFormat);
    }
    Repaint();
    Q_EMIT boxesChanged();
}

void BlurTool::Track(int track, int picture, const cv::Rect& rect)
{
    const privacy::BoxTrack* found = m_set.Find(track);
    if (!found || !m_packets)
        return;
    // The job takes its own copy of the track; its answer replaces the track whole.
    auto copy = std::make_shared<privacy::BoxTrack>(*found);
    auto ok = std::make_shared<bool>(false);
    const int channel = int(found->channel);
    // The number of the edit this job answers. If the box is moved at edit 2 and again at edit 3
    // before the first job ends, the first answer finds 3 in m_edits and is passed over.
    const int edit = m_edits[track];
    ++m_tracking;
    m_courier->Run(
        m_generation,
        [packets = m_packets, cancel = m_cancel, copy, ok, channel, picture, rect] {
            // Runs off the UI thread, so it uses only what was captured. The captured shared
            // pointers also keep the packets and the flag alive if another recording is opened
            // meanwhile.
            auto pictures = RecordingPictures::Open(packets, channel);
            if (!pictures)
                return;
            privacy::JobControl control;
            control.cancel = cancel.get();
            *ok = privacy::MoveBox(*copy, picture, rect, *pictures, {}, control);
        },
        [this, copy, ok, track, edit](std::uint64_t) {
            // Lowered for every answer, also for a failed or outdated job, or the status would go
            // on showing the tracking note.
            --m_tracking;
            privacy::BoxTrack* now = m_set.Find(track);
            // A box the user changed again meanwhile has a newer job on its way.
            if (*ok && now && m_edits[track] == edit) {
                // Only the boxes are taken over; the track's id, channel and kind stay those in
                // the set.
                now->boxes = copy->boxes;
                qCInfo(lcBlur, "box %d tracked over %zu pictures", track, now->boxes.size());
                Keep();
                CarryOn(track);
            } else {
                Repaint();
            }
            Q_EMIT jobDone();
        });
}

// Starts the carry into the following recordings when the track ends on the last picture with the
// target still in view. Does nothing without a card handle to read from.
void BlurTool::CarryOn(int track)
{
    const privacy::BoxTrack* found = m_set.Find(track);
    const int channel = found ? int(found->channel) : 0;
    const auto& times = m_times[size_t(channel)];
    if (!found || found->boxes.empty() || times.empty() || !m_card)
        return;
    const auto& [last, box] = *found->boxes.rbegin();
    // With 1800 pictures the last box must be at index 1799.
    if (last != int(times.size()) - 1 || box.state == privacy::BoxState::Lost)
        return;
    // The names are copied out here on the UI thread, because the job must not read the window's
    // lists.
    QStringList names;
    const RecordingLists& lists = m_host.lists();
    for (int r = 0; r < lists.FileCount(); ++r)
        names << lists.FileText(r, 3);
    std::shared_ptr<KuvBinding> card = m_card();
    if (!card)
        return;
    auto carried = std::make_shared<std::vector<Carried>>();
    const QString from = QString::fromStdString(m_set.recording);
    const int64_t lastMs = times.back();
    const privacy::Channel on = found->channel;
    const cv::Rect rect = box.rect;
    ++m_carrying;
    // Generation 0 is never dropped: the carry belongs to the next recordings, not the open
    // one.
    m_courier->Run(
        0,
        [card, closing = m_closing, carried, names, from, lastMs, on, rect] {
            // This flag is raised only when the tool is destroyed, so opening another recording
            // does not stop a carry.
            privacy::JobControl control;
            control.cancel = closing.get();
            *carried = CarryAlongTrip(names, from, lastMs, rect,
                                      [&](const std::string& next, const cv::Rect& at) {
                                          return CarryTrack(*card, next, on, at, control);
                                      });
        },
        [this, carried, track](std::uint64_t) {
            --m_carrying;
            for (Carried& c : *carried) {
                // The user may have opened this recording while the carry ran. The track must then
                // go into the set in memory; written to the file alone, it would be lost at the
                // next Keep.
                if (c.recording == m_set.recording) {
                    PutCarried(m_set, std::move(c.track), track);
                    Keep();
                } else {
                    privacy::BoxStore::Loaded loaded = m_store.Load(c.recording);
                    std::string error;
                    if (!loaded.refused.empty()) {
                        qCWarning(lcBlur, "box file of %s refused; nothing carried",
                                  c.recording.c_str());
                        // The later recordings are given up too, so the carried chain has no gap
                        // in it.
                        break;
                    }
                    loaded.set.recording = c.recording;
                    PutCarried(loaded.set, std::move(c.track), track);
                    if (!m_store.Save(loaded.set, error)) {
                        qCWarning(lcBlur, "carried box not saved: %s", error.c_str());
                        break;
                    }
                }
                qCInfo(lcBlur, "box %d carried on into %s", track, c.recording.c_str());
            }
            Q_EMIT jobDone();
        });
}

// ---- finding ----

bool BlurTool::FindFacesAndPlates()
{
    // True means that a search was started, not that anything was found. A second search is
    // refused until the first one's answer has come.
    if (!m_packets || m_find)
        return false;
    m_find = std::make_unique<Find>();
    // The job and the window's timer share these counters by pointer, so they stay valid for both
    // after m_find has been reset.
    m_find->done = std::make_shared<std::atomic<int>>(0);
    m_find->total = std::make_shared<std::atomic<int>>(0);
    m_find->cancel = std::make_shared<std::atomic<bool>>(false);
    auto* window = new QProgressDialog(tr("얼굴과 번호판을 찾고 있습니다..."), tr("취소"), 0, 100,
                                       m_host.owner());
    window->setWindowTitle(tr("얼굴과 번호판 찾기"));
    window->setWindowModality(Qt::NonModal);
    // By default the dialog resets and hides itself on reaching its maximum. Here it stays until
    // EndFind removes it, since the answer may still be on its way at 100.
    window->setAutoClose(false);
    window->setAutoReset(false);
    window->setMinimumDuration(0);
    window->setStyleSheet(QStringLiteral("QProgressDialog { background: #22262a; color: #e0e0e0; }"
                                         "QLabel { color: #e0e0e0; }"));
    connect(window, &QProgressDialog::canceled, this, [this] { CancelFind(); });
    auto* timer = new QTimer(window);
    connect(timer, &QTimer::timeout, window, [window, done = m_find->done, total = m_find->total] {
        // The lower bound of 1 avoids a division by zero. With 900 of 3600 pictures done the bar
        // stands at 25.
        const int all = std::max(1, total->load());
        window->setValue(std::min(100, done->load() * 100 / all));
    });
    timer->start(200);
    window->show();
    m_find->window = window;

    auto found = std::make_shared<std::optional<std::vector<privacy::BoxTrack>>>();
    auto noDetector = std::make_shared<bool>(false);
    // Taken before the job starts, which then does not need m_times.
    const std::array<int, 2> counts{int(m_times[0].size()), int(m_times[1].size())};
    m_find->total->store(counts[0] + counts[1]);
    m_courier->Run(
        m_generation,
        [packets = m_packets, cancel = m_find->cancel, done = m_find->done, found, counts,
         noDetector] {
            privacy::Detector detector;
            if (!detector.Load()) {
                *noDetector = true;
                return;
            }
            std::vector<privacy::BoxTrack> all;
            for (int c = 0; c < 2; ++c) {
                auto pictures = RecordingPictures::Open(packets, c);
                if (!pictures)
                    continue;
                // The rear channel counts on from the front's total: with 1800 front pictures,
                // rear picture 300 is stored as 2100.
                const int before = c == 0 ? 0 : counts[0];
                privacy::JobControl control;
                control.cancel = cancel.get();
                control.progress = [done, before](int d, int) { done->store(before + d); };
                auto tracks = privacy::FindTargets(*pictures, ChannelOf(c), detector, {}, control);
                // A search that gives no result leaves found empty, so the front's tracks are
                // dropped as well and the set gets all or nothing. A channel that cannot be opened
                // is only skipped.
                if (!tracks)
                    return;
                for (privacy::BoxTrack& t : *tracks)
                    all.push_back(std::move(t));
            }
            *found = std::move(all);
        },
        [this, found, noDetector](std::uint64_t) {
            // Done first, so that the window is gone and a new search is possible whatever the
            // result was.
            EndFind();
            if (*noDetector)
                m_host.ShowNotify(tr("얼굴과 번호판 찾기"),
                                  tr("얼굴과 번호판을 찾는 데 필요한 파일이 없습니다."), 0,
                                  kMessageFormat);
            // Covers a cancelled search and a missing detector alike: the set stays as it was, but
            // jobDone is still sent.
            if (!*found) {
                Repaint();
                Q_EMIT jobDone();
                return;
            }
            for (privacy::BoxTrack& t : **found)
                m_set.Add(std::move(t));
            qCInfo(lcBlur, "found %zu targets", (*found)->size());
            // Switches the tool on, as the boxes are painted only then.
            m_on = true;
            Keep();
            Q_EMIT jobDone();
        });
    Repaint();
    return true;
}

// Only raises the flag. m_find stays until the answer arrives, so the menu offers no new search
// before that.
void BlurTool::CancelFind()
{
    // The job ends soon after; its answer takes nothing.
    if (m_find)
        m_find->cancel->store(true);
}

// Called by the search's own answer, and by OnRecordingOpened, which has dropped that answer and
// must clear up itself. Does nothing when no search is running.
void BlurTool::EndFind()
{
    if (!m_find)
        return;
    m_find->cancel->store(true);
    if (m_find->window)
        m_find->window->deleteLater();
    m_find.reset();
}

} // namespace tovra

/*
 * Keeps a start and an end mark on the camera's clock, paints them over the position slider and
 * the file list, and opens the clip window on a stretch of time. MarkIn and MarkOut take the
 * moment on screen from MarkHere; the paint functions and OpenMarked then read the stored marks,
 * so a change to a mark is followed by Repaint. The recording, hour and day entries work out their
 * stretch from the card's list instead. All these paths end in the private Open, which checks the
 * card, sets up the window and keeps a guarded pointer to it.
 */
#include "app/cliptools.h"

#include "app/reviewhost.h"
#include "catalogue/librarycard.h"
#include "catalogue/recordingname.h"
#include "catalogue/skinlistctrl.h"
#include "clip/clipplan.h"
#include "playback/mediaplayer.h"
#include "playback/reviewoverlay.h"
#include "skin/bitmapslider.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace tovra
{

// Off by default; QT_LOGGING_RULES="tovra.clip=true" turns it on.
namespace
{
Q_LOGGING_CATEGORY(lcClip, "tovra.clip", QtCriticalMsg)
}

// Either surface may be null; its layer then stays null and Repaint passes over it.
ClipTools::ClipTools(ReviewHost& host) : m_host(host)
{
    const ReviewSurfaces surfaces = host.surfaces();
    if (CBitmapSlider* slider = surfaces.position)
        m_sliderLayer =
            new PaintOverlay(slider, [this](QPainter& p, QSize size) { PaintSlider(p, size); });
    if (CSkinListCtrl* list = surfaces.fileList) {
        // Over the list's frame, not its viewport: the viewport moves its children when the
        // list scrolls.
        m_listLayer = new PaintOverlay(list, [this](QPainter& p, QSize) { PaintList(p); });
        // The layer stays still while the rows move under it, so the signs must be drawn anew at
        // each scroll step.
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Repaint(); });
    }
}

ClipTools::~ClipTools() = default;

// ---- marks ----

std::optional<ClipMark> ClipTools::MarkHere() const
{
    // Photos and a stopped player give no mark, nor does a name that holds no readable moment,
    // because the camera time is counted from that moment.
    const NowPlaying& playing = m_host.nowPlaying();
    if (playing.m_nPlayState == kPlayStopped || playing.m_nPlaybackKind == PlaybackKind::Photo)
        return std::nullopt;
    const QString name = playing.m_strFileName;
    const std::optional<int64_t> start = clip::ParseMoment(name.toStdString());
    if (!start)
        return std::nullopt;
    ClipMark mark;
    mark.name = name;
    // The position is held at 0 or above before it is added to the start, so both times of the
    // mark agree. A start of 1,000,000 ms and a position of 2,500 ms give a camera time of
    // 1,002,500.
    mark.atMs = std::max<int64_t>(0, m_host.PositionMs());
    mark.cameraMs = *start + mark.atMs;
    return mark;
}

namespace
{

void PrintMark(const char* which, const std::optional<ClipMark>& mark)
{
    if (!mark)
        return;
    // The cast matches %lld on platforms where int64_t is not long long; the text from qPrintable
    // lives until the statement ends.
    qCInfo(lcClip, "clip %s %s %lld ", which, qPrintable(mark->name),
           static_cast<long long>(mark->atMs));
}

} // namespace

bool ClipTools::MarkIn()
{
    // Without a video on screen the mark stays where it was.
    std::optional<ClipMark> mark = MarkHere();
    if (!mark)
        return false;
    // The other mark is not looked at: an end before the start is accepted here and refused only
    // in OpenMarked.
    m_in = std::move(mark);
    PrintMark("in", m_in);
    Repaint();
    return true;
}

bool ClipTools::MarkOut()
{
    // Without a video on screen the mark stays where it was.
    std::optional<ClipMark> mark = MarkHere();
    if (!mark)
        return false;
    m_out = std::move(mark);
    PrintMark("out", m_out);
    Repaint();
    return true;
}

void ClipTools::ClearMarks()
{
    m_in.reset();
    m_out.reset();
    Repaint();
}

void ClipTools::Repaint()
{
    // The layers are guarded pointers, so one deleted along with its widget reads as null here.
    for (const auto& layer : {m_sliderLayer, m_listLayer})
        if (layer) {
            layer->raise();
            layer->update();
        }
}

void PaintClipSliderMarks(QPainter& painter, int height, const SliderMetrics& metrics,
                          std::optional<int64_t> inMs, std::optional<int64_t> outMs)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // The end is drawn second, so its bar covers the start's when both fall on the same pixel; the
    // flags still show, one to the right and one to the left.
    for (const bool in : {true, false}) {
        const std::optional<int64_t>& at = in ? inMs : outMs;
        if (!at)
            continue;
        // The clamp comes before the narrowing to int. With a maximum of 60,000, a mark at 65,000
        // is drawn at the slider's end.
        const int x = metrics.PosToPixel(int(std::clamp<int64_t>(*at, 0, metrics.max)));
        painter.setBrush(in ? kClipInColour : kClipOutColour);
        // A bar across the slider with a flag pointing into the clip.
        painter.drawRect(x - 1, 0, 2, height);
        // The flag is a third of the height but at least 4 pixels: a height of 30 gives 10, a
        // height of 9 gives 4.
        const int f = std::max(4, height / 3);
        painter.drawPolygon(QPolygon({QPoint(x, 0), QPoint(in ? x + f : x - f, 0), QPoint(x, f)}));
    }
    painter.restore();
}

void ClipTools::PaintSlider(QPainter& p, QSize size) const
{
    CBitmapSlider* slider = m_host.surfaces().position;
    if (m_host.nowPlaying().m_nPlayState == kPlayStopped || !slider)
        return;
    const QString& open = m_host.nowPlaying().m_strFileName;
    // Each mark is matched to the open recording by name on its own. With the start in one
    // recording and the end in the next, only the start shows while the first is on screen.
    const auto here = [&](const std::optional<ClipMark>& mark) {
        return mark && mark->name == open ? std::optional<int64_t>(mark->atMs) : std::nullopt;
    };
    PaintClipSliderMarks(p, size.height(), slider->Metrics(), here(m_in), here(m_out));
}

void ClipTools::PaintList(QPainter& p) const
{
    CSkinListCtrl* list = m_host.surfaces().fileList;
    if (!list || (!m_in && !m_out))
        return;
    // visualRect answers in viewport coordinates while the layer covers the whole list, so the
    // viewport's top is added to each row. With a viewport top of 20, a row top of 34 and a row
    // height of 18, the sign is 14 high and starts at 56.
    const QPoint offset = list->viewport()->geometry().topLeft();
    const int right = list->viewport()->geometry().right();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    font.setBold(true);
    p.save();
    p.setFont(font);
    const RecordingLists& lists = m_host.lists();
    for (int row = 0; row < lists.FileCount(); ++row) {
        const QString name = lists.FileText(row, 3);
        QString sign;
        // Both marks in one recording share a single sign, "IO".
        if (m_in && m_in->name == name)
            sign += QLatin1Char('I');
        if (m_out && m_out->name == name)
            sign += QLatin1Char('O');
        if (sign.isEmpty() || !list->model())
            continue;
        // A row the model does not have gives an empty rectangle and is skipped.
        const QRect r = list->visualRect(list->model()->index(row, 0));
        if (!r.isValid())
            continue;
        const int h = std::min(14, r.height() - 2);
        // One letter makes a sign 13 pixels wide, two make 22.
        const int w = 9 * int(sign.size()) + 4;
        const QRect tag(right - w - 3, offset.y() + r.top() + (r.height() - h) / 2, w, h);
        // The layer is not clipped to the viewport, so without this test the sign of a row
        // scrolled away would be painted over the list's frame. A row partly in view keeps its
        // sign while the sign's centre is visible.
        if (!list->viewport()->geometry().contains(tag.center()))
            continue;
        p.setPen(Qt::NoPen);
        // Only a lone end mark takes the end colour; "IO" is drawn in the start colour.
        p.setBrush(sign == QLatin1String("O") ? kClipOutColour : kClipInColour);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawRoundedRect(tag, 3, 3);
        p.setPen(QColor(0, 0, 0));
        p.drawText(tag, Qt::AlignCenter, sign);
    }
    p.restore();
}

// ---- the clip window ----

void ClipTools::Notice(const QString& message)
{
    m_host.ShowNotify(ClipDialog::Title(), message, 0, kMessageFormat);
}

ClipDialog* ClipTools::OpenMarked()
{
    if (!m_in || !m_out) {
        Notice(tr("I 키로 시작을, O 키로 끝을 표시하세요."));
        return nullptr;
    }
    // Compared on the camera's clock, since ms into a recording mean nothing across two of them:
    // 50,000 in one and 5,000 in a later one can be a valid clip. Equal times are refused.
    if (m_out->cameraMs <= m_in->cameraMs) {
        Notice(tr("클립의 끝이 시작보다 뒤에 있어야 합니다."));
        return nullptr;
    }
    return Open(m_in->cameraMs, m_out->cameraMs);
}

std::shared_ptr<const CardSeam> ClipTools::Card() const
{
    // The library's lists of the card as it was last read: nothing of the card is read here,
    // the export reads its recordings on its worker. An empty card lists nothing, so a
    // stretch on it holds no recording.
    KuvBinding* kuv = m_host.library();
    return kuv ? LibraryCardSeam(*kuv) : nullptr;
}

ClipDialog* ClipTools::Open(int64_t fromMs, int64_t toMs)
{
    return Open(Card(), fromMs, toMs);
}

// The caller hands in the card it worked the stretch out from, so the window gets that same one.
ClipDialog* ClipTools::Open(std::shared_ptr<const CardSeam> card, int64_t fromMs, int64_t toMs)
{
    if (!card) {
        Notice(tr("카드를 읽을 수 없습니다."));
        return nullptr;
    }
    // One clip window at a time: a new stretch takes the place of one not yet saving.
    if (m_window && !m_window->progress())
        m_window->close();
    // Without a fix of its own, the stretch is on the clock of the recording on screen (its
    // fixes, or the card's, may have told it), else on the user's or the desktop's.
    const NowPlaying& playing = m_host.nowPlaying();
    const RegionalSettings& regional = m_host.regional();
    const int offset = playing.m_playSource.IsEmpty() ? regional.cameraUtcOffsetMinutes
                                                      : playing.m_utcOffsetMinutes;
    auto* window = new ClipDialog(m_host.owner(), std::move(card), fromMs, toMs, offset,
                                  regional.cameraUtcOffsetSet);
    // Closing deletes the window, and m_window then turns null by itself.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setBoxStore(m_host.boxStore());
    if (m_choose)
        window->setChooseFile(m_choose);
    window->setTell([this](const QString& title, const QString& message) {
        m_host.ShowNotify(title, message, 0, 0);
    });
    // The next clip's chooser starts where the last one went.
    window->setStartFolder(m_lastFolder);
    // The folder is kept here because the window that reports it is deleted on closing.
    connect(window, &ClipDialog::saved, this,
            [this](const QString& path) { m_lastFolder = QFileInfo(path).absolutePath(); });
    // A window that is already saving was left open above; from here on window() no longer returns
    // it.
    m_window = window;
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

ClipDialog* ClipTools::OpenRecording(const QString& name)
{
    std::shared_ptr<const CardSeam> card = Card();
    const ListedRecording* entry = nullptr;
    if (card)
        for (const ListedRecording& r : card->Recordings())
            if (r.name == name.toStdString())
                entry = &r; // the last listed when a name is stored twice
    // No card and an unknown name both end here, without a notice.
    if (!entry)
        return nullptr;
    // The entry points into the card's list, so its times are copied out before the card is moved
    // on.
    const int64_t start = entry->startMs;
    // A recording listed with no length still gets an end after its start: 10,000 with a duration
    // of 0 gives 10,001.
    const int64_t end = start + std::max<int64_t>(1, entry->durationMs);
    return Open(std::move(card), start, end);
}

namespace
{

// The stretch of the card's recordings whose names pass the test: from the first one's
// start to the last one's end.
template <class Keep>
std::optional<std::pair<int64_t, int64_t>> StretchOf(const CardSeam* card, Keep keep)
{
    if (!card)
        return std::nullopt;
    std::optional<std::pair<int64_t, int64_t>> s;
    for (const ListedRecording& e : card->Recordings()) {
        if (!keep(e.name))
            continue;
        const int64_t from = e.startMs;
        const int64_t to = from + e.durationMs;
        if (!s)
            s = std::pair(from, to);
        // The list's order is not relied on. Gaps are spanned: recordings at 0-60 and 120-180 give
        // 0-180.
        s->first = std::min(s->first, from);
        s->second = std::max(s->second, to);
    }
    return s;
}

} // namespace

ClipDialog* ClipTools::OpenHour(int dateRow, int hourRow)
{
    const RecordingLists& lists = m_host.lists();
    // The date row comes from the selection at the time of the click, so both rows are checked
    // before use.
    if (dateRow < 0 || dateRow >= lists.DateCount() || hourRow < 0 || hourRow >= lists.HourCount())
        return nullptr;
    const QString date = lists.DateText(dateRow), hour = lists.HourText(hourRow);
    std::shared_ptr<const CardSeam> card = Card();
    // A recording belongs to the hour in its name and counts whole, even when it runs on past that
    // hour.
    const auto s = StretchOf(card.get(), [&](const std::string& name) {
        return DateText(std::string_view(name)) == date && HourText(std::string_view(name)) == hour;
    });
    // Also reached without a card, as StretchOf finds nothing then; Open's own notice about the
    // card is not shown.
    if (!s) {
        Notice(tr("이 구간에는 녹화가 없습니다."));
        return nullptr;
    }
    return Open(std::move(card), s->first, s->second);
}

ClipDialog* ClipTools::OpenDay(int dateRow)
{
    if (dateRow < 0 || dateRow >= m_host.lists().DateCount())
        return nullptr;
    const QString date = m_host.lists().DateText(dateRow);
    std::shared_ptr<const CardSeam> card = Card();
    const auto s = StretchOf(card.get(), [&](const std::string& name) {
        return DateText(std::string_view(name)) == date;
    });
    if (!s) {
        Notice(tr("이 구간에는 녹화가 없습니다."));
        return nullptr;
    }
    return Open(std::move(card), s->first, s->second);
}

// ---- menus ----

void ClipTools::AddFileRowActions(QMenu* menu, int row)
{
    const QString name = m_host.lists().FileText(row, 3);
    // A name of no known kind counts as a photo, which disables saving it whole.
    const bool video =
        PlaybackKindOfName(QStringView(name)).value_or(PlaybackKind::Photo) != PlaybackKind::Photo;
    menu->addSeparator();
    QAction* save = menu->addAction(tr("클립 저장...\tE"));
    // Needs both marks, not their order; OpenMarked checks that on the click.
    save->setEnabled(m_in && m_out);
    connect(save, &QAction::triggered, this, [this] { OpenMarked(); });
    QAction* whole = menu->addAction(tr("이 녹화를 클립으로 저장..."));
    whole->setEnabled(video);
    // The name is captured, not the row, so the entry still means this recording if the lists
    // change while the menu is open.
    connect(whole, &QAction::triggered, this, [this, name] { OpenRecording(name); });
    QAction* clear = menu->addAction(tr("클립 표시 지우기"));
    clear->setEnabled(m_in || m_out);
    connect(clear, &QAction::triggered, this, [this] { ClearMarks(); });
}

void ClipTools::AddHourRowActions(QMenu* menu, int row)
{
    QAction* hour = menu->addAction(tr("이 시간을 하나의 클립으로 저장..."));
    // The hour row is fixed now, but the selected date is read on the click.
    connect(hour, &QAction::triggered, this,
            [this, row] { OpenHour(m_host.selection().m_nSelDate, row); });
}

void ClipTools::AddDateRowActions(QMenu* menu, int row)
{
    menu->addSeparator();
    QAction* day = menu->addAction(tr("이 날을 하나의 클립으로 저장..."));
    // OpenDay checks the row again, as the lists may have become shorter by then.
    connect(day, &QAction::triggered, this, [this, row] { OpenDay(row); });
}

} // namespace tovra

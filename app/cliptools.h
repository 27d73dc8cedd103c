// The clip marks and the doors to the clip window. I marks the start and O the end of a clip
// at the moment on screen (the recording's start from its name plus the position); the two
// may lie in different recordings. The marks show over the position slider of the
// recording they fall in and as a small sign in its row of the file list; a new I or O
// moves its mark. E (or "클립 저장...") opens the clip window on the marked stretch; the
// lists' menus offer a recording, an hour or a day as one clip, and clearing the marks.
//
// Threads: UI thread. Owned by the review tools, which pass on their keys and menus. The
// stretch is planned from the library's lists of the card; the clip window's export reads
// the recordings on its worker.
#pragma once

#include "app/clipdialog.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QMenu;
class QPainter;

namespace tovra
{

class PaintOverlay;
class ReviewHost;
struct SliderMetrics;

struct ClipMark {
    QString name;         // the recording it falls in
    int64_t atMs = 0;     // ms into the recording
    int64_t cameraMs = 0; // on the camera's clock
};

class ClipTools : public QObject
{
    Q_OBJECT
public:
    explicit ClipTools(ReviewHost& host);
    ~ClipTools() override;

    // Marks the start (I) or the end (O) at the moment on screen; false (the mark left as
    // it was) when no video is open.
    bool MarkIn();
    bool MarkOut();
    void ClearMarks();
    const std::optional<ClipMark>& in() const { return m_in; }
    const std::optional<ClipMark>& out() const { return m_out; }

    // The clip window on the marked stretch (null, with a notice, when a mark is missing or
    // the end does not come after the start), on a recording, an hour or a day of the lists.
    ClipDialog* OpenMarked();
    ClipDialog* OpenRecording(const QString& name);
    ClipDialog* OpenHour(int dateRow, int hourRow);
    ClipDialog* OpenDay(int dateRow);
    ClipDialog* Open(int64_t fromMs, int64_t toMs);
    ClipDialog* window() const { return m_window.data(); }

    // The clip entries of the lists' menus.
    void AddFileRowActions(QMenu* menu, int row);
    void AddDateRowActions(QMenu* menu, int row);
    void AddHourRowActions(QMenu* menu, int row);

    // How the clip window asks for its file; tests answer instead.
    void setChooseFile(ClipDialog::ChooseFile choose) { m_choose = std::move(choose); }

    // Repaints the marks (a new recording, new lists).
    void Repaint();

private:
    // The card the lists show, as the clip engine reads it; null without one.
    std::shared_ptr<const CardSeam> Card() const;
    ClipDialog* Open(std::shared_ptr<const CardSeam> card, int64_t fromMs, int64_t toMs);
    std::optional<ClipMark> MarkHere() const;
    void PaintSlider(QPainter& p, QSize size) const;
    void PaintList(QPainter& p) const;
    void Notice(const QString& message);

    ReviewHost& m_host;
    std::optional<ClipMark> m_in, m_out;
    QPointer<PaintOverlay> m_sliderLayer;
    QPointer<PaintOverlay> m_listLayer;
    QPointer<ClipDialog> m_window;
    ClipDialog::ChooseFile m_choose;
    QString m_lastFolder; // where the last clip of this window was saved
};

// The colours of the start and end marks.
inline const QColor kClipInColour{64, 200, 96};
inline const QColor kClipOutColour{255, 176, 32};

// Draws the marks that fall in the recording on the slider (ms into it) over the position
// slider: a bar across it with a flag pointing into the clip. Any thread, any painter.
void PaintClipSliderMarks(QPainter& painter, int height, const SliderMetrics& metrics,
                          std::optional<int64_t> inMs, std::optional<int64_t> outMs);

} // namespace tovra

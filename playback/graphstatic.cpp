#include "playback/graphstatic.h"

#include "res/resources.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tovra
{
namespace
{

void DrawCurve(QPainter& p, const GsensorSlots& slots, float GsensorSample::*axis, QColor colour)
{
    using G = GraphGeometry;
    p.setPen(QPen(colour, 1));
    QPoint at(G::kLeft, G::kZero);
    bool first = true;
    for (const GsensorSample& s : slots) {
        // A value that is not a finite number is no reading: the curve goes past it.
        if (s.time == 0 || !std::isfinite(s.*axis))
            continue;
        const int px = static_cast<int>(G::kLeft + s.time * G::kPixelsPerMs);
        // Far beyond the control the line is clipped anyway; bounding it keeps the
        // conversion to pixels defined for any value a card may hold.
        const double value = std::clamp(static_cast<double>(s.*axis), -1e6, 1e6);
        const int py = static_cast<int>(G::kZero - value * G::kPixelsPerUnit);
        if (first) {
            at = QPoint(G::kLeft, py);
            first = false;
        }
        p.drawLine(at, QPoint(px, py));
        at = QPoint(px, py);
    }
}

} // namespace

QImage DrawGraph(const QImage& background, const GsensorSlots* slots, uint32_t cursorTime)
{
    using G = GraphGeometry;
    QImage image(background.isNull() ? QSize(630, 108) : background.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    if (!background.isNull())
        p.drawImage(0, 0, background);
    if (slots) {
        DrawCurve(p, *slots, &GsensorSample::x, QColor(250, 0, 250));
        DrawCurve(p, *slots, &GsensorSample::y, QColor(0, 250, 250));
        DrawCurve(p, *slots, &GsensorSample::z, QColor(250, 250, 0));
    }
    if (cursorTime != 0) {
        int x = static_cast<int>(G::kLeft + cursorTime * G::kPixelsPerMs);
        if (x > G::kRight)
            x = G::kRight;
        p.setPen(QPen(QColor(255, 255, 255), 1));
        p.drawLine(x, G::kTop, x, G::kBottom);
    }
    return image;
}

CGraphStatic::CGraphStatic(QWidget* parent) : QWidget(parent), m_background(SkinImage(229))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CGraphStatic::SetSamples(const GsensorSlots* slots)
{
    if (!slots)
        return;
    m_slots = slots;
    update();
}

void CGraphStatic::SetCursorTime(uint32_t ms)
{
    m_cursor = ms;
    update();
}

void CGraphStatic::paintEvent(QPaintEvent*)
{
    // Drawn whole into one image and copied at once, so the curves never flicker.
    QPainter p(this);
    p.drawImage(0, 0, DrawGraph(m_background, m_slots, m_cursor));
}

} // namespace tovra

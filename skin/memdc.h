// Flicker-free drawing: a scoped off-screen surface that a paint handler draws into and
// that puts its picture on the target in one step when it ends, and the cached
// background of the skinned dialogs, painted once and copied afterwards.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

namespace tovra
{

class CTPStatic;

// Off-screen surface over a painter's target. Drawing goes through painter(), in the
// target's coordinates. With copyBackground the surface starts from what the target
// already shows in the area (for a widget: whatever lies under the surface stays visible
// where nothing is drawn); without it the area starts in the target's background colour.
// A printer target is drawn to directly.
class QxMemDC
{
public:
    explicit QxMemDC(QPainter* target, const QRect& rect = {}, bool copyBackground = false);
    ~QxMemDC();
    QxMemDC(const QxMemDC&) = delete;
    QxMemDC& operator=(const QxMemDC&) = delete;

    QPainter* painter() { return m_offScreen ? m_painter.get() : m_target; }
    QPainter* operator->() { return painter(); }
    const QImage& image() const { return m_image; }
    const QRect& rect() const { return m_rect; }
    bool offScreen() const { return m_offScreen; }

private:
    QPainter* m_target;
    QRect m_rect;
    bool m_offScreen;
    bool m_blend = false; // composite over the target instead of replacing it
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
};

// Off-screen surface for a client rectangle; the caller paints all of it.
class CMemoryDC
{
public:
    CMemoryDC(QPainter* target, const QRect& rect);
    ~CMemoryDC();
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    QPainter* painter() { return m_painter.get(); }
    QPainter* operator->() { return painter(); }

private:
    QPainter* m_target;
    QRect m_rect;
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
};

// The background of a skinned dialog, painted once into a cache; the dialog's
// transparent labels take the piece under themselves from it, in the dialog's order.
class CachedBackground
{
public:
    using Painter = std::function<void(QPainter&, const QRect&)>;

    // Paints the dialog's client area on `target`. Builds the cache first when bit 0 of
    // the rebuild flag is set or no cache exists; answers true when the cache was reused.
    bool Paint(QPainter& target, const QRect& client, const Painter& paintBackground,
               const std::vector<CTPStatic*>& labels);
    // Asks for a rebuild at the next paint (the dialog changed size or look).
    void Invalidate() { m_nRebuild |= 1; }
    int RebuildFlag() const { return m_nRebuild; }
    const QImage& Cache() const { return m_cache; }
    int BuildCount() const { return m_builds; }

private:
    int m_nRebuild = 3;
    QImage m_cache;
    int m_builds = 0;
};

// Fills with a solid colour, or draws a skin picture over the client area from its top
// left corner; the two background kinds of the skinned dialogs.
CachedBackground::Painter SolidBackground(QColor colour);
CachedBackground::Painter PictureBackground(int number);

} // namespace tovra

/*
 * Pure integer arithmetic on rectangles; no window is touched and no state kept.
 */
#include "app/screenplace.h"

#include <algorithm>

namespace tovra
{

QPoint CentredPlace(const QRect& screen, const QSize& window)
{
    return screen.topLeft() +
           QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

QRect KeepOnScreen(const QRect& wanted, const QRect& screen)
{
    QRect r = wanted;
    // QRect::right() is left + width - 1, hence the + 1: on 0..1919 an 800-wide window stops at
    // 1120.
    const int x = std::max(screen.left(), std::min(r.left(), screen.right() + 1 - r.width()));
    const int y = std::max(screen.top(), std::min(r.top(), screen.bottom() + 1 - r.height()));
    r.moveTo(x, y);
    return r;
}

} // namespace tovra

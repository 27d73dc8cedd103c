// Where a window goes on a screen: centred, or moved wholly onto it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tovra
{

// The top-left corner that centres a window of the given size on the screen area:
// (screen - window) / 2 from the area's corner.
QPoint CentredPlace(const QRect& screen, const QSize& window);

// The wanted rectangle moved the least so that it lies wholly on the screen area; a
// rectangle larger than the area keeps its top-left corner on the area's.
QRect KeepOnScreen(const QRect& wanted, const QRect& screen);

} // namespace tovra

// Prints where the main window's controls, lists, video area and G-sensor plot sit in the
// normal 1090 x 720 window, from the same table and figures the window lays itself out
// with, so that the user journeys click and probe exactly where a user would.
//   control ID X Y W H
//   list date|hour|file X Y W H
//   video X Y W H
//   plot LEFT TOP RIGHT BOTTOM
//   map X Y W H            (the map panel beside the lists, the web view filling it)
//   thumb WIDTH            (the position slider's thumb picture)
#include "app/controltable.h"
#include "playback/graphstatic.h"
#include "res/resources.h"

#include <QGuiApplication>

#include <cstdio>

using namespace tovra;

namespace
{
void Print(const char* what, const QRect& r)
{
    std::printf("%s %d %d %d %d\n", what, r.x(), r.y(), r.width(), r.height());
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    for (const ControlEntry& c : ControlTable())
        std::printf("control %d %d %d %d %d\n", c.id, c.normal.x(), c.normal.y(), c.normal.width(),
                    c.normal.height());
    const QSize area = kNormalWindowSize;
    const ListLayout lists = ListRects(area.width(), area.height(), 0);
    Print("list date", lists.date);
    Print("list hour", lists.hour);
    Print("list file", lists.file);
    Print("video", VideoRect(area.width(), area.height()));
    Print("map", MapPanelRect(GpsPanelMode::Normal, area));
    std::printf("plot %d %d %d %d\n", GraphGeometry::kLeft, GraphGeometry::kTop,
                GraphGeometry::kRight, GraphGeometry::kBottom);
    InitResources();
    std::printf("thumb %d\n", SkinImage(203).width());
    return 0;
}

// The way between a video panel's points and its channel's picture pixels: stretched over
// the panel, letterboxed with its aspect kept, and mirrored or flipped as the rear channel
// may be shown.
#include "app/picturemap.h"

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

struct MapCase {
    const char* name;
    QSize picture;
    QSize panel;
    bool keepAspect;
    bool mirrored;
    bool flipped;
    QPointF point;                  // on the panel
    std::optional<cv::Point> pixel; // what it is on the picture
};

const MapCase kCases[] = {
    {"stretched origin", {1920, 1080}, {960, 720}, false, false, false, {0, 0}, cv::Point(0, 0)},
    {"stretched middle",
     {1920, 1080},
     {960, 720},
     false,
     false,
     false,
     {480, 360},
     cv::Point(960, 540)},
    {"stretched last pixel",
     {1920, 1080},
     {960, 720},
     false,
     false,
     false,
     {959.9, 719.9},
     cv::Point(1919, 1079)},
    {"stretched past the edge",
     {1920, 1080},
     {960, 720},
     false,
     false,
     false,
     {960, 100},
     std::nullopt},
    // 16:9 on a 4:3 panel: bars above and below, 90 panel pixels each.
    {"letterbox bar", {1920, 1080}, {960, 720}, true, false, false, {480, 50}, std::nullopt},
    {"letterbox top of picture",
     {1920, 1080},
     {960, 720},
     true,
     false,
     false,
     {0, 90},
     cv::Point(0, 0)},
    {"letterbox middle",
     {1920, 1080},
     {960, 720},
     true,
     false,
     false,
     {480, 360},
     cv::Point(960, 540)},
    {"letterbox lower bar", {1920, 1080}, {960, 720}, true, false, false, {480, 631}, std::nullopt},
    // 4:3 on a wide panel: bars left and right.
    {"pillarbox bar", {640, 480}, {1000, 480}, true, false, false, {100, 240}, std::nullopt},
    {"pillarbox picture", {640, 480}, {1000, 480}, true, false, false, {180, 0}, cv::Point(0, 0)},
    {"mirrored", {640, 480}, {640, 480}, false, true, false, {10, 20}, cv::Point(629, 20)},
    {"flipped", {640, 480}, {640, 480}, false, false, true, {10, 20}, cv::Point(10, 459)},
    {"mirrored and flipped",
     {640, 480},
     {320, 240},
     false,
     true,
     true,
     {0, 0},
     cv::Point(639, 479)},
    {"no picture", {0, 0}, {640, 480}, false, false, false, {10, 10}, std::nullopt},
};

TEST(PictureMap, PanelPointsToPicturePixels)
{
    for (const MapCase& c : kCases) {
        PictureMap map(c.picture, c.panel, c.keepAspect);
        map.SetTurn(c.mirrored, c.flipped);
        const auto pixel = map.ToPicture(c.point);
        ASSERT_EQ(pixel.has_value(), c.pixel.has_value()) << c.name;
        if (pixel) {
            EXPECT_EQ(*pixel, *c.pixel) << c.name;
        }
    }
}

// A box goes to the panel and its corners come back to the same pixels, however shown.
TEST(PictureMap, BoxesGoAndComeBack)
{
    const cv::Rect box(300, 200, 400, 120);
    for (const bool keep : {false, true})
        for (const bool mirrored : {false, true})
            for (const bool flipped : {false, true}) {
                PictureMap map({1920, 1080}, {960, 720}, keep);
                map.SetTurn(mirrored, flipped);
                const QRectF onPanel = map.ToPanel(box);
                const cv::Point a = map.ToPictureClamped(onPanel.topLeft());
                const cv::Point b = map.ToPictureClamped(onPanel.bottomRight());
                const cv::Rect back(cv::Point(std::min(a.x, b.x), std::min(a.y, b.y)),
                                    cv::Point(std::max(a.x, b.x), std::max(a.y, b.y)));
                EXPECT_EQ(back, box) << keep << mirrored << flipped;
                EXPECT_TRUE(map.Area().contains(onPanel)) << keep << mirrored << flipped;
            }
}

TEST(PictureMap, ADragOffThePictureStopsAtItsEdge)
{
    const PictureMap map({1920, 1080}, {960, 720}, true);
    EXPECT_EQ(map.ToPictureClamped({-50, -50}), cv::Point(0, 0));
    EXPECT_EQ(map.ToPictureClamped({2000, 2000}), cv::Point(1920, 1080));
    EXPECT_EQ(map.PicturePixels(6), 12);
}

} // namespace
} // namespace tovra

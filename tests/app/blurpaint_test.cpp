// The blur tool's drawing over a panel, rendered into a picture: each box outlined in the
// colour of how it came to be, its inside pixelated from the picture so that its detail is
// gone, and nothing drawn outside the boxes.
#include "app/blurpaint.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

// A checkerboard of 2-pixel cells: all detail.
QImage Checkers(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, ((x / 2 + y / 2) % 2) ? 0xffffffff : 0xff000000);
    return image;
}

// The sum of the differences between neighbouring pixels' grey inside rect.
long Detail(const QImage& image, const QRect& rect)
{
    long sum = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x < rect.right(); ++x)
            sum += std::abs(qGray(image.pixel(x + 1, y)) - qGray(image.pixel(x, y)));
    return sum;
}

struct StateCase {
    privacy::BoxState state;
    QRgb colour;
};

TEST(BlurPaint, BoxesAreOutlinedByStateAndPixelatedInside)
{
    const QSize size(320, 240);
    const QImage picture = Checkers(size);
    for (const StateCase& c : {StateCase{privacy::BoxState::User, kKeyBoxColour},
                               StateCase{privacy::BoxState::Tracked, kFollowedBoxColour},
                               StateCase{privacy::BoxState::Lost, kLostBoxColour}}) {
        QImage panel = picture.copy();
        BlurPaint what;
        what.map = PictureMap(size, size, false);
        what.boxes = {{1, cv::Rect(100, 60, 120, 80), c.state}};
        {
            QPainter painter(&panel);
            PaintBlurBoxes(painter, &picture, size, what);
        }
        // The top edge in the state's colour (a dashed line on at least a third of it).
        int onEdge = 0;
        for (int x = 102; x < 218; ++x)
            onEdge += panel.pixel(x, 60) == c.colour || panel.pixel(x, 59) == c.colour;
        EXPECT_GT(onEdge, 116 / 3) << int(c.state);
        // Inside, the checkerboard's detail is gone; outside, it is untouched.
        const QRect inside(104, 64, 112, 72);
        EXPECT_LT(Detail(panel, inside), Detail(picture, inside) / 10) << int(c.state);
        const QRect outside(10, 10, 60, 40);
        EXPECT_EQ(Detail(panel, outside), Detail(picture, outside)) << int(c.state);
    }
}

TEST(BlurPaint, TheBoxBeingDrawnAndTheChosenOneShowWithoutAPicture)
{
    const QSize size(320, 240);
    QImage panel(size, QImage::Format_RGB32);
    panel.fill(Qt::black);
    BlurPaint what;
    what.map = PictureMap(QSize(640, 480), size, false);
    what.boxes = {{4, cv::Rect(200, 120, 100, 100), privacy::BoxState::Tracked}};
    what.selected = 4;
    what.pending = cv::Rect(20, 20, 100, 60);
    {
        QPainter painter(&panel);
        PaintBlurBoxes(painter, nullptr, size, what);
    }
    // The chosen box's grip at its top-left corner (100, 60 on the panel), filled yellow.
    EXPECT_EQ(panel.pixel(101, 61), kKeyBoxColour);
    // The pending box, at half scale: its left edge at x 10 from y 10 to 40.
    int pending = 0;
    for (int y = 12; y < 40; ++y)
        pending += panel.pixel(10, y) == kKeyBoxColour || panel.pixel(9, y) == kKeyBoxColour;
    EXPECT_GT(pending, 5);
}

} // namespace
} // namespace tovra

// Every skin picture the controls load exists at its exact size, covers its whole
// rectangle, and holds no pixel of the cut-away colour (which would punch holes into
// buttons shaped by their own picture and into the transparent thumbs).
#include "res/resources.h"

#include <gtest/gtest.h>

namespace
{

// Checks the skin pictures against one table of number ranges and sizes. Two tests walk kGroups
// from the first to the last number of each range, both included: one compares existence and size,
// the other reads the pixels for transparency and the cut-away colour. A third test compares
// button states and speed digits in pairs, using its own number lists. The tests share only the
// constant table and can run in any order.
struct Group {
    int first, last;
    QSize size;
};

// A range shares one size, and a single picture has the same number twice. For example, {207, 208,
// {101, 14}} demands that 207 and 208 both measure 101 by 14. A new picture is covered by the size
// and pixel tests only once it is listed here.
const Group kGroups[] = {
    {197, 197, {1090, 720}}, {215, 216, {10, 599}},   {217, 217, {412, 24}},
    {233, 233, {11, 70}},    {226, 226, {760, 20}},   {227, 227, {760, 50}},
    {214, 214, {133, 24}},   {218, 218, {142, 24}},   {219, 219, {305, 61}},
    {220, 220, {305, 15}},   {221, 221, {265, 50}},   {222, 222, {130, 35}},
    {223, 225, {80, 35}},    {228, 228, {126, 108}},  {230, 230, {305, 53}},
    {231, 231, {417, 70}},   {401, 401, {411, 70}},   {332, 332, {5, 70}},
    {234, 234, {760, 431}},  {235, 235, {305, 253}},  {285, 295, {24, 34}},
    {236, 255, {17, 17}},    {262, 265, {50, 50}},    {343, 350, {50, 50}},
    {324, 327, {50, 50}},    {1153, 1156, {50, 50}},  {296, 307, {63, 59}},
    {308, 315, {42, 38}},    {198, 198, {51, 15}},    {200, 200, {51, 15}},
    {270, 272, {16, 16}},    {273, 284, {19, 18}},    {202, 202, {571, 9}},
    {213, 213, {571, 9}},    {203, 204, {17, 9}},     {207, 208, {101, 14}},
    {351, 352, {10, 14}},    {229, 229, {630, 108}},  {338, 338, {3, 20}},
    {339, 339, {11, 6}},     {340, 341, {11, 11}},    {342, 342, {11, 17}},
    {374, 374, {400, 200}},  {375, 375, {400, 300}},  {376, 381, {150, 32}},
    {382, 393, {100, 100}},  {2221, 2221, {265, 50}},
};

TEST(SkinPictures, EveryNumberAtItsExactSize)
{
    for (const Group& g : kGroups)
        for (int n = g.first; n <= g.last; ++n) {
            const QImage image = tovra::SkinImage(n);
            // A missing picture ends the test at once, while a wrong size is reported and the loop
            // goes on.
            ASSERT_FALSE(image.isNull()) << "picture " << n;
            EXPECT_EQ(image.size(), g.size) << "picture " << n;
        }
    // Picture 128 only has to exist; its size is not fixed. An unknown number must give a null
    // image.
    EXPECT_FALSE(tovra::SkinImage(128).isNull());
    EXPECT_TRUE(tovra::SkinImage(9999).isNull());
}

TEST(SkinPictures, OpaqueAndFreeOfTheCutAwayColour)
{
    for (const Group& g : kGroups)
        for (int n = g.first; n <= g.last; ++n) {
            // Converted so that every pixel is a 32-bit value with separate alpha, which the QRgb
            // pointer below relies on. A missing picture has no rows and counts 0 here; the size
            // test reports it.
            const QImage image = tovra::SkinImage(n).convertToFormat(QImage::Format_ARGB32);
            int holes = 0, cut = 0;
            for (int y = 0; y < image.height(); ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    holes += qAlpha(line[x]) != 255;
                    // The mask drops the alpha byte, so the cut-away colour is found whatever the
                    // pixel's opacity.
                    cut += (line[x] & 0xFFFFFF) == 0xFF00FF;
                }
            }
            EXPECT_EQ(holes, 0) << "picture " << n << " has see-through pixels";
            EXPECT_EQ(cut, 0) << "picture " << n << " has cut-away pixels";
        }
}

TEST(SkinPictures, ButtonStatesLookDifferent)
{
    // normal, pressed, hover, disabled of a few buttons.
    const int sets[][4] = {{236, 238, 237, 239},
                           {262, 263, 264, 265},
                           {296, 298, 297, 299},
                           {1153, 1154, 1155, 1156},
                           {273, 275, 274, 276}};
    // The inner loop starts at a + 1, so no picture is compared with itself and each of the six
    // pairs in a set is tested once.
    for (const auto& s : sets)
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                EXPECT_NE(tovra::SkinImage(s[a]), tovra::SkinImage(s[b]))
                    << s[a] << " and " << s[b];
    // Speed digits are all distinct, and differ from the blank.
    for (int a = 285; a <= 295; ++a)
        for (int b = a + 1; b <= 295; ++b)
            EXPECT_NE(tovra::SkinImage(a), tovra::SkinImage(b)) << a << " and " << b;
}

} // namespace

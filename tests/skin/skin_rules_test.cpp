// The arithmetic and rules of the skinned controls that are easy to get wrong.
#include "catalogue/verticalscrollbar.h"
#include "skin/bitmapslider.h"
#include "skin/information.h"
#include "skin/skinbutton.h"
#include "skin/skintext.h"
#include "skin/tpstatic.h"
#include "skin/zoomdlg.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace tovra;

namespace
{

// Checks the calculations behind the skinned controls with tables of inputs and expected results.
// The slider and scroll thumb cases turn positions into pixels and back, and their expected values
// fix where fractions are truncated and where results are held at an end. Other tests cover the
// region cut from a mask, font heights, text flags, the button look, the zoom source and the
// firmware version in a file. Nothing is shown on screen; only the file tests touch the disk, in a
// temporary folder.
struct SliderCase {
    const char* what;
    // Filled in the order width, thumb width, two margins, lowest and highest position.
    SliderMetrics m;
    int pos;
    // The centre of the thumb, not its left edge: at the lowest position it is half the thumb's
    // width, 17 / 2 = 8.
    int pixel;
};

// Position slider: 571 wide, thumb 17; volume slider: 101 wide, thumb 10.
const SliderCase kPosToPixel[] = {
    {"empty range puts the thumb at the left end", {571, 17, 0, 0, 0, 0}, 0, 8},
    {"middle", {571, 17, 0, 0, 0, 100}, 50, 285},
    {"end", {571, 17, 0, 0, 0, 100}, 100, 562},
    {"fraction truncated", {571, 17, 0, 0, 0, 3}, 1, 192},
    {"volume 5 of 10", {101, 10, 0, 0, 0, 10}, 5, 50},
    {"volume 10 of 10", {101, 10, 0, 0, 0, 10}, 10, 96},
    {"negative minimum", {571, 17, 0, 0, -10, 10}, -5, 146},
    {"margins", {120, 10, 5, 5, 0, 10}, 10, 110},
};

// The travel is the width less the thumb and margins: 571 - 17 = 554. Position 1 of 3 gives 8 +
// 184.67, truncated to 192; -5 in -10 to 10 is a quarter of the way, 8 + 138.5, so 146.
TEST(SliderArithmetic, PosToPixel)
{
    for (const auto& c : kPosToPixel)
        EXPECT_EQ(c.m.PosToPixel(c.pos), c.pixel) << c.what;
}

struct PixelCase {
    const char* what;
    SliderMetrics m;
    int pixel;
    int pos;
};

// The inverse: pixel 50 gives (50 - 5) / 91 * 10 = 4.9, so 4. The minimum is added before
// truncating: pixel 10 in the range -10 to 10 gives -9.93, which becomes -9, not -10. A thumb as
// wide as the slider leaves no travel to divide by and answers the minimum.
const PixelCase kPixelToPos[] = {
    {"thumb centre at the left end", {101, 10, 0, 0, 0, 10}, 5, 0},
    {"truncated, not rounded", {101, 10, 0, 0, 0, 10}, 50, 4},
    {"right end", {101, 10, 0, 0, 0, 10}, 96, 10},
    {"left of the travel truncates toward zero", {101, 10, 0, 0, 0, 10}, 0, 0},
    {"negative range truncates toward zero", {571, 17, 0, 0, -10, 10}, 10, -9},
    {"empty range stays at 0", {571, 17, 0, 0, 0, 0}, 400, 0},
    {"no room to move answers the minimum", {17, 17, 0, 0, 3, 9}, 8, 3},
};

TEST(SliderArithmetic, PixelToPos)
{
    for (const auto& c : kPixelToPos)
        EXPECT_EQ(c.m.PixelToPos(c.pixel), c.pos) << c.what;
}

TEST(SliderArithmetic, EndsMapBackToTheEnds)
{
    // In between, both directions truncate: the centre of volume step 1 (pixel 14) reads
    // back as step 0.
    const SliderMetrics m{101, 10, 0, 0, 0, 10};
    // The two ends must survive the round trip, or a thumb dragged to an end could never report
    // the first or last position.
    EXPECT_EQ(m.PixelToPos(m.PosToPixel(0)), 0);
    EXPECT_EQ(m.PixelToPos(m.PosToPixel(10)), 10);
    EXPECT_EQ(m.PixelToPos(m.PosToPixel(1)), 0);
}

struct ThumbCase {
    const char* what;
    int clientHeight, pos, limit, top;
};

// The arrows take 11 pixels each and the thumb 17, so a height of 100 leaves 100 - 22 - 17 = 61 to
// move in. Position 5 of 10 gives 11 + 30.5, truncated to 41; the end gives 72, where the thumb's
// lower edge meets the arrow at 89.
TEST(ScrollThumb, TopFollowsTheListPosition)
{
    const ThumbCase cases[] = {
        {"all rows fit", 100, 0, 0, 11},
        {"top of the list", 100, 0, 10, 11},
        {"middle", 100, 5, 10, 41},
        {"bottom sits on the down arrow", 100, 10, 10, 72},
        {"too short for the thumb keeps it under the up arrow", 30, 0, 10, 11},
        {"position past the limit is held above the down arrow", 100, 20, 10, 72},
    };
    for (const auto& c : cases) {
        const ScrollThumbMetrics m{c.clientHeight, 11, 11, 17};
        EXPECT_EQ(m.ThumbTop(c.pos, c.limit), c.top) << c.what;
    }
}

struct DragCase {
    const char* what;
    int thumbTop, pos, limit, steps;
};

// The result is the row under the thumb less the current one: top 41 gives (41 - 11) * 10 / 61 =
// 4.9, so 4 steps from row 0. With 200 rows, one pixel of travel is worth 3 steps.
TEST(ScrollThumb, DragStepsReachEveryRow)
{
    // Client 100: track 61 pixels.
    const DragCase cases[] = {
        {"drag to the top", 11, 5, 10, -5},
        {"drag to the middle", 41, 0, 10, 4},
        {"drag to the bottom", 72, 0, 10, 10},
        {"already there", 41, 4, 10, 0},
        {"more rows than track pixels", 41, 0, 200, 98},
        {"more rows than track pixels, near the top", 12, 0, 200, 3},
        {"nothing to scroll", 50, 0, 0, 0},
    };
    const ScrollThumbMetrics m{100, 11, 11, 17};
    for (const auto& c : cases)
        EXPECT_EQ(m.DragSteps(c.thumbTop, c.pos, c.limit), c.steps) << c.what;
    // A height of 39 is just the two arrows and the thumb, so the track is 0 pixels long; the
    // answer must be 0 steps, without a division by zero.
    const ScrollThumbMetrics noTrack{39, 11, 11, 17};
    EXPECT_EQ(noTrack.DragSteps(30, 0, 10), 0);
}

// Draws a mask from text: '#' becomes a dark pixel, other characters the cut-away colour. The
// width comes from the first row, so there must be at least one row and the others must be as
// long.
QImage MaskFrom(const std::vector<const char*>& rows)
{
    QImage image(int(strlen(rows[0])), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[y][x] == '#' ? 0xFF202020 : kMaskKey);
    return image;
}

TEST(RegionFromMask, CoversExactlyThePixelsThatAreNotCutAway)
{
    const std::vector<std::vector<const char*>> masks = {
        {"...", "..."},        {"###", "###"},           {".#.", "..."}, {"#.#", "###"},
        {"..#", ".##"}, // a shape pixel alone in the last column
        {"#..", "..#", "#.."}, {".##.", "####", ".##."}, {"#"},          {"##..", "..##"},
    };
    for (const auto& rows : masks) {
        const QImage mask = MaskFrom(rows);
        const QRegion region = RegionFromMask(mask);
        // Joins the rows, for example "#.#/###/", so that a failure names the mask it belongs to.
        std::string picture;
        for (const char* row : rows)
            picture += std::string(row) + "/";
        // Every pixel is tested both ways, so a region that is too large fails just as one that is
        // too small.
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                EXPECT_EQ(region.contains(QPoint(x, y)), rows[y][x] == '#')
                    << picture << " at " << x << "," << y;
        // Nothing outside the picture.
        EXPECT_TRUE(QRect(0, 0, mask.width(), mask.height()).contains(region.boundingRect()) ||
                    region.isEmpty())
            << picture;
    }
}

// The cut-away colour must match exactly; a close shade such as (250, 0, 250) stays part of the
// shape.
TEST(RegionFromMask, NearMagentaIsNotCutAway)
{
    QImage mask(2, 1, QImage::Format_RGB32);
    mask.setPixel(0, 0, qRgb(250, 0, 250));
    mask.setPixel(1, 0, kMaskKey);
    const QRegion region = RegionFromMask(mask);
    EXPECT_TRUE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(1, 0)));
}

TEST(FontHeight, StaysAboutTheSameAcrossResolutionSteps)
{
    struct Case {
        int points, dpi, pixels;
    };
    // The height does not simply grow with the resolution: it falls from 13 to 10 between 97 and
    // 98 dpi and drops again at 126 and 151. The ten point cases thus stay between 10 and 13
    // pixels.
    const Case cases[] = {
        {10, 72, 10},  {10, 96, 13},  {10, 97, 13},  {10, 98, 10},  {10, 120, 13}, {10, 125, 13},
        {10, 126, 11}, {10, 144, 12}, {10, 150, 13}, {10, 151, 10}, {10, 192, 13}, {16, 96, 21},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontPixelHeight(c.points, c.dpi), c.pixels) << c.points << "pt at " << c.dpi;
}

TEST(TextFormat, FlagsAccumulateAndAreNeverRemoved)
{
    struct Case {
        std::vector<int> added;
        int format;
    };
    // Flags are joined by OR, not added: 4 and 4 stay 4, and 36, 4 and 1 give 37 where a sum would
    // be 41. Adding 0 clears nothing.
    const Case cases[] = {
        {{}, 0}, {{36, 1}, 37}, {{37, 0}, 37}, {{4, 4}, 4}, {{36, 4, 1}, 37},
    };
    for (const auto& c : cases) {
        CTPStatic label;
        for (int flags : c.added)
            label.AddTextFormat(flags);
        EXPECT_EQ(label.TextFormat(), c.format);
    }
}

TEST(ButtonLook, Precedence)
{
    using L = CSkinButton::Look;
    struct Case {
        bool enabled, down, checked, hovering, focused;
        L look;
    };
    // Each row keeps the weaker conditions true, which proves the order: disabled, then down or
    // checked, then hovering, then focused, then normal.
    const Case cases[] = {
        {false, true, true, true, true, L::Disabled}, {true, true, false, true, true, L::Pressed},
        {true, false, true, true, true, L::Pressed},  {true, false, false, true, true, L::Hover},
        {true, false, false, false, true, L::Focus},  {true, false, false, false, false, L::Normal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSkinButton::ChooseLook(c.enabled, c.down, c.checked, c.hovering, c.focused),
                  c.look);
}

TEST(ZoomSource, HeldInsideTheScreen)
{
    struct Case {
        const char* what;
        QPoint pointer;
        QRect source;
    };
    // At twofold zoom the source is half the client size, 250 by 175. Centred on 960 it starts at
    // 960 - 125 = 835; at the far corner it is held at 1920 - 250 = 1670.
    const QSize client(500, 350), screen(1920, 1080);
    const Case cases[] = {
        {"centred on the pointer", {960, 540}, {835, 453, 250, 175}},
        {"top left corner", {0, 0}, {0, 0, 250, 175}},
        {"bottom right corner", {1919, 1079}, {1670, 905, 250, 175}},
        {"left edge only", {10, 540}, {0, 453, 250, 175}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZoomSourceRect(c.pointer, client, screen, 2), c.source) << c.what;
    // A window bigger than twice the screen still starts inside it.
    EXPECT_EQ(ZoomSourceRect({5, 5}, {1000, 1000}, {300, 200}, 2).topLeft(), QPoint(0, 0));
}

TEST(FirmwareVersion, ReadFromTheSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        QByteArray content; // nullptr-like: empty means no file
        bool exists;
        QString version;
    };
    const QByteArray pad(100, 'x');
    // The version starts at byte 100 and ends at the first NUL, after 20 bytes or at the end of
    // the file. The explicit length of 15 keeps the NUL inside the first text. A file that is too
    // short or missing gives an empty string.
    const Case cases[] = {
        {"up to the first NUL", pad + QByteArray("FW1.2.3\0garbage", 15) + QByteArray(10, 'y'),
         true, "FW1.2.3"},
        {"twenty bytes without NUL", pad + "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true,
         "ABCDEFGHIJKLMNOPQRST"},
        {"short file gives what is there", pad + "V12", true, "V12"},
        {"file ends before the version", QByteArray(50, 'x'), true, ""},
        {"missing file", {}, false, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own file name, so the missing-file case cannot find a file left by an
        // earlier one.
        const QString path = dir.filePath(QString("menu%1.cfg").arg(n++));
        if (c.exists) {
            // The file object ends with this block, which closes and flushes it before the version
            // is read.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        EXPECT_EQ(ReadFirmwareVersion(path), c.version) << c.what;
    }
}

// Folder and file name are joined without adding a separator, so a folder must bring its own
// closing slash; unset and empty folders both give the bare name.
TEST(FirmwareVersion, SettingsPathIsTheCardRootPlusMenuCfg)
{
    CInformation info;
    EXPECT_EQ(info.SettingPath(), "menu.cfg");
    info.SetDeviceFolder("");
    EXPECT_EQ(info.SettingPath(), "menu.cfg");
    info.SetDeviceFolder("/media/user/CARD/");
    EXPECT_EQ(info.SettingPath(), "/media/user/CARD/menu.cfg");
}

} // namespace

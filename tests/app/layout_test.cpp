// Where the main window's controls, lists, video, map and speed digits sit, and how its
// background is painted. Expected rectangles are written out as numbers, so a wrong
// formula in the control table shows up as a wrong number here.
#include "app/backgroundpainter.h"
#include "app/controltable.h"
#include "app/screenplace.h"
#include "res/resources.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <ostream>
#include <set>

// Checks the layout functions and the background painter by calling them directly, without opening
// a window. kControlCases serves twice: its ids are the complete list the control table must hold,
// and its rectangles are the expected places in one normal and two maximised windows. Painted
// backgrounds are compared piece by piece with the skin's pictures through ShowsPicture. PrintTo
// stands in the global namespace beside QRect, where GoogleTest finds it by argument-dependent
// lookup, so that a failure prints a position and size.
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace tovra
{
namespace
{

// Against the normal window of 1090 x 720, this screen adds 190 to the width and 80 to the height;
// the one below adds 830 and 360. Most expected places follow from these differences.
constexpr QSize kScreen1280{1280, 800};
constexpr QSize kScreen1920{1920, 1080};

// Control 1000 keeps to the right edge: 1067 + 190 = 1257 and 1067 + 830 = 1897. Control 1006
// keeps to the middle and moves by half the growth: 492 + 95 = 587 and 492 + 415 = 907. Control
// 1033 follows the bottom edge: 652 + 80 = 732. Some have maximised places of their own: 1023 goes
// from 140 to 325 rather than 235, 1147 widens from 35 to 45, and 1018 moves down from 68 to 70.
struct ControlCase {
    int id;
    QRect normal;
    QRect at1280;
    QRect at1920;
};

// clang-format off
const ControlCase kControlCases[] = {
    {1000, {1067, 2, 17, 17}, {1257, 2, 17, 17}, {1897, 2, 17, 17}},
    {1001, {1019, 2, 17, 17}, {1209, 2, 17, 17}, {1849, 2, 17, 17}},
    {1002, {995, 2, 17, 17}, {1185, 2, 17, 17}, {1825, 2, 17, 17}},
    {1053, {1043, 2, 17, 17}, {1233, 2, 17, 17}, {1873, 2, 17, 17}},
    {1033, {876, 652, 50, 50}, {1066, 732, 50, 50}, {1706, 1012, 50, 50}},
    {1003, {976, 652, 50, 50}, {1166, 732, 50, 50}, {1806, 1012, 50, 50}},
    {1022, {926, 652, 50, 50}, {1116, 732, 50, 50}, {1756, 1012, 50, 50}},
    {1024, {1026, 652, 50, 50}, {1216, 732, 50, 50}, {1856, 1012, 50, 50}},
    {1157, {826, 652, 50, 50}, {1016, 732, 50, 50}, {1656, 1012, 50, 50}},
    {1006, {492, 650, 63, 59}, {587, 730, 63, 59}, {907, 1010, 63, 59}},
    {1007, {555, 650, 63, 59}, {650, 730, 63, 59}, {970, 1010, 63, 59}},
    {1008, {450, 660, 42, 38}, {545, 740, 42, 38}, {865, 1020, 42, 38}},
    {1009, {618, 660, 42, 38}, {713, 740, 42, 38}, {1033, 1020, 42, 38}},
    {1026, {493, 503, 51, 15}, {588, 583, 51, 15}, {908, 863, 51, 15}},
    {1052, {593, 503, 51, 15}, {688, 583, 51, 15}, {1008, 863, 51, 15}},
    {1065, {693, 503, 51, 15}, {788, 583, 51, 15}, {1108, 863, 51, 15}},
    {1057, {784, 41, 16, 16}, {974, 41, 16, 16}, {1614, 41, 16, 16}},
    {1058, {854, 41, 16, 16}, {1044, 41, 16, 16}, {1684, 41, 16, 16}},
    {1059, {924, 41, 16, 16}, {1114, 41, 16, 16}, {1754, 41, 16, 16}},
    {1060, {994, 41, 16, 16}, {1184, 41, 16, 16}, {1824, 41, 16, 16}},
    {1069, {803, 41, 44, 30}, {993, 41, 44, 30}, {1633, 41, 44, 30}},
    {1070, {873, 41, 44, 30}, {1063, 41, 44, 30}, {1703, 41, 44, 30}},
    {1071, {943, 41, 44, 30}, {1133, 41, 44, 30}, {1773, 41, 44, 30}},
    {1072, {1013, 41, 44, 30}, {1203, 41, 44, 30}, {1843, 41, 44, 30}},
    {1061, {987, 598, 19, 18}, {1177, 678, 19, 18}, {1817, 958, 19, 18}},
    {1062, {1017, 598, 19, 18}, {1207, 678, 19, 18}, {1847, 958, 19, 18}},
    {1063, {1047, 598, 19, 18}, {1237, 678, 19, 18}, {1877, 958, 19, 18}},
    {1011, {28, 459, 571, 9}, {28, 539, 571, 9}, {703, 819, 571, 9}},
    {1051, {322, 500, 100, 14}, {417, 580, 100, 14}, {737, 860, 100, 14}},
    {1023, {140, 528, 630, 108}, {325, 608, 630, 108}, {645, 888, 630, 108}},
    {1015, {37, 573, 90, 18}, {132, 653, 90, 18}, {452, 933, 90, 18}},
    {1016, {37, 592, 90, 18}, {132, 672, 90, 18}, {452, 952, 90, 18}},
    {1017, {37, 610, 90, 18}, {132, 690, 90, 18}, {452, 970, 90, 18}},
    {1146, {690, 459, 45, 15}, {880, 539, 45, 15}, {1520, 819, 45, 15}},
    {1147, {735, 459, 35, 15}, {925, 539, 45, 15}, {1565, 819, 45, 15}},
    {1064, {785, 600, 190, 15}, {975, 680, 190, 15}, {1615, 960, 190, 15}},
    {1021, {790, 38, 270, 27}, {980, 38, 270, 27}, {1620, 38, 270, 27}},
    {1018, {790, 68, 240, 27}, {980, 70, 240, 27}, {1620, 70, 240, 27}},
    {1020, {790, 98, 240, 27}, {980, 100, 240, 27}, {1620, 100, 240, 27}},
    {1019, {790, 128, 240, 27}, {980, 130, 240, 27}, {1620, 130, 240, 27}},
};
// clang-format on

TEST(ControlTable, HoldsEveryControlOnceAndNothingElse)
{
    std::set<int> expected, seen;
    for (const ControlCase& c : kControlCases)
        expected.insert(c.id);
    // The insert fails on a repeated id, which the sets compared below could not show. Their
    // equality then catches an id that is missing or extra.
    for (const ControlEntry& control : ControlTable())
        EXPECT_TRUE(seen.insert(control.id).second) << "twice: " << control.id;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(FindControl(1066), nullptr); // the lists are laid out on their own
    // An unknown id gives a null pointer, not a default entry.
    EXPECT_EQ(FindControl(0), nullptr);
}

TEST(ControlTable, EveryControlSitsAtItsPlaceInTheNormalAndTheMaximisedWindow)
{
    for (const ControlCase& c : kControlCases) {
        SCOPED_TRACE(c.id);
        const ControlEntry* control = FindControl(c.id);
        // Stops the test instead of going on, because the pointer is dereferenced right below.
        ASSERT_NE(control, nullptr);
        // The normal window keeps its own size, so the screen passed here must not show in the
        // result.
        EXPECT_EQ(LayoutRect(*control, kWindowNormal, kScreen1920), c.normal);
        EXPECT_EQ(LayoutRect(*control, kWindowMaximised, kScreen1280), c.at1280);
        EXPECT_EQ(LayoutRect(*control, kWindowMaximised, kScreen1920), c.at1920);
    }
}

TEST(ControlTable, MaximisedPositionSliderMovesLeftWhenItWouldReachTheElapsedTime)
{
    // Centred at C - 257 the slider ends at C + 314; the elapsed time starts at W - 400.
    const struct {
        // With C as half the width rounded down, 1426 gives C = 713: the slider would end at 1027
        // but the elapsed time starts at 1026, so it moves to 28. At 1427 C is still 713 and the
        // time starts at 1027; the two just touch, and the slider stays centred at 713 - 257 =
        // 456.
        int width;
        int x;
    } cases[] = {{1090, 28}, {1280, 28}, {1426, 28}, {1427, 456}, {1920, 703}, {2560, 1023}};
    const ControlEntry& slider = *FindControl(IDC_SLIDER_POSITION);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The height only sets y, 261 above the bottom: 900 - 261 = 639, as 720 - 261 = 459 in the
        // normal window.
        EXPECT_EQ(MaximisedRect(slider, QSize(c.width, 900)), QRect(c.x, 639, 571, 9));
    }
}

TEST(ControlTable, ButtonsCarryTooltipsAndFourStatePictures)
{
    for (const ControlEntry& control : ControlTable()) {
        SCOPED_TRACE(control.id);
        const bool button = control.kind == ControlKind::Button;
        // Compares two booleans, so it fails both for a button without a tooltip and for any other
        // control that has one.
        EXPECT_EQ(!TipText(control).isEmpty(), button);
        // Switches and tick boxes need these two pictures as well; a zero number for either fails.
        if (button || control.kind == ControlKind::Switch || control.kind == ControlKind::TickBox) {
            EXPECT_TRUE(control.bitmaps.normal && control.bitmaps.pressed);
        }
    }
    EXPECT_EQ(TipText(*FindControl(IDC_BTN_ZOOM)), QString::fromUtf8("2배 확대"));
    // The numbers stand in the member order of ButtonBitmaps, which is not ascending; sorting them
    // would swap the states.
    EXPECT_EQ(FindControl(IDC_BTN_PLAY)->alternate, (ButtonBitmaps{300, 302, 301, 303}));
    EXPECT_EQ(FindControl(IDC_BTN_MAXIMIZE)->alternate, (ButtonBitmaps{252, 254, 253, 255}));
}

TEST(ControlTable, LabelsAreWhiteArialExceptTheColouredAxesAndTheBoldGpsLines)
{
    // Lists only the labels that differ from plain white at weight 400 and format 0. The white
    // rows are here for their weight and format.
    const struct {
        int id;
        QColor colour;
        int weight;
        int format;
    } coloured[] = {
        {1015, QColor(250, 0, 250), 400, 0}, {1016, QColor(0, 250, 250), 400, 0},
        {1017, QColor(250, 250, 0), 400, 0}, {1021, Qt::white, 700, 36},
        {1018, Qt::white, 700, 36},          {1020, Qt::white, 700, 36},
        {1019, Qt::white, 700, 36},
    };
    int labels = 0;
    for (const ControlEntry& control : ControlTable()) {
        if (control.kind != ControlKind::Label)
            continue;
        ++labels;
        SCOPED_TRACE(control.id);
        // Reset for each label, so that a match in the table does not carry over to the next one.
        QColor colour = Qt::white;
        int weight = 400, format = 0;
        for (const auto& c : coloured) {
            if (c.id == control.id) {
                colour = c.colour;
                weight = c.weight;
                format = c.format;
            }
        }
        EXPECT_EQ(LabelColour(control), colour);
        EXPECT_EQ(control.label.weight, weight);
        EXPECT_EQ(control.label.format, format);
    }
    // Fails when a label is added, removed or given another kind, and keeps the loop from passing
    // without having met a label.
    EXPECT_EQ(labels, 14);
    EXPECT_EQ(LabelText(*FindControl(IDC_LABEL_ELAPSED)), "00:00 /");
    EXPECT_EQ(LabelText(*FindControl(IDC_LABEL_GPS_RANGE)),
              "0000-00-00 00:00:00 / 0000-00-00 00:00:00");
    EXPECT_TRUE(LabelText(*FindControl(IDC_LABEL_CLOCK)).isEmpty());
}

TEST(Layout, ListsStandBesideEachOtherAndGrowIntoAHiddenMapsPlace)
{
    const struct {
        QSize client;
        // Added to the heights alone: 246 + 266 = 512. With the map hidden the lists then end at
        // 71 + 512 = 583, which is where the normal map panel ends (330 + 253).
        int extra;
        // The lists start 315 from the right edge, 1090 - 315 = 775, and stand 11 pixels apart.
        // Their height is the client's less 474: 720 - 474 = 246 and 1080 - 474 = 606. A height of
        // 300 would give a negative number and is held at 0.
        QRect date, hour, file;
    } cases[] = {
        {{1090, 720}, 0, {775, 71, 73, 246}, {859, 71, 39, 246}, {909, 71, 160, 246}},
        {{1090, 720}, 266, {775, 71, 73, 512}, {859, 71, 39, 512}, {909, 71, 160, 512}},
        {{1920, 1080}, 0, {1605, 71, 73, 606}, {1689, 71, 39, 606}, {1739, 71, 160, 606}},
        {{1920, 1080}, 266, {1605, 71, 73, 872}, {1689, 71, 39, 872}, {1739, 71, 160, 872}},
        // A client too small for the lists leaves them without height, never negative.
        {{1090, 300}, 0, {775, 71, 73, 0}, {859, 71, 39, 0}, {909, 71, 160, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.client.width() << "x" << c.client.height() << " +" << c.extra);
        const ListLayout lists = ListRects(c.client.width(), c.client.height(), c.extra);
        EXPECT_EQ(lists.date, c.date);
        EXPECT_EQ(lists.hour, c.hour);
        EXPECT_EQ(lists.file, c.file);
    }
}

TEST(Layout, VideoLoadingAndMapPanelRectangles)
{
    // The video takes the client's size less 330 and 290: 1090 - 330 = 760 and 720 - 290 = 430. A
    // client smaller than that keeps the corner at (10, 24) with an empty size.
    EXPECT_EQ(VideoRect(1090, 720), QRect(10, 24, 760, 430));
    EXPECT_EQ(VideoRect(1920, 1080), QRect(10, 24, 1590, 790));
    EXPECT_EQ(VideoRect(200, 100), QRect(10, 24, 0, 0));
    // Centred on the window's place on the screen: 415 + (1090 - 100) / 2 = 910 and 180 + (720 -
    // 100) / 2 = 490. The next case has odd sizes and a negative left edge; the half pixel is
    // dropped, so -5 + 495 = 490.
    EXPECT_EQ(LoadingRect(QRect(415, 180, 1090, 720)), QRect(910, 490, 100, 100));
    EXPECT_EQ(LoadingRect(QRect(-5, 3, 1091, 721)), QRect(490, 313, 100, 100));

    const struct {
        int windowMode;
        QSize screen;
        // The large panel keeps the bottom edge of the normal one and raises its top to 175: 330 +
        // 253 and 175 + 408 both end at 583. Normal sits 390 above the bottom of the window, so
        // 800 - 390 = 410. Hidden gives an empty rectangle.
        GpsPanelMode mode;
        QRect map;
    } cases[] = {
        {kWindowNormal, kScreen1920, GpsPanelMode::Normal, {775, 330, 305, 253}},
        {kWindowNormal, kScreen1920, GpsPanelMode::Large, {775, 175, 305, 408}},
        {kWindowNormal, kScreen1920, GpsPanelMode::Hidden, {}},
        {kWindowMaximised, kScreen1280, GpsPanelMode::Normal, {965, 410, 305, 253}},
        {kWindowMaximised, kScreen1280, GpsPanelMode::Large, {965, 175, 305, 488}},
        {kWindowMaximised, kScreen1920, GpsPanelMode::Normal, {1605, 690, 305, 253}},
        {kWindowMaximised, kScreen1920, GpsPanelMode::Large, {1605, 175, 305, 768}},
        {kWindowMaximised, kScreen1920, GpsPanelMode::Hidden, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "window mode " << c.windowMode << ", panel mode "
                                        << static_cast<int>(c.mode));
        EXPECT_EQ(MapPanelRect(c.mode, LayoutArea(c.windowMode, c.screen)), c.map);
    }
}

TEST(Layout, SpeedShowsAsThreeDigitPicturesWithBlankLeadingZeros)
{
    // Picture 286 is the digit 0 and the others follow it, while 285 is the blank: 105 gives 286 +
    // 1, 286 + 0 and 286 + 5. A zero is blank only when no digit stands before it, and a speed of
    // 0 is blank throughout. A place whose value is not a digit falls back to 286, as the last
    // place of -5 does.
    const struct {
        int speed;
        std::array<int, 3> pictures;
    } cases[] = {
        {0, {285, 285, 285}},    {7, {285, 285, 293}},   {70, {285, 293, 286}},
        {100, {287, 286, 286}},  {105, {287, 286, 291}}, {999, {295, 295, 295}},
        {1234, {286, 289, 290}}, // hundreds 12 is no digit: shown as 0
        {-5, {285, 285, 286}},   // no speed is negative: never another skin picture
        {-123, {286, 286, 286}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(SpeedDigits(c.speed), c.pictures);
    }
    // Built from two corners, both inside the rectangle: 108 - 37 + 1 = 72 wide, three places of
    // 24, and 511 - 478 + 1 = 34 high. The next line gives the same size as numbers, 360 lower for
    // a client 360 higher.
    EXPECT_EQ(SpeedDigitsRect(720), QRect(QPoint(37, 478), QPoint(108, 511)));
    EXPECT_EQ(SpeedDigitsRect(1080), QRect(37, 838, 72, 34));
}

// The part of `image` at `where` is the part of the picture of the same size at `from`.
::testing::AssertionResult ShowsPicture(const QImage& image, const QRect& where, int bitmap,
                                        QPoint from = QPoint(0, 0))
{
    const QImage picture = SkinImage(bitmap);
    // Reported on its own, so a picture missing from the resources is not taken for a painting
    // fault.
    if (picture.isNull())
        return ::testing::AssertionFailure() << "no picture " << bitmap;
    // QImage's comparison also takes the format into account, so the picture is brought to the
    // 32-bit format expected of the painted image. The match has to be exact, which suits unscaled
    // pieces only.
    const QImage expected =
        picture.copy(QRect(from, where.size())).convertToFormat(QImage::Format_RGB32);
    if (image.copy(where) == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "not picture " << bitmap << " at (" << where.x() << ", " << where.y() << ")";
}

TEST(Background, PiecesLieWhereTheyBelongAndLaterOnesCoverEarlierOnes)
{
    const QImage image = PaintBackground(QSize(1090, 720), 0, false, false);
    // Stops here on a wrong size, since the places below are measured for this client.
    ASSERT_EQ(image.size(), QSize(1090, 720));
    // At the normal size the video area is its picture unscaled, and it covers the top
    // row of the strip under it (drawn before it).
    EXPECT_TRUE(ShowsPicture(image, QRect(10, 24, 760, 431), 234));
    EXPECT_TRUE(ShowsPicture(image, QRect(775, 330, 305, 253), 235));
    // Copied pieces over stretched ones.
    EXPECT_TRUE(ShowsPicture(image, QRect(0, 0, 133, 24), 214));
    // Flush with the right edge: 948 + 142 = 1090.
    EXPECT_TRUE(ShowsPicture(image, QRect(948, 0, 142, 24), 218));
    // The speed panel, left and right of the digit places drawn over it.
    EXPECT_TRUE(ShowsPicture(image, QRect(10, 474, 27, 50), 221));
    // The panel starts at x = 10 and the digit places cover 37 to 108, so 27 columns show on the
    // left and the rest starts at 109, which is column 99 of the picture.
    EXPECT_TRUE(ShowsPicture(image, QRect(109, 474, 166, 50), 221, QPoint(99, 0)));
    EXPECT_TRUE(ShowsPicture(image, QRect(0, 650, 417, 70), 231));
    EXPECT_TRUE(ShowsPicture(image, QRect(739, 650, 351, 70), 401));
    EXPECT_TRUE(ShowsPicture(image, QRect(10, 528, 126, 108), 228));
    EXPECT_TRUE(ShowsPicture(image, QRect(295, 484, 130, 35), 222));
    EXPECT_TRUE(ShowsPicture(image, QRect(669, 484, 80, 35), 225));
    // Without GPS data the digit places are blank.
    for (int x : {37, 61, 85})
        EXPECT_TRUE(ShowsPicture(image, QRect(x, 478, 24, 34), 285)) << x;
}

TEST(Background, StretchedPiecesFollowTheClientSize)
{
    const QSize client(1920, 1080);
    const QImage image = PaintBackground(client, 0, false, false);
    // The video area's picture is scaled over 1590 x 791; a probe in its middle shows the
    // picture's middle, not the strips it lies over.
    const QImage video = SkinImage(234);
    // The middle of the scaled area, (805, 419), against the middle of the 760 x 431 picture.
    // Scaling may blend neighbouring pixels, hence a tolerance of 6 for each colour instead of an
    // exact match.
    const QColor probe = image.pixelColor(10 + 1590 / 2, 24 + 791 / 2);
    const QColor source = video.pixelColor(380, 215);
    EXPECT_NEAR(probe.red(), source.red(), 6);
    EXPECT_NEAR(probe.green(), source.green(), 6);
    EXPECT_NEAR(probe.blue(), source.blue(), 6);
    // The middle of the bottom bar is the stretched 5-pixel piece 332.
    EXPECT_EQ(image.pixel(1000, 1080 - 35),
              SkinImage(332).convertToFormat(QImage::Format_RGB32).pixel(2, 35));
    // Unscaled pieces keep their size and only move: 1090 - 775 = 315 from the right edge becomes
    // 1920 - 315 = 1605.
    EXPECT_TRUE(ShowsPicture(image, QRect(1605, 690, 305, 253), 235));
    EXPECT_TRUE(ShowsPicture(image, QRect(1569, 1010, 351, 70), 401));
    EXPECT_TRUE(ShowsPicture(image, QRect(1605, 31, 305, 61), 219));
}

TEST(Background, SpeedDigitsShowOnlyWithGpsDataOutsideFullScreen)
{
    // The speed painted is 123 in all three cases, so 287, 288 and 289 are its digits. Missing GPS
    // data or full screen alone is enough to blank them.
    const struct {
        bool gps;
        bool fullScreen;
        std::array<int, 3> pictures;
    } cases[] = {
        {true, false, {287, 288, 289}},
        {false, false, {285, 285, 285}},
        {true, true, {285, 285, 285}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gps " << c.gps << ", full screen " << c.fullScreen);
        const QImage image = PaintBackground(QSize(1280, 800), 123, c.gps, c.fullScreen);
        // The places are 24 apart, at 37, 61 and 85. Their top is 478 + 80 = 558, as this client
        // is 80 higher than the normal one.
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(ShowsPicture(image, QRect(37 + 24 * k, 558, 24, 34), c.pictures[k]));
    }
}

TEST(Background, TheSpeedPanelNamesTheUnit)
{
    // Right of the digit places the panel names km/h, or mph where miles are the measure.
    const struct {
        // The calls in the other tests pass no unit and expect picture 221, the one for km/h.
        SpeedUnit unit;
        int picture;
    } cases[] = {{SpeedUnit::Kmh, 221}, {SpeedUnit::Mph, 2221}};
    for (const auto& c : cases) {
        const QImage image = PaintBackground(QSize(1090, 720), 57, true, false, c.unit);
        EXPECT_TRUE(ShowsPicture(image, QRect(109, 474, 166, 50), c.picture, QPoint(99, 0)));
    }
    // Makes sure that the two pictures differ within the part compared above; if they were alike,
    // the wrong unit would pass unnoticed.
    EXPECT_NE(SkinImage(221).copy(110, 10, 80, 30), SkinImage(2221).copy(110, 10, 80, 30));
}

TEST(Background, TinyOrEmptyClientsNeverFail)
{
    // An empty client gives a null image, so a caller must be ready for one.
    EXPECT_TRUE(PaintBackground(QSize(0, 0), 0, true, false).isNull());
    // Smaller than many of the pieces, which then reach past its edges or start outside it. Only
    // the size is checked, as no particular look is promised here.
    const QImage small = PaintBackground(QSize(200, 100), 55, true, false);
    EXPECT_EQ(small.size(), QSize(200, 100));
}

TEST(ScreenPlace, TheWindowIsCentredToThePixel)
{
    // Half the room left over is added to the screen's own corner: (1280 - 1090) / 2 = 95 and (800
    // - 720) / 2 = 40, so a screen starting at x = 1920 gives 2015.
    const struct {
        QRect screen;
        QPoint place;
    } cases[] = {
        {{0, 0, 1280, 800}, {95, 40}},
        {{0, 0, 1920, 1080}, {415, 180}},
        {{1920, 0, 1280, 800}, {2015, 40}}, // a second screen to the right
        {{0, 0, 1090, 720}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CentredPlace(c.screen, QSize(1090, 720)), c.place) << c.screen.width();
}

TEST(ScreenPlace, AWindowOffTheScreenIsMovedWhollyOntoIt)
{
    // Ends at 776 + 500 = 1276 and 652 + 350 = 1002. On 1280 x 800 only the bottom is over, so y
    // becomes 800 - 350 = 450 and x stays.
    const QRect zoom(776, 652, 500, 350);
    const struct {
        QRect screen;
        // The size is never changed. On 400 x 300, lining up the right edge would give 400 - 500 =
        // -100; the screen's top left corner takes precedence, so the window starts at 0 and runs
        // over the right and bottom. The last screen starts beyond the place asked for, so the
        // window moves right and down to its corner.
        QRect placed;
    } cases[] = {
        {{0, 0, 1920, 1080}, zoom},                     // fits: stays where it was asked
        {{0, 0, 1280, 800}, {776, 450, 500, 350}},      // moved up, not sideways
        {{0, 0, 1024, 768}, {524, 418, 500, 350}},      // moved up and left
        {{0, 0, 400, 300}, {0, 0, 500, 350}},           // too large: from the corner
        {{1000, 700, 800, 600}, {1000, 700, 500, 350}}, // a screen lying past it
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepOnScreen(zoom, c.screen), c.placed) << c.screen.width();
}

} // namespace
} // namespace tovra

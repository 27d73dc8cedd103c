// The main window's control table and the rectangles derived from the window's size.
#include "app/controltable.h"

#include "skin/skintext.h"

#include <QCoreApplication>

#include <algorithm>

namespace tovra
{
namespace
{

// Shorthands for the maximised column: W and H are the screen's width and height, C its
// centre W / 2.
constexpr Span Px(int v)
{
    return {Anchor::Zero, v};
}
// The offset is added to the width, so the table's negative offsets count from the right edge:
// W(-23) is 1897 on a screen 1920 wide.
constexpr Span W(int v)
{
    return {Anchor::Width, v};
}
constexpr Span H(int v)
{
    return {Anchor::Height, v};
}
// The halving is an integer division done before the offset is added: on a screen 1367 wide,
// C(-53) is 683 - 53 = 630.
constexpr Span C(int v)
{
    return {Anchor::Half, v};
}

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr int kBold = 700;
constexpr int kGpsFormat = DT_VCENTER | DT_SINGLELINE; // 36

// One maker per kind of control keeps the table's rows short.
constexpr ControlEntry Place(int id, ControlKind kind, QRect normal, AreaRect maximised)
{
    // Fields a maker does not set keep their defaults (no tip, picture numbers 0, no text), so a
    // row carries only what its kind uses.
    ControlEntry c;
    c.id = id;
    c.kind = kind;
    c.normal = normal;
    c.maximised = maximised;
    return c;
}
// The picture order is normal, pressed, hover, disabled, not the order of the numbers: Exit's
// {236, 238, 237, 239} makes 238 the pressed picture and 237 the hover one. Without a second set,
// alternate stays all 0, which means none.
constexpr ControlEntry Button(int id, const char* tip, ButtonBitmaps bitmaps, QRect normal,
                              AreaRect maximised, ButtonBitmaps alternate = {})
{
    ControlEntry c = Place(id, ControlKind::Button, normal, maximised);
    c.tip = tip;
    c.bitmaps = bitmaps;
    c.alternate = alternate;
    return c;
}
constexpr ControlEntry Switch(int id, QRect normal, AreaRect maximised)
{
    ControlEntry c = Place(id, ControlKind::Switch, normal, maximised);
    // In order: normal, pressed, hover, disabled, focus, mask. The switches have no picture of
    // their own for hover or disabled, hence the zeros.
    c.bitmaps = {198, 200, 0, 0, 198, 198};
    return c;
}
constexpr ControlEntry TickBox(int id, QRect normal, AreaRect maximised)
{
    ControlEntry c = Place(id, ControlKind::TickBox, normal, maximised);
    // Same order as for the switches; here only the hover picture is absent, and 272 is the
    // disabled one.
    c.bitmaps = {271, 270, 0, 272, 271, 271};
    return c;
}
constexpr ControlEntry Label(int id, LabelLook look, QRect normal, AreaRect maximised)
{
    ControlEntry c = Place(id, ControlKind::Label, normal, maximised);
    c.label = look;
    return c;
}
// The four numbers are channel, filled channel, thumb and dragged thumb, in that order.
constexpr ControlEntry Slider(int id, SliderBitmaps bitmaps, QRect normal, AreaRect maximised)
{
    ControlEntry c = Place(id, ControlKind::Slider, normal, maximised);
    c.slider = bitmaps;
    return c;
}
constexpr ControlEntry Graph(int id, QRect normal, AreaRect maximised)
{
    return Place(id, ControlKind::Graph, normal, maximised);
}

// The normal rectangles are fixed for the 1090 x 720 window, and many maximised ones keep the same
// distance from an edge or the centre: Exit's 1067 is 1090 - 23, Play's 492 is 545 - 53. Numbers
// must be unique, since FindControl stops at the first match. QT_TRANSLATE_NOOP only marks a text
// for the "Controls" context; the row keeps the source literal, and TipText and LabelText
// translate it.
constexpr ControlEntry kControls[] = {
    // Window buttons.
    Button(IDC_BTN_EXIT, QT_TRANSLATE_NOOP("Controls", "닫기"), {236, 238, 237, 239},
           {1067, 2, 17, 17}, {W(-23), Px(2), Px(17), Px(17)}),
    Button(IDC_BTN_MINIMIZE, QT_TRANSLATE_NOOP("Controls", "최소화"), {244, 246, 245, 247},
           {1019, 2, 17, 17}, {W(-71), Px(2), Px(17), Px(17)}),
    Button(IDC_BTN_FULLSCREEN, QT_TRANSLATE_NOOP("Controls", "전체화면"), {248, 250, 249, 251},
           {995, 2, 17, 17}, {W(-95), Px(2), Px(17), Px(17)}),
    Button(IDC_BTN_MAXIMIZE, QT_TRANSLATE_NOOP("Controls", "최대화"), {240, 242, 241, 243},
           {1043, 2, 17, 17}, {W(-47), Px(2), Px(17), Px(17)}, {252, 254, 253, 255}),
    // File buttons of the bottom bar.
    Button(IDC_BTN_DRIVE, QT_TRANSLATE_NOOP("Controls", "파일 열기"), {262, 263, 264, 265},
           {876, 652, 50, 50}, {W(-214), H(-68), Px(50), Px(50)}),
    Button(IDC_BTN_SAVE, QT_TRANSLATE_NOOP("Controls", "저장"), {343, 345, 344, 346},
           {976, 652, 50, 50}, {W(-114), H(-68), Px(50), Px(50)}),
    Button(IDC_BTN_PRINT, QT_TRANSLATE_NOOP("Controls", "인쇄"), {347, 349, 348, 350},
           {926, 652, 50, 50}, {W(-164), H(-68), Px(50), Px(50)}),
    Button(IDC_BTN_VERSION, QT_TRANSLATE_NOOP("Controls", "버전 정보"), {324, 326, 325, 327},
           {1026, 652, 50, 50}, {W(-64), H(-68), Px(50), Px(50)}),
    Button(IDC_BTN_ZOOM, QT_TRANSLATE_NOOP("Controls", "2배 확대"), {1153, 1154, 1155, 1156},
           {826, 652, 50, 50}, {W(-264), H(-68), Px(50), Px(50)}),
    // Playback buttons.
    Button(IDC_BTN_PLAY, QT_TRANSLATE_NOOP("Controls", "재생"), {296, 298, 297, 299},
           {492, 650, 63, 59}, {C(-53), H(-70), Px(63), Px(59)}, {300, 302, 301, 303}),
    Button(IDC_BTN_STOP, QT_TRANSLATE_NOOP("Controls", "정지"), {304, 306, 305, 307},
           {555, 650, 63, 59}, {C(10), H(-70), Px(63), Px(59)}),
    Button(IDC_BTN_PREV, QT_TRANSLATE_NOOP("Controls", "이전 파일"), {308, 310, 309, 311},
           {450, 660, 42, 38}, {C(-95), H(-60), Px(42), Px(38)}),
    Button(IDC_BTN_NEXT, QT_TRANSLATE_NOOP("Controls", "다음 파일"), {312, 314, 313, 315},
           {618, 660, 42, 38}, {C(73), H(-60), Px(42), Px(38)}),
    // Switches under the video.
    Switch(IDC_SWITCH_VIEW, {493, 503, 51, 15}, {C(-52), H(-217), Px(51), Px(15)}),
    Switch(IDC_SWITCH_MIRROR, {593, 503, 51, 15}, {C(48), H(-217), Px(51), Px(15)}),
    Switch(IDC_SWITCH_FLIP, {693, 503, 51, 15}, {C(148), H(-217), Px(51), Px(15)}),
    // Kind filter tick boxes and their labels.
    TickBox(IDC_KIND_CONTINUOUS, {784, 41, 16, 16}, {W(-306), Px(41), Px(16), Px(16)}),
    TickBox(IDC_KIND_EVENT, {854, 41, 16, 16}, {W(-236), Px(41), Px(16), Px(16)}),
    TickBox(IDC_KIND_PARKING, {924, 41, 16, 16}, {W(-166), Px(41), Px(16), Px(16)}),
    TickBox(IDC_KIND_PHOTO, {994, 41, 16, 16}, {W(-96), Px(41), Px(16), Px(16)}),
    Label(IDC_LABEL_CONTINUOUS, {kWhite, 400, 0, QT_TRANSLATE_NOOP("Controls", "상시")},
          {803, 41, 44, 30}, {W(-287), Px(41), Px(44), Px(30)}),
    Label(IDC_LABEL_EVENT, {kWhite, 400, 0, QT_TRANSLATE_NOOP("Controls", "이벤트")},
          {873, 41, 44, 30}, {W(-217), Px(41), Px(44), Px(30)}),
    Label(IDC_LABEL_PARKING, {kWhite, 400, 0, QT_TRANSLATE_NOOP("Controls", "주차")},
          {943, 41, 44, 30}, {W(-147), Px(41), Px(44), Px(30)}),
    Label(IDC_LABEL_PHOTO, {kWhite, 400, 0, QT_TRANSLATE_NOOP("Controls", "사진")},
          {1013, 41, 44, 30}, {W(-77), Px(41), Px(44), Px(30)}),
    // GPS panel mode buttons.
    Button(IDC_BTN_GPS_HIDDEN, QT_TRANSLATE_NOOP("Controls", "GPS 숨기기"),
           {273, 275, 274, 276, 273, 273}, {987, 598, 19, 18}, {W(-103), H(-122), Px(19), Px(18)}),
    Button(IDC_BTN_GPS_NORMAL, QT_TRANSLATE_NOOP("Controls", "GPS 보기"),
           {281, 283, 282, 284, 281, 281}, {1017, 598, 19, 18}, {W(-73), H(-122), Px(19), Px(18)}),
    Button(IDC_BTN_GPS_LARGE, QT_TRANSLATE_NOOP("Controls", "GPS 확대"),
           {277, 279, 278, 280, 277, 277}, {1047, 598, 19, 18}, {W(-43), H(-122), Px(19), Px(18)}),
    // Sliders and the G-sensor graph. The position slider's maximised x is C - 257 unless
    // that reaches the elapsed-time label (MaximisedRect).
    Slider(IDC_SLIDER_POSITION, {202, 213, 203, 204}, {28, 459, 571, 9},
           {C(-257), H(-261), Px(571), Px(9)}),
    Slider(IDC_SLIDER_VOLUME, {207, 208, 351, 352}, {322, 500, 100, 14},
           {C(-223), H(-220), Px(100), Px(14)}),
    Graph(IDC_GRAPH_GSENSOR, {140, 528, 630, 108}, {C(-315), H(-192), Px(630), Px(108)}),
    // G-sensor values.
    Label(IDC_LABEL_X, {qRgb(250, 0, 250), 400, 0, "X : 0.0000"}, {37, 573, 90, 18},
          {C(-508), H(-147), Px(90), Px(18)}),
    Label(IDC_LABEL_Y, {qRgb(0, 250, 250), 400, 0, "Y : 0.0000"}, {37, 592, 90, 18},
          {C(-508), H(-128), Px(90), Px(18)}),
    Label(IDC_LABEL_Z, {qRgb(250, 250, 0), 400, 0, "Z : 0.0000"}, {37, 610, 90, 18},
          {C(-508), H(-110), Px(90), Px(18)}),
    // Time labels and the clock.
    Label(IDC_LABEL_ELAPSED, {kWhite, 400, 0, "00:00 /"}, {690, 459, 45, 15},
          {W(-400), H(-261), Px(45), Px(15)}),
    Label(IDC_LABEL_TOTAL, {kWhite, 400, 0, "00:00"}, {735, 459, 35, 15},
          {W(-355), H(-261), Px(45), Px(15)}),
    Label(IDC_LABEL_CLOCK, {kWhite, 400, 0, ""}, {785, 600, 190, 15},
          {W(-305), H(-120), Px(190), Px(15)}),
    // GPS labels, shown with the large map.
    Label(IDC_LABEL_GPS_RANGE,
          {kWhite, kBold, kGpsFormat, "0000-00-00 00:00:00 / 0000-00-00 00:00:00"},
          {790, 38, 270, 27}, {W(-300), Px(38), Px(270), Px(27)}),
    Label(IDC_LABEL_GPS_TIME, {kWhite, kBold, kGpsFormat, "0000-00-00 00:00:00"},
          {790, 68, 240, 27}, {W(-300), Px(70), Px(240), Px(27)}),
    Label(IDC_LABEL_GPS_LATITUDE, {kWhite, kBold, kGpsFormat, "000000"}, {790, 98, 240, 27},
          {W(-300), Px(100), Px(240), Px(27)}),
    Label(IDC_LABEL_GPS_LONGITUDE, {kWhite, kBold, kGpsFormat, "000000"}, {790, 128, 240, 27},
          {W(-300), Px(130), Px(240), Px(27)}),
};

// Leading blanks of the speed display and the first digit picture.
constexpr int kBlankDigit = 285;
// The ten digit pictures have to follow each other without a gap, 286 for 0 up to 295 for 9.
constexpr int kDigitZero = 286;

// A digit that is not shown is blank whatever its value; the range check comes after that.
int DigitPicture(int digit, bool shown)
{
    if (!shown)
        return kBlankDigit;
    // The range check keeps the number among the digit pictures. A hundreds value of 12 would
    // otherwise give 298, the Play button's pressed picture.
    return digit >= 0 && digit <= 9 ? kDigitZero + digit : kDigitZero;
}

} // namespace

// The span looks at the constant table itself, so it and pointers to its entries stay valid until
// the program ends.
std::span<const ControlEntry> ControlTable()
{
    return kControls;
}

// A number can be in MainControl and still have no row here, as IDC_VIDEO_1 and IDC_VIDEO_2 do, so
// callers must allow for null.
const ControlEntry* FindControl(int id)
{
    const auto it = std::find_if(std::begin(kControls), std::end(kControls),
                                 [id](const ControlEntry& c) { return c.id == id; });
    return it == std::end(kControls) ? nullptr : &*it;
}

// The lookup happens at each call with the translators installed at that moment, so a text fetched
// earlier does not follow a later change of language.
QString TipText(const ControlEntry& control)
{
    return control.tip ? QCoreApplication::translate("Controls", control.tip) : QString();
}

// A text without a translation, such as a numeric placeholder, comes back as it stands in the
// table.
QString LabelText(const ControlEntry& control)
{
    return control.label.text ? QCoreApplication::translate("Controls", control.label.text)
                              : QString();
}

// The alpha part of the stored value is ignored, so the colour is always opaque.
QColor LabelColour(const ControlEntry& control)
{
    return QColor::fromRgb(control.label.colour);
}

QRect MaximisedRect(const ControlEntry& control, QSize screen)
{
    QRect r = control.maximised.At(screen);
    if (control.id == IDC_SLIDER_POSITION) {
        // The result is used without a null check, so the elapsed-time label must keep its row in
        // the table.
        const ControlEntry* elapsed = FindControl(IDC_LABEL_ELAPSED);
        // Only the x positions are compared. At width 1366 the slider would span 426 to 997 and
        // the label starts at 966, so the slider moves to x 28; at 1920 it ends at 1274, well
        // before 1520, and stays centred. moveLeft keeps the size.
        if (elapsed->maximised.x.At(screen) < r.x() + r.width())
            r.moveLeft(control.normal.x());
    }
    return r;
}

QRect LayoutRect(const ControlEntry& control, int windowMode, QSize screen)
{
    return windowMode == kWindowMaximised ? MaximisedRect(control, screen) : control.normal;
}

// Full screen differs here from LayoutRect: the area is the whole screen although the controls
// keep their normal rectangles.
QSize LayoutArea(int windowMode, QSize screen)
{
    return windowMode == kWindowNormal ? kNormalWindowSize : screen;
}

// At 720 high the lists are 246 high and end at 317, above the normal map panel's top at 330. With
// the extra 266 they are 512 high and end at 583, exactly where that panel ends.
ListLayout ListRects(int clientWidth, int clientHeight, int extraHeight)
{
    // A client too small for the lists gives them no height rather than a negative one.
    const int h = std::max(0, clientHeight + extraHeight - 474);
    // The order is that of ListLayout: date, hour, file. At width 1090 the columns start at 775,
    // 859 and 909.
    return {QRect(clientWidth - 315, 71, 73, h), QRect(clientWidth - 231, 71, 39, h),
            QRect(clientWidth - 181, 71, 160, h)};
}

QRect VideoRect(int r, int b)
{
    // The normal window gives 760 x 430, ending at x 770 and y 454, just left of the lists (775)
    // and above the position slider (459). A smaller area shrinks it to zero, never below.
    return QRect(10, 24, std::max(0, r - 330), std::max(0, b - 290));
}

QRect MapPanelRect(GpsPanelMode mode, QSize area)
{
    const int r = area.width();
    const int b = area.height();
    switch (mode) {
    case GpsPanelMode::Normal:
        return QRect(r - 315, b - 390, 305, 253);
    case GpsPanelMode::Large:
        // Large keeps the bottom edge of Normal, b - 137, and grows upwards to 175, below the GPS
        // labels: 408 high in the normal window.
        return QRect(r - 315, 175, 305, std::max(0, b - 312));
    case GpsPanelMode::Hidden:
        break;
    }
    // Reached for Hidden; the default rectangle is empty.
    return QRect();
}

QRect LoadingRect(const QRect& window)
{
    // The window's own position is added, so the result is in the same coordinates: a 1090 x 720
    // window at (100, 50) gives (595, 360).
    return QRect(window.left() + window.width() / 2 - 50, window.top() + window.height() / 2 - 50,
                 100, 100);
}

std::array<int, 3> SpeedDigits(int speed)
{
    // Not reduced to one digit, so from 1000 on it exceeds 9 and DigitPicture falls back to 286:
    // 1234 gives 286, 289, 290.
    const int h = speed / 100;
    const int t = speed / 10 % 10;
    const int u = speed % 10;
    // A zero is blank only while no digit before it is non-zero: 105 gives 287, 286, 291 and 7
    // gives 285, 285, 293. At 0 all three are blank.
    return {DigitPicture(h, h != 0), DigitPicture(t, h != 0 || t != 0),
            DigitPicture(u, h != 0 || t != 0 || u != 0)};
}

QRect SpeedDigitsRect(int clientHeight)
{
    // Three digits of 24 x 34 side by side from x 37.
    return QRect(37, clientHeight - 242, 3 * 24, 34);
}

} // namespace tovra

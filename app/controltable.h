// The main window's controls as data: their numbers, kinds, tooltips, skin pictures, label
// looks and where each sits in the normal and the maximised window, together with the
// rectangles of the recording lists, the video area, the map panel and the speed digits.
// No widgets here: the window reads these values, and tests check them without a window.
#pragma once

#include "app/windowstate.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace tovra
{

// Control numbers of the main window. The three recording lists keep their numbers
// IDC_FILE_LIST (1066), IDC_DATE_LIST (1067) and IDC_HOUR_LIST (1068) in
// catalogue/recordinglists.h.
enum MainControl : int {
    IDC_BTN_EXIT = 1000,
    IDC_BTN_MINIMIZE = 1001,
    IDC_BTN_FULLSCREEN = 1002,
    IDC_BTN_SAVE = 1003,
    IDC_BTN_PLAY = 1006,
    IDC_BTN_STOP = 1007,
    IDC_BTN_PREV = 1008,
    IDC_BTN_NEXT = 1009,
    IDC_SLIDER_POSITION = 1011,
    IDC_LABEL_X = 1015,
    IDC_LABEL_Y = 1016,
    IDC_LABEL_Z = 1017,
    IDC_LABEL_GPS_TIME = 1018,
    IDC_LABEL_GPS_LONGITUDE = 1019,
    IDC_LABEL_GPS_LATITUDE = 1020,
    IDC_LABEL_GPS_RANGE = 1021,
    IDC_BTN_PRINT = 1022,
    IDC_GRAPH_GSENSOR = 1023,
    IDC_BTN_VERSION = 1024,
    IDC_SWITCH_VIEW = 1026,
    IDC_BTN_DRIVE = 1033,
    IDC_SLIDER_VOLUME = 1051,
    IDC_SWITCH_MIRROR = 1052,
    IDC_BTN_MAXIMIZE = 1053,
    IDC_KIND_CONTINUOUS = 1057,
    IDC_KIND_EVENT = 1058,
    IDC_KIND_PARKING = 1059,
    IDC_KIND_PHOTO = 1060,
    IDC_BTN_GPS_HIDDEN = 1061,
    IDC_BTN_GPS_NORMAL = 1062,
    IDC_BTN_GPS_LARGE = 1063,
    IDC_LABEL_CLOCK = 1064,
    IDC_SWITCH_FLIP = 1065,
    IDC_LABEL_CONTINUOUS = 1069,
    IDC_LABEL_EVENT = 1070,
    IDC_LABEL_PARKING = 1071,
    IDC_LABEL_PHOTO = 1072,
    IDC_LABEL_ELAPSED = 1146,
    IDC_LABEL_TOTAL = 1147,
    IDC_VIDEO_1 = 1148,
    IDC_VIDEO_2 = 1149,
    IDC_BTN_ZOOM = 1157,
};

// The normal window's size; the layout of the normal window is the one of this area.
inline constexpr QSize kNormalWindowSize{1090, 720};

enum class GpsPanelMode {
    Hidden,
    Normal,
    Large
};

enum class ControlKind {
    Button,
    Switch,
    TickBox,
    Label,
    Slider,
    Graph
};

// A length taken from an area of width W and height H: the offset alone, or added to W,
// to H, or to half the width W / 2 (integer division).
enum class Anchor : uint8_t {
    Zero,
    Width,
    Height,
    Half
};

struct Span {
    Anchor anchor = Anchor::Zero;
    int offset = 0;

    constexpr int At(QSize area) const
    {
        switch (anchor) {
        case Anchor::Width:
            return area.width() + offset;
        case Anchor::Height:
            return area.height() + offset;
        case Anchor::Half:
            return area.width() / 2 + offset;
        case Anchor::Zero:
            break;
        }
        return offset;
    }
};

// A rectangle (x, y, width, height) whose parts follow the size of an area.
struct AreaRect {
    Span x, y, width, height;

    constexpr QRect At(QSize area) const
    {
        return QRect(x.At(area), y.At(area), width.At(area), height.At(area));
    }
};

// Skin picture numbers of a skinned button or tick box; 0 is none.
struct ButtonBitmaps {
    constexpr ButtonBitmaps(int normal = 0, int pressed = 0, int hover = 0, int disabled = 0,
                            int focus = 0, int mask = 0)
        : normal(normal), pressed(pressed), hover(hover), disabled(disabled), focus(focus),
          mask(mask)
    {
    }

    int normal = 0;
    int pressed = 0;
    int hover = 0;
    int disabled = 0;
    int focus = 0;
    int mask = 0;

    bool operator==(const ButtonBitmaps&) const = default;
};

// Skin picture numbers of a bitmap slider: the channel, its filled part left of the thumb,
// the thumb and the thumb while dragged. The channels are opaque; the thumbs have the
// cut-away colour as their transparent colour.
struct SliderBitmaps {
    int channel = 0;
    int activeChannel = 0;
    int thumb = 0;
    int activeThumb = 0;
};

// Every label draws in this face and size.
inline constexpr const char* kLabelFace = "Arial";
inline constexpr int kLabelPointSize = 10;
// Skinned buttons draw their pictures tiled, without border or focus margin.
inline constexpr short kButtonDrawMode = 2;

struct LabelLook {
    QRgb colour = 0;
    int weight = 400;
    int format = 0;             // text format flags (DT_* values)
    const char* text = nullptr; // UTF-8; the label's text after the skin is loaded
};

struct ControlEntry {
    int id = 0;
    ControlKind kind = ControlKind::Button;
    const char* tip = nullptr; // UTF-8 tooltip, or none
    ButtonBitmaps bitmaps;
    // The second set: the Play button's look while playing, the maximise button's look in
    // the maximised window.
    ButtonBitmaps alternate;
    SliderBitmaps slider;
    LabelLook label;
    QRect normal;
    AreaRect maximised; // over the screen: W, H and C = W / 2
};

// Every control of the control table, in table order.
std::span<const ControlEntry> ControlTable();
// The entry of a control number; null for a number the table does not hold.
const ControlEntry* FindControl(int id);

QString TipText(const ControlEntry& control);
QString LabelText(const ControlEntry& control);
QColor LabelColour(const ControlEntry& control);

// Where a control sits in the maximised window on a screen of the given size. The position
// slider moves to the left edge (x 28) when, centred, it would reach the elapsed-time label.
QRect MaximisedRect(const ControlEntry& control, QSize screen);
// The control's rectangle in window mode 1 or 3; full screen keeps the normal one (every
// control is hidden then).
QRect LayoutRect(const ControlEntry& control, int windowMode, QSize screen);

// The area the window lays itself out over: 1090 x 720 in the normal window, else the
// screen.
QSize LayoutArea(int windowMode, QSize screen);

// The recording lists: 71 pixels from the top, clientHeight + extraHeight - 474 high.
// The extra height is 0 beside the map panel, and kListsExtraHeightWithoutMap when the
// map panel is hidden and the lists take its place.
inline constexpr int kListsExtraHeightWithoutMap = 266;
struct ListLayout {
    QRect date;
    QRect hour;
    QRect file;
};
ListLayout ListRects(int clientWidth, int clientHeight, int extraHeight);

// The rectangle both video panels and the photo display share, for a client area whose
// right edge is r and bottom b.
QRect VideoRect(int r, int b);

// The map panel in a GPS panel mode over a layout area (LayoutArea); an empty rectangle
// for Hidden, where the panel is not shown.
QRect MapPanelRect(GpsPanelMode mode, QSize area);

// The loading indicator: 100 x 100 centred on the main window's rectangle on the screen.
QRect LoadingRect(const QRect& window);

// The three digit pictures that show a whole km/h speed: hundreds, tens, units. Leading
// zeros are blank (285); a digit shows as picture 286 + digit, and a digit outside 0..9
// (a speed above 999, or a negative speed) as 286.
std::array<int, 3> SpeedDigits(int speed);
// Where the three speed digits are drawn (to repaint them alone).
QRect SpeedDigitsRect(int clientHeight);

} // namespace tovra

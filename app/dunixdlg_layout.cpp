// Where the main window's controls sit, the window and GPS-panel modes, and the painting of
// the skinned background.
#include "app/dunixdlg.h"

#include "playback/bbmapdlg.h"
#include "playback/graphstatic.h"
#include "playback/mediaplayer.h"
#include "playback/videopanel.h"
#include "res/resources.h"
#include "skin/bitmapslider.h"
#include "skin/dlgdisplay.h"
#include "skin/skinbutton.h"
#include "skin/tpstatic.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTreeView>

#include <cstdio>

namespace tovra
{
namespace
{

enum class Kind {
    Button,
    Switch,
    TickBox,
    Label,
    Slider,
    Graph
};

struct ControlSpec {
    int id;
    Kind kind;
    const char* tip;
    int bitmaps[6]; // normal, pressed, hover, disabled, focus, mask
    QRect normal;
};

const ControlSpec kControls[] = {
    {IDC_BTN_EXIT, Kind::Button, "닫기", {236, 238, 237, 239}, {1067, 2, 17, 17}},
    {IDC_BTN_MINIMISE, Kind::Button, "최소화", {244, 246, 245, 247}, {1019, 2, 17, 17}},
    {IDC_BTN_FULLSCREEN, Kind::Button, "전체화면", {248, 250, 249, 251}, {995, 2, 17, 17}},
    {IDC_BTN_MAXIMISE, Kind::Button, "최대화", {240, 242, 241, 243}, {1043, 2, 17, 17}},
    {IDC_BTN_DRIVE, Kind::Button, "파일 열기", {262, 263, 264, 265}, {876, 652, 50, 50}},
    {IDC_BTN_SAVE, Kind::Button, "저장", {343, 345, 344, 346}, {976, 652, 50, 50}},
    {IDC_BTN_PRINT, Kind::Button, "인쇄", {347, 349, 348, 350}, {926, 652, 50, 50}},
    {IDC_BTN_INFO, Kind::Button, "버전 정보", {324, 326, 325, 327}, {1026, 652, 50, 50}},
    {IDC_BTN_ZOOM, Kind::Button, "2배 확대", {1153, 1154, 1155, 1156}, {826, 652, 50, 50}},
    {IDC_BTN_PLAY, Kind::Button, "재생", {296, 298, 297, 299}, {492, 650, 63, 59}},
    {IDC_BTN_STOP, Kind::Button, "정지", {304, 306, 305, 307}, {555, 650, 63, 59}},
    {IDC_BTN_PREV, Kind::Button, "이전 파일", {308, 310, 309, 311}, {450, 660, 42, 38}},
    {IDC_BTN_NEXT, Kind::Button, "다음 파일", {312, 314, 313, 315}, {618, 660, 42, 38}},
    {IDC_SWITCH_VIEW, Kind::Switch, "", {198, 200, 0, 0, 198, 198}, {493, 503, 51, 15}},
    {IDC_SWITCH_MIRROR, Kind::Switch, "", {198, 200, 0, 0, 198, 198}, {593, 503, 51, 15}},
    {IDC_SWITCH_FLIP, Kind::Switch, "", {198, 200, 0, 0, 198, 198}, {693, 503, 51, 15}},
    {1057, Kind::TickBox, "", {271, 270, 0, 272, 271, 271}, {784, 41, 16, 16}},
    {1058, Kind::TickBox, "", {271, 270, 0, 272, 271, 271}, {854, 41, 16, 16}},
    {1059, Kind::TickBox, "", {271, 270, 0, 272, 271, 271}, {924, 41, 16, 16}},
    {1060, Kind::TickBox, "", {271, 270, 0, 272, 271, 271}, {994, 41, 16, 16}},
    {1069, Kind::Label, "상시", {}, {803, 41, 44, 30}},
    {1070, Kind::Label, "이벤트", {}, {873, 41, 44, 30}},
    {1071, Kind::Label, "주차", {}, {943, 41, 44, 30}},
    {1072, Kind::Label, "사진", {}, {1013, 41, 44, 30}},
    {IDC_BTN_GPS_HIDE,
     Kind::Button,
     "GPS 숨기기",
     {273, 275, 274, 276, 273, 273},
     {987, 598, 19, 18}},
    {IDC_BTN_GPS_NORMAL,
     Kind::Button,
     "GPS 보기",
     {281, 283, 282, 284, 281, 281},
     {1017, 598, 19, 18}},
    {IDC_BTN_GPS_LARGE,
     Kind::Button,
     "GPS 확대",
     {277, 279, 278, 280, 277, 277},
     {1047, 598, 19, 18}},
    {IDC_SLIDER_POSITION, Kind::Slider, "", {}, {28, 459, 571, 9}},
    {IDC_SLIDER_VOLUME, Kind::Slider, "", {}, {322, 500, 100, 14}},
    {IDC_GRAPH, Kind::Graph, "", {}, {140, 528, 630, 108}},
    {IDC_LABEL_X, Kind::Label, "", {}, {37, 573, 90, 18}},
    {IDC_LABEL_Y, Kind::Label, "", {}, {37, 592, 90, 18}},
    {IDC_LABEL_Z, Kind::Label, "", {}, {37, 610, 90, 18}},
    {IDC_LABEL_ELAPSED, Kind::Label, "", {}, {690, 459, 45, 15}},
    {IDC_LABEL_TOTAL, Kind::Label, "", {}, {735, 459, 35, 15}},
    {IDC_LABEL_CLOCK, Kind::Label, "", {}, {785, 600, 190, 15}},
    {IDC_LABEL_GPS_STARTEND, Kind::Label, "", {}, {790, 38, 270, 27}},
    {IDC_LABEL_GPS_TIME, Kind::Label, "", {}, {790, 68, 240, 27}},
    {IDC_LABEL_GPS_LAT, Kind::Label, "", {}, {790, 98, 240, 27}},
    {IDC_LABEL_GPS_LNG, Kind::Label, "", {}, {790, 128, 240, 27}},
};

bool IsGpsLabel(int id)
{
    return id == IDC_LABEL_GPS_STARTEND || id == IDC_LABEL_GPS_TIME || id == IDC_LABEL_GPS_LAT ||
           id == IDC_LABEL_GPS_LNG;
}

QColor LabelColour(int id)
{
    switch (id) {
    case IDC_LABEL_X:
        return {250, 0, 250};
    case IDC_LABEL_Y:
        return {0, 250, 250};
    case IDC_LABEL_Z:
        return {250, 250, 0};
    default:
        return {255, 255, 255};
    }
}

} // namespace

void CDunixDlg::CreateControls()
{
    for (const ControlSpec& spec : kControls) {
        QWidget* w = nullptr;
        switch (spec.kind) {
        case Kind::Button:
        case Kind::Switch:
        case Kind::TickBox: {
            auto* b = new CSkinButton(this, spec.id);
            const int id = spec.id;
            connect(b, &CSkinButton::clicked, this, [this, id] { OnCommand(id); });
            w = b;
            break;
        }
        case Kind::Label: {
            auto* label = new CTPStatic(this, spec.id);
            label->SetTextColour(LabelColour(spec.id));
            label->SetFontFace(QStringLiteral("Arial"), 10);
            if (IsGpsLabel(spec.id)) {
                label->SetWeight(700);
                label->AddTextFormat(36);
            }
            label->setText(QString::fromUtf8(spec.tip));
            w = label;
            break;
        }
        case Kind::Slider: {
            auto* slider = new CBitmapSlider(this, spec.id);
            if (spec.id == IDC_SLIDER_POSITION)
                m_position = slider;
            else
                m_volumeSlider = slider;
            w = slider;
            break;
        }
        case Kind::Graph:
            m_graph = new CGraphStatic(this);
            m_graph->setObjectName(QString::number(spec.id));
            w = m_graph;
            break;
        }
        w->setGeometry(spec.normal);
        m_controls.insert(spec.id, w);
    }
    m_panel1 = new VideoPanel(this);
    m_panel1->setObjectName(QString::number(IDC_PANEL_1));
    m_panel2 = new VideoPanel(this);
    m_panel2->setObjectName(QString::number(IDC_PANEL_2));
    m_panel1->hide();
    m_panel2->hide();
    m_controls.insert(IDC_PANEL_1, m_panel1);
    m_controls.insert(IDC_PANEL_2, m_panel2);
}

void CDunixDlg::LoadSkin()
{
    for (const ControlSpec& spec : kControls) {
        if (auto* b = Button(spec.id)) {
            const int* m = spec.bitmaps;
            b->SetStateBitmaps(m[0], m[1], m[2], m[3], m[4], m[5], 2, 0, 0);
            if (spec.kind == Kind::Button && spec.tip[0])
                b->SetTip(QString::fromUtf8(spec.tip));
        }
    }
    for (int k = 0; k < 4; ++k)
        Button(IDC_KIND_CONTINUOUS + k)->SetCheck(true);
    Button(IDC_BTN_GPS_NORMAL)->SetCheck(true);
    Button(IDC_BTN_GPS_HIDE)->SetCheck(false);
    Button(IDC_BTN_GPS_LARGE)->SetCheck(false);
    Button(IDC_SWITCH_VIEW)->SetCheck(false);
    Button(IDC_SWITCH_MIRROR)->SetCheck(m_orientation.m_Mirror_state == 1);
    Button(IDC_SWITCH_FLIP)->SetCheck(m_orientation.m_Flip_state == 1);
    std::printf("[%d] load skin m_Flip_state\n", m_orientation.m_Flip_state);
    m_position->SetChannelBitmaps(202, 213, false);
    m_position->SetThumbBitmaps(203, 204, true, qRgb(255, 0, 255));
    m_position->DrawFocusRect(false);
    m_position->SetRange(0, 0, false);
    m_position->SetPos(0);
    m_volumeSlider->SetChannelBitmaps(207, 208, false);
    m_volumeSlider->SetThumbBitmaps(351, 352, true, qRgb(255, 0, 255));
    m_volumeSlider->DrawFocusRect(false);
    if (!m_bVolumeReady)
        m_volumeSlider->SetRange(0, 10, false);
    SetLabel(IDC_LABEL_ELAPSED, QStringLiteral("00:00 /"));
    SetLabel(IDC_LABEL_TOTAL, QStringLiteral("00:00"));
    SetLabel(IDC_LABEL_X, GsensorTrack::ResetLabel('X'));
    SetLabel(IDC_LABEL_Y, GsensorTrack::ResetLabel('Y'));
    SetLabel(IDC_LABEL_Z, GsensorTrack::ResetLabel('Z'));
    SetLabel(IDC_LABEL_GPS_STARTEND, QString::fromLatin1(kGpsZeroStartEnd));
    SetLabel(IDC_LABEL_GPS_TIME, QString::fromLatin1(kGpsZeroDate));
    SetLabel(IDC_LABEL_GPS_LAT, QString::fromLatin1(kGpsZeroCoordinate));
    SetLabel(IDC_LABEL_GPS_LNG, QString::fromLatin1(kGpsZeroCoordinate));
    SetLabel(IDC_LABEL_CLOCK, QString());
    EnablePlaybackControls(false);
    EnableFileButtons(false);
    update();
}

void CDunixDlg::PlaceControls(bool maximised)
{
    Q_UNUSED(maximised);
    for (const ControlSpec& spec : kControls)
        if (QWidget* w = control(spec.id))
            w->setGeometry(spec.normal);
}

void CDunixDlg::LayoutNormal()
{
    PlaceControls(false);
    const bool large = m_nGpsPanelMode == GpsPanelMode::Large;
    for (int id :
         {IDC_LABEL_GPS_STARTEND, IDC_LABEL_GPS_TIME, IDC_LABEL_GPS_LAT, IDC_LABEL_GPS_LNG})
        control(id)->setVisible(large);
}

void CDunixDlg::LayoutLists(int extraHeight)
{
    const int r = width();
    const int b = height();
    const int h = b + extraHeight - 474;
    m_dateList->setGeometry(r - 315, 71, 73, h);
    m_hourList->setGeometry(r - 231, 71, 39, h);
    m_fileList->setGeometry(r - 181, 71, 160, h);
    for (QTreeView* list : {m_dateList, m_hourList, m_fileList}) {
        list->show();
        list->update();
    }
}

void CDunixDlg::LayoutVideo()
{
    ApplyOrientation();
    if (m_nWindowMode == 2)
        return;
    const int r = width();
    const int b = height();
    const QRect video(10, 24, r - 330, b - 290);
    const bool stopped = m_nPlayState == 0;
    if (m_nView == 1) {
        if (m_nPlaybackKind == 3) {
            m_displayA->setGeometry(video);
            m_displayA->show();
            m_displayA->update();
            m_panel1->hide();
            m_panel2->hide();
        } else {
            m_panel1->setGeometry(video);
            m_panel2->setGeometry(video);
            m_panel1->setVisible(!stopped);
            m_panel2->hide();
            m_displayA->hide();
            m_displayB->hide();
        }
    } else {
        m_panel1->setGeometry(video);
        m_panel2->setGeometry(video);
        m_panel1->hide();
        m_panel2->setVisible(!stopped);
        m_displayA->hide();
        m_displayB->hide();
    }
    if (m_nGpsPanelMode == GpsPanelMode::Normal)
        m_map->setGeometry(r - 315, b - 390, 305, 253);
    m_map->setVisible(!stopped && m_nGpsPanelMode != GpsPanelMode::Hidden);
    m_map->FitBrowser();
    m_map->RefreshMap();
}

void CDunixDlg::SetViewMode(int view)
{
    m_nView = view;
    LayoutVideo();
    Button(IDC_SWITCH_VIEW)->SetCheck(view == 2);
    Button(IDC_SWITCH_VIEW)->update();
}

void CDunixDlg::ShowMainControls()
{
    for (int id : {IDC_BTN_EXIT, IDC_BTN_MINIMISE, IDC_BTN_FULLSCREEN, IDC_BTN_MAXIMISE})
        control(id)->show();
    const bool large = m_nGpsPanelMode == GpsPanelMode::Large;
    for (int k = 0; k < 4; ++k) {
        control(IDC_KIND_CONTINUOUS + k)->setVisible(!large);
        control(IDC_LABEL_CONTINUOUS + k)->setVisible(!large);
    }
    if (!large)
        control(IDC_BTN_DRIVE)->show();
    for (int id :
         {IDC_LABEL_GPS_STARTEND, IDC_LABEL_GPS_TIME, IDC_LABEL_GPS_LAT, IDC_LABEL_GPS_LNG})
        control(id)->setVisible(large);
    for (int id : {IDC_BTN_GPS_HIDE,  IDC_BTN_GPS_NORMAL, IDC_BTN_GPS_LARGE,   IDC_BTN_SAVE,
                   IDC_BTN_PRINT,     IDC_BTN_INFO,       IDC_BTN_ZOOM,        IDC_BTN_PLAY,
                   IDC_BTN_STOP,      IDC_BTN_NEXT,       IDC_BTN_PREV,        IDC_SWITCH_VIEW,
                   IDC_SWITCH_MIRROR, IDC_SWITCH_FLIP,    IDC_SLIDER_POSITION, IDC_SLIDER_VOLUME,
                   IDC_GRAPH,         IDC_LABEL_X,        IDC_LABEL_Y,         IDC_LABEL_Z,
                   IDC_LABEL_CLOCK,   IDC_LABEL_ELAPSED,  IDC_LABEL_TOTAL})
        control(id)->show();
}

void CDunixDlg::HideAllControls()
{
    for (QTreeView* list : {m_dateList, m_hourList, m_fileList})
        list->hide();
    for (const ControlSpec& spec : kControls)
        if (QWidget* w = control(spec.id))
            w->hide();
}

void CDunixDlg::ApplyWindowMode(int mode)
{
    m_nWindowMode = mode;
    const QSize screen = screenSize();
    const int w = screen.width();
    const int h = screen.height();
    if (mode == 2) {
        HideAllControls();
        m_map->hide();
        QWidget* full = m_nView == 1 ? (m_nPlaybackKind == 3 ? static_cast<QWidget*>(m_displayA)
                                                             : static_cast<QWidget*>(m_panel1))
                                     : static_cast<QWidget*>(m_panel2);
        full->setGeometry(0, 0, w, h);
        full->update();
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setGeometry(0, 0, w, h);
    } else if (mode == 1) {
        for (QWidget* v : {static_cast<QWidget*>(m_panel1), static_cast<QWidget*>(m_panel2),
                           static_cast<QWidget*>(m_displayA), static_cast<QWidget*>(m_displayB)})
            v->setGeometry(0, 0, 0, 0);
        std::printf("1 %d, %d, %d, %d \n", 0, 0, 0, 0);
        setFixedSize(kWidth, kHeight);
        move((w - kWidth) / 2, (h - kHeight) / 2);
        if (m_nGpsPanelMode == GpsPanelMode::Hidden) {
            m_map->hide();
            LayoutLists(266);
        } else if (m_nGpsPanelMode == GpsPanelMode::Normal) {
            m_map->setGeometry(775, 330, 305, 253);
            m_map->FitBrowser();
            LayoutLists(0);
        } else {
            m_map->setGeometry(775, 175, 305, 408);
            m_map->FitBrowser();
        }
        ShowMainControls();
        LayoutNormal();
        LayoutVideo();
    } else if (mode == 3) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setGeometry(0, 0, w, h);
        if (m_nGpsPanelMode == GpsPanelMode::Hidden) {
            m_map->hide();
            LayoutLists(266);
        } else if (m_nGpsPanelMode == GpsPanelMode::Normal) {
            m_map->setGeometry(w - 315, h - 390, 305, 253);
            m_map->show();
            m_map->FitBrowser();
            LayoutLists(0);
        } else {
            m_map->setGeometry(w - 315, 175, 305, h - 312);
            m_map->show();
            m_map->FitBrowser();
        }
        LayoutVideo();
        PlaceControls(true);
    }
    update();
}

void CDunixDlg::SetGpsPanelMode(GpsPanelMode mode)
{
    if (mode == m_nGpsPanelMode)
        return;
    if (mode == GpsPanelMode::Large && (m_gps.GpsPresent() == 0 || m_gsensor.GsensorSize() == 0))
        return;
    const bool leavingLarge = m_nGpsPanelMode == GpsPanelMode::Large;
    m_nGpsPanelMode = mode;
    Button(IDC_BTN_GPS_HIDE)->SetCheck(mode == GpsPanelMode::Hidden);
    Button(IDC_BTN_GPS_NORMAL)->SetCheck(mode == GpsPanelMode::Normal);
    Button(IDC_BTN_GPS_LARGE)->SetCheck(mode == GpsPanelMode::Large);
    const int r = width();
    const int b = height();
    const bool stopped = m_nPlayState == 0;
    const auto gpsLabels = {IDC_LABEL_GPS_STARTEND, IDC_LABEL_GPS_TIME, IDC_LABEL_GPS_LAT,
                            IDC_LABEL_GPS_LNG};
    if (leavingLarge) {
        for (int k = 0; k < 4; ++k) {
            control(IDC_KIND_CONTINUOUS + k)->show();
            control(IDC_LABEL_CONTINUOUS + k)->show();
        }
        control(IDC_BTN_DRIVE)->show();
        update();
    }
    switch (mode) {
    case GpsPanelMode::Hidden:
        m_map->hide();
        m_map->FitBrowser();
        LayoutLists(266);
        for (int id : gpsLabels)
            control(id)->hide();
        break;
    case GpsPanelMode::Normal:
        m_map->setGeometry(r - 315, b - 390, 305, 253);
        m_map->setVisible(!stopped);
        m_map->FitBrowser();
        m_map->RefreshMap();
        LayoutLists(0);
        for (int id : gpsLabels)
            control(id)->hide();
        break;
    case GpsPanelMode::Large:
        m_map->setGeometry(r - 315, 175, 305, b - 312);
        m_map->setVisible(!stopped);
        m_map->FitBrowser();
        m_map->RefreshMap();
        for (QTreeView* list : {m_dateList, m_hourList, m_fileList}) {
            list->setGeometry(0, 0, 0, 0);
            list->update();
        }
        for (int k = 0; k < 4; ++k) {
            control(IDC_KIND_CONTINUOUS + k)->hide();
            control(IDC_LABEL_CONTINUOUS + k)->hide();
        }
        for (int id : gpsLabels)
            control(id)->show();
        update();
        break;
    }
}

void CDunixDlg::SetSpeed(int speed)
{
    if (speed == m_nSpeed)
        return;
    m_nSpeed = speed;
    update(QRect(QPoint(37, height() - 242), QPoint(109 - 1, height() - 208 - 1)));
}

void CDunixDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QSize client = size();
    p.drawImage(rect(), SkinImage(197));
    const int b = client.height();
    // The speed digits (blank when zero, never in full screen, only with GPS data).
    const int hundreds = m_nSpeed / 100, tens = m_nSpeed / 10 % 10, units = m_nSpeed % 10;
    const bool show = m_gps.GpsPresent() > 0 && m_nWindowMode != 2;
    const int digits[3] = {
        hundreds ? 286 + std::min(hundreds, 9) * 0 + (hundreds > 9 ? 0 : hundreds) : 285,
        (hundreds || tens) ? 286 + tens : 285, (hundreds || tens || units) ? 286 + units : 285};
    for (int i = 0; i < 3; ++i)
        p.drawImage(QPoint(37 + 24 * i, b - 242), SkinImage(show ? digits[i] : 285));
}

void CDunixDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_nWindowMode == 1 && event->size().height() < kHeight)
        resize(kWidth, kHeight);
    if (m_player)
        m_player->RefreshStill();
    update();
}

} // namespace tovra

// Where the main window's controls sit, the window and GPS-panel modes, and the painting of
// the skinned background.
#include "app/dunixdlg.h"

#include "base/diagnostic.h"
#include "playback/bbmapdlg.h"
#include "playback/graphstatic.h"
#include "playback/mediaplayer.h"
#include "playback/videopanel.h"
#include "res/resources.h"
#include "skin/bitmapslider.h"
#include "skin/dlgdisplay.h"
#include "skin/skinbutton.h"
#include "skin/tpstatic.h"

#include "app/backgroundpainter.h"
#include "app/screenplace.h"

#include "catalogue/skinlistctrl.h"
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>

namespace tovra
{
// Builds the child widgets from ControlTable() and files them in m_controls under their ids; the
// lists come from CreateLists and are not in that map. Looks and texts are left to LoadSkin, which
// needs the widgets and both slider pointers to exist already.
void CDunixDlg::CreateControls()
{
    for (const ControlEntry& e : ControlTable()) {
        QWidget* w = nullptr;
        // Whichever case runs has to set w, because the shared code after the switch dereferences
        // it. A new ControlKind therefore needs a case here.
        switch (e.kind) {
        case ControlKind::Button:
        case ControlKind::Switch:
        case ControlKind::TickBox: {
            auto* b = new CSkinButton(this, e.id);
            // The click handler runs long after this loop, so it captures a copy of the id rather
            // than the reference to the table entry.
            const int id = e.id;
            connect(b, &CSkinButton::clicked, this, [this, id] { OnCommand(id); });
            w = b;
            break;
        }
        case ControlKind::Label: {
            auto* label = new CTPStatic(this, e.id);
            label->SetTextColour(LabelColour(e));
            label->SetFontFace(QString::fromLatin1(kLabelFace), kLabelPointSize);
            label->SetWeight(e.label.weight);
            if (e.label.format)
                label->AddTextFormat(e.label.format);
            w = label;
            break;
        }
        case ControlKind::Slider: {
            // A slider other than the position slider lands in m_volumeSlider, so a third slider
            // in the table would replace that pointer.
            auto* slider = new CBitmapSlider(this, e.id);
            (e.id == IDC_SLIDER_POSITION ? m_position : m_volumeSlider) = slider;
            w = slider;
            break;
        }
        case ControlKind::Graph:
            m_gsensorGraph = new CGraphStatic(this);
            m_gsensorGraph->setObjectName(QString::number(e.id));
            w = m_gsensorGraph;
            break;
        }
        w->setGeometry(e.normal);
        m_controls.insert(e.id, w);
    }
    // Beside the drive dialog, the card button's right-click and Ctrl+O ask for a card
    // folder: the way in without a removable drive.
    QWidget* drive = m_controls.value(IDC_BTN_DRIVE);
    // With this policy Qt answers a right-click by emitting customContextMenuRequested, which
    // opens the folder chooser directly instead of a menu.
    drive->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(drive, &QWidget::customContextMenuRequested, this, [this] { ChooseCardFolder(); });
    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, [this] {
        // Not over a full-screen picture: the lists are hidden there.
        if (m_nWindowMode != kWindowFullScreen)
            ChooseCardFolder();
    });
    m_panel1 = new VideoPanel(this);
    m_panel1->setObjectName(QString::number(IDC_VIDEO_1));
    m_panel2 = new VideoPanel(this);
    m_panel2->setObjectName(QString::number(IDC_VIDEO_2));
    // Both panels start hidden; LayoutVideo shows the one for the current view once playback is no
    // longer stopped.
    m_panel1->hide();
    m_panel2->hide();
    m_controls.insert(IDC_VIDEO_1, m_panel1);
    m_controls.insert(IDC_VIDEO_2, m_panel2);
}

// Gives the widgets made by CreateControls their first bitmaps, tips, texts and check marks. The
// mirror and flip marks are read from m_orientation, so that has to hold its starting values
// before this runs.
void CDunixDlg::LoadSkin()
{
    for (const ControlEntry& e : ControlTable()) {
        if (auto* b = Button(e.id)) {
            SetButtonLook(e.id, false);
            if (e.tip)
                b->SetTip(TipText(e));
        }
        if (e.kind == ControlKind::Label)
            SetLabel(e.id, LabelText(e));
    }
    // These ticks are set directly and leave m_kindMask alone. The mask must start with bits 0 to
    // 3 set for the boxes to agree with it; from then on OnKindTicked flips the bit first and
    // copies it to the box.
    for (int k = 0; k < 4; ++k)
        Button(IDC_KIND_CONTINUOUS + k)->SetCheck(true);
    Button(IDC_BTN_GPS_NORMAL)->SetCheck(true);
    Button(IDC_BTN_GPS_HIDDEN)->SetCheck(false);
    Button(IDC_BTN_GPS_LARGE)->SetCheck(false);
    Button(IDC_SWITCH_VIEW)->SetCheck(false);
    Button(IDC_SWITCH_MIRROR)->SetCheck(m_orientation.m_Mirror_state == 1);
    Button(IDC_SWITCH_FLIP)->SetCheck(m_orientation.m_Flip_state == 1);
    base::Diagnostic("[%d] load skin m_Flip_state\n", m_orientation.m_Flip_state);
    m_position->SetChannelBitmaps(202, 213, false);
    m_position->SetThumbBitmaps(203, 204, true, qRgb(255, 0, 255));
    m_position->DrawFocusRect(false);
    // An empty range until there is a recording with a length to move through.
    m_position->SetRange(0, 0, false);
    m_position->SetPos(0);
    m_volumeSlider->SetChannelBitmaps(207, 208, false);
    m_volumeSlider->SetThumbBitmaps(351, 352, true, qRgb(255, 0, 255));
    m_volumeSlider->DrawFocusRect(false);
    // Without a working volume control the slider still gets a range of 0 to 10, but
    // OnSliderMoving ignores its movements. When the volume is ready, the range it already has is
    // kept.
    if (!m_bVolumeReady)
        m_volumeSlider->SetRange(0, 10, false);
    // Playback and file buttons stay disabled until ChooseDrive or OpenCardFolder has dealt with a
    // card.
    EnablePlaybackControls(false);
    EnableFileButtons(false);
    update();
}

// Swaps a button between the two bitmap sets of its table entry; the maximise button wears the
// alternate set while the window is maximised. An id without an entry or a button is ignored.
void CDunixDlg::SetButtonLook(int id, bool alternate)
{
    const ControlEntry* e = FindControl(id);
    CSkinButton* b = Button(id);
    if (!e || !b)
        return;
    const ButtonBitmaps& m = alternate ? e->alternate : e->bitmaps;
    b->SetStateBitmaps(m.normal, m.pressed, m.hover, m.disabled, m.focus, m.mask, kButtonDrawMode,
                       0, 0);
}

// Moves the table's controls without showing or hiding them. The rectangles are worked out from
// the screen size, not from the window's present size. Full screen has no placement of its own, as
// HideAllControls takes the controls away there.
void CDunixDlg::PlaceControls(bool maximised)
{
    const int mode = maximised ? kWindowMaximised : kWindowNormal;
    for (const ControlEntry& e : ControlTable())
        if (QWidget* w = control(e.id))
            w->setGeometry(LayoutRect(e, mode, screenSize()));
}

void CDunixDlg::LayoutNormal()
{
    PlaceControls(false);
    const bool large = m_nGpsPanelMode == GpsPanelMode::Large;
    for (int id :
         {IDC_LABEL_GPS_RANGE, IDC_LABEL_GPS_TIME, IDC_LABEL_GPS_LATITUDE, IDC_LABEL_GPS_LONGITUDE})
        control(id)->setVisible(large);
}

// Sizes the three lists from the window's current width and height, so the window must have its
// new size before this is called. It also shows them again after HideAllControls. Callers pass
// kListsExtraHeightWithoutMap when the map panel is hidden and 0 when it has its normal size.
void CDunixDlg::LayoutLists(int extraHeight)
{
    const ListLayout rects = ListRects(width(), height(), extraHeight);
    m_dateList->setGeometry(rects.date);
    m_hourList->setGeometry(rects.hour);
    m_fileList->setGeometry(rects.file);
    for (CSkinListCtrl* list : {m_dateList, m_hourList, m_fileList}) {
        list->show();
        list->PlaceScrollBar(true);
        list->update();
    }
}

// Decides which picture widget and whether the map can be seen, from the view, the playback kind,
// the play state and the panel mode. Callers change those fields first and then call this.
void CDunixDlg::LayoutVideo()
{
    ApplyOrientation();
    // In full screen ApplyWindowMode has already stretched the picture over the screen; going on
    // would shrink it back to its normal frame and could bring the map back.
    if (m_nWindowMode == kWindowFullScreen)
        return;
    const QRect video = VideoRect(width(), height());
    const bool stopped = m_playing.m_nPlayState == kPlayStopped;
    if (m_nView == kViewChannel1) {
        // A photo goes to m_displayA instead of a video panel, and its visibility here does not
        // depend on the play state.
        if (m_playing.m_nPlaybackKind == PlaybackKind::Photo) {
            m_displayA->setGeometry(video);
            m_displayA->show();
            m_displayA->update();
            m_panel1->hide();
            m_panel2->hide();
        } else {
            // Both panels get the same rectangle, so switching channels only has to change which
            // of them is visible.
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
    // Only the normal panel is placed again here; the large one gets its rectangle from
    // SetGpsPanelMode or ApplyWindowMode.
    if (m_nGpsPanelMode == GpsPanelMode::Normal)
        m_map->setGeometry(MapPanelRect(GpsPanelMode::Normal, size()));
    m_map->setVisible(!stopped && m_nGpsPanelMode != GpsPanelMode::Hidden);
    m_map->FitBrowser();
    m_map->RefreshMap();
}

// The new view is stored first because LayoutVideo reads it. Setting the switch's check mark here
// keeps it right also when the view changes without a click, as when OnDriveRemoved goes back to
// channel 1.
void CDunixDlg::SetViewMode(ViewMode view)
{
    m_nView = view;
    LayoutVideo();
    Button(IDC_SWITCH_VIEW)->SetCheck(view == kViewChannel2);
    Button(IDC_SWITCH_VIEW)->update();
}

// Brings back what HideAllControls hid when the window returns to normal mode. With the large GPS
// panel the kind boxes and their labels stay hidden and the four GPS labels appear instead.
void CDunixDlg::ShowMainControls()
{
    for (int id : {IDC_BTN_EXIT, IDC_BTN_MINIMIZE, IDC_BTN_FULLSCREEN, IDC_BTN_MAXIMIZE})
        control(id)->show();
    const bool large = m_nGpsPanelMode == GpsPanelMode::Large;
    // The four kind boxes and their four labels must have consecutive ids; OnCommand and
    // OnKindTicked count on the same run for the boxes.
    for (int k = 0; k < 4; ++k) {
        control(IDC_KIND_CONTINUOUS + k)->setVisible(!large);
        control(IDC_LABEL_CONTINUOUS + k)->setVisible(!large);
    }
    if (!large)
        control(IDC_BTN_DRIVE)->show();
    for (int id :
         {IDC_LABEL_GPS_RANGE, IDC_LABEL_GPS_TIME, IDC_LABEL_GPS_LATITUDE, IDC_LABEL_GPS_LONGITUDE})
        control(id)->setVisible(large);
    for (int id : {IDC_BTN_GPS_HIDDEN, IDC_BTN_GPS_NORMAL, IDC_BTN_GPS_LARGE,   IDC_BTN_SAVE,
                   IDC_BTN_PRINT,      IDC_BTN_VERSION,    IDC_BTN_ZOOM,        IDC_BTN_PLAY,
                   IDC_BTN_STOP,       IDC_BTN_NEXT,       IDC_BTN_PREV,        IDC_SWITCH_VIEW,
                   IDC_SWITCH_MIRROR,  IDC_SWITCH_FLIP,    IDC_SLIDER_POSITION, IDC_SLIDER_VOLUME,
                   IDC_GRAPH_GSENSOR,  IDC_LABEL_X,        IDC_LABEL_Y,         IDC_LABEL_Z,
                   IDC_LABEL_CLOCK,    IDC_LABEL_ELAPSED,  IDC_LABEL_TOTAL})
        control(id)->show();
}

void CDunixDlg::HideAllControls()
{
    // The lists are not in ControlTable(), so they are hidden separately, and their scroll bars
    // are told as well.
    for (CSkinListCtrl* list : {m_dateList, m_hourList, m_fileList}) {
        list->hide();
        list->PlaceScrollBar(false);
    }
    for (const ControlEntry& e : ControlTable())
        if (QWidget* w = control(e.id))
            w->hide();
}

// Switches the window between normal, maximised and full screen. The window gets its new size
// before the lists and the picture are laid out, since LayoutLists and LayoutVideo measure the
// window itself.
void CDunixDlg::ApplyWindowMode(WindowMode mode)
{
    m_nWindowMode = mode;
    // Maximised and full screen cover the same rectangle, so going from one to the other changes
    // no size, and paintEvent would keep the old image although the skin is painted differently in
    // full screen. An empty image forces a new one.
    m_background = QImage();
    const QSize screen = screenSize();
    const int w = screen.width();
    const int h = screen.height();
    // Worked out from the target mode and the screen, because the window still has its old size at
    // this point.
    const QRect map = MapPanelRect(m_nGpsPanelMode, LayoutArea(mode, screen));
    if (mode == kWindowFullScreen) {
        HideAllControls();
        m_map->hide();
        QWidget* full = m_nView == kViewChannel1 ? (m_playing.m_nPlaybackKind == PlaybackKind::Photo
                                                        ? static_cast<QWidget*>(m_displayA)
                                                        : static_cast<QWidget*>(m_panel1))
                                                 : static_cast<QWidget*>(m_panel2);
        full->setGeometry(0, 0, w, h);
        full->update();
        // Normal mode fixes the size by making minimum and maximum equal. Both limits must be
        // lifted before setGeometry, or the window could not grow to the screen.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setGeometry(0, 0, w, h);
    } else if (mode == kWindowNormal) {
        // The picture widgets are collapsed first; LayoutVideo below gives a real rectangle to
        // those the current view uses.
        for (QWidget* v : {static_cast<QWidget*>(m_panel1), static_cast<QWidget*>(m_panel2),
                           static_cast<QWidget*>(m_displayA), static_cast<QWidget*>(m_displayB)})
            v->setGeometry(0, 0, 0, 0);
        base::Diagnostic("1 %d, %d, %d, %d \n", 0, 0, 0, 0);
        setFixedSize(kWidth, kHeight);
        move(CentredPlace(QRect(QPoint(0, 0), screen), kNormalWindowSize));
        if (m_nGpsPanelMode == GpsPanelMode::Hidden) {
            m_map->hide();
            LayoutLists(kListsExtraHeightWithoutMap);
        } else if (m_nGpsPanelMode == GpsPanelMode::Normal) {
            m_map->setGeometry(map);
            m_map->FitBrowser();
            LayoutLists(0);
        } else {
            // The lists are left out here: SetGpsPanelMode shrank them to nothing when the panel
            // became large.
            m_map->setGeometry(map);
            m_map->FitBrowser();
        }
        ShowMainControls();
        LayoutNormal();
        LayoutVideo();
    } else if (mode == kWindowMaximised) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setGeometry(0, 0, w, h);
        if (m_nGpsPanelMode == GpsPanelMode::Hidden) {
            m_map->hide();
            LayoutLists(kListsExtraHeightWithoutMap);
        } else if (m_nGpsPanelMode == GpsPanelMode::Normal) {
            m_map->setGeometry(map);
            m_map->show();
            m_map->FitBrowser();
            LayoutLists(0);
        } else {
            m_map->setGeometry(map);
            m_map->show();
            m_map->FitBrowser();
        }
        // Runs after the m_map->show() calls above and has the last word on the map: with playback
        // stopped it hides it again.
        LayoutVideo();
        // This places the controls but does not show them, which suits the change from normal mode
        // made by OnWindowModeButton. Coming straight from full screen, they would stay hidden.
        PlaceControls(true);
    }
    update();
}

// Changes the GPS panel and gives the lists the room that is left: extended when the panel is
// hidden, their usual size beside the normal map, none beside the large one.
void CDunixDlg::SetGpsPanelMode(GpsPanelMode mode)
{
    if (mode == m_nGpsPanelMode)
        return;
    // The large panel needs both GPS and G-sensor data. Without either, the request is dropped
    // before the mode or the button marks change.
    if (mode == GpsPanelMode::Large && (m_gps.GpsPresent() == 0 || m_gsensor.GsensorSize() == 0))
        return;
    // Has to be read before the mode is overwritten on the next line.
    const bool leavingLarge = m_nGpsPanelMode == GpsPanelMode::Large;
    m_nGpsPanelMode = mode;
    Button(IDC_BTN_GPS_HIDDEN)->SetCheck(mode == GpsPanelMode::Hidden);
    Button(IDC_BTN_GPS_NORMAL)->SetCheck(mode == GpsPanelMode::Normal);
    Button(IDC_BTN_GPS_LARGE)->SetCheck(mode == GpsPanelMode::Large);
    const bool stopped = m_playing.m_nPlayState == kPlayStopped;
    const auto gpsLabels = {IDC_LABEL_GPS_RANGE, IDC_LABEL_GPS_TIME, IDC_LABEL_GPS_LATITUDE,
                            IDC_LABEL_GPS_LONGITUDE};
    // Undoes what the Large case hides; the lists come back through LayoutLists in the other two
    // cases.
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
        LayoutLists(kListsExtraHeightWithoutMap);
        for (int id : gpsLabels)
            control(id)->hide();
        break;
    case GpsPanelMode::Normal:
        m_map->setGeometry(MapPanelRect(mode, size()));
        m_map->setVisible(!stopped);
        m_map->FitBrowser();
        m_map->RefreshMap();
        LayoutLists(0);
        for (int id : gpsLabels)
            control(id)->hide();
        break;
    case GpsPanelMode::Large:
        m_map->setGeometry(MapPanelRect(mode, size()));
        m_map->setVisible(!stopped);
        m_map->FitBrowser();
        m_map->RefreshMap();
        for (CSkinListCtrl* list : {m_dateList, m_hourList, m_fileList}) {
            // The lists are shrunk to an empty rectangle rather than hidden; the next LayoutLists
            // call gives them their place back.
            list->setGeometry(0, 0, 0, 0);
            list->PlaceScrollBar(false);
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
    // An unchanged speed costs no repainting.
    if (speed == m_nSpeed)
        return;
    m_nSpeed = speed;
    RefreshSpeedDigits();
}

void CDunixDlg::RefreshSpeedDigits()
{
    // Only the digit places change; the rest of the painted skin stays as it is.
    const QRect digits = SpeedDigitsRect(height());
    // An image of another size, or none, is out of date as a whole. It is skipped here because
    // paintEvent will rebuild it with the current speed.
    if (m_background.size() == size()) {
        PaintSpeedDigits(m_background, m_nSpeed, m_gps.GpsPresent() > 0,
                         m_nWindowMode == kWindowFullScreen);
        // Labels keep their own copy of the background, so those that overlap the digits must take
        // it again or they would go on showing the old speed behind their text.
        for (const ControlEntry& e : ControlTable())
            if (auto* label = qobject_cast<CTPStatic*>(control(e.id)))
                if (label->geometry().intersects(digits))
                    label->TakeBackground(m_background);
    }
    update(digits);
}

// Rebuilds the cached skin only when its size differs from the window's, which includes the empty
// image left by resizeEvent and ApplyWindowMode. Other repaints just copy from the cache.
void CDunixDlg::paintEvent(QPaintEvent* event)
{
    // The whole skin is drawn into one image; every transparent label copies the part under
    // itself from it, so text never shows a box around it.
    if (m_background.size() != size()) {
        m_background = PaintBackground(size(), m_nSpeed, m_gps.GpsPresent() > 0,
                                       m_nWindowMode == kWindowFullScreen, m_regional.speedUnit);
        for (const ControlEntry& e : ControlTable())
            if (auto* label = qobject_cast<CTPStatic*>(control(e.id)))
                label->TakeBackground(m_background);
    }
    QPainter p(this);
    // The image and the window share size and origin, so one rectangle serves as both target and
    // source.
    p.drawImage(event->rect(), m_background, event->rect());
}

void CDunixDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // In normal mode a window made lower than kHeight is put back to its full size. Only the
    // height is tested.
    if (m_nWindowMode == kWindowNormal && event->size().height() < kHeight)
        resize(kWidth, kHeight);
    m_background = QImage();
    // A resize can arrive while there is no player, hence the test.
    if (m_player)
        m_player->RefreshStill();
    update();
}

} // namespace tovra

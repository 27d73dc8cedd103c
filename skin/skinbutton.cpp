/*
 * Paints a button from skin pictures and tracks the mouse to choose between them. SetStateBitmaps
 * loads the pictures and turns an optional mask into the button's shape. The mouse, leave and
 * focus handlers change state and ask for a repaint; paintEvent then gets the look from
 * CurrentLook and the image from CurrentPicture. Hover and the press flag are kept here, while the
 * down state and the click signal come from QAbstractButton, so the handlers pass their events on
 * to it.
 */
#include "skin/skinbutton.h"

#include "res/resources.h"
#include "skin/skintext.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <qdrawutil.h>

namespace tovra
{

// Gathers the pixels that differ from the key into runs one pixel high. In a row of five where
// columns 0 and 3 are key, the run from 1 closes at 3 with width 2, and column 4 opens and closes
// a run of width 1. A null mask, or one all in the key colour, gives an empty region.
QRegion RegionFromMask(const QImage& mask, QRgb key)
{
    QRegion region;
    if (mask.isNull())
        return region;
    const QImage image = mask.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    // Alpha is forced to opaque on both sides, so only red, green and blue are compared.
    const QRgb keyColour = key | 0xFF000000;
    bool inRun = false;
    int start = 0;
    for (int y = image.height() - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool isKey = (line[x] | 0xFF000000) == keyColour;
            const bool last = x == width - 1;
            if (!inRun && !isKey) {
                inRun = true;
                start = x;
            }
            // A run that opens in the last column closes there too, so it never spills
            // into the next row.
            if (inRun && (isKey || last)) {
                const int right = isKey ? x : x + 1;
                region += QRect(start, y, right - start, 1);
                inRun = false;
            }
        }
    }
    return region;
}

// The order is the priority: a checked button under the mouse looks pressed, and a disabled one
// looks disabled whatever else holds.
CSkinButton::Look CSkinButton::ChooseLook(bool enabled, bool down, bool checked, bool hovering,
                                          bool focused)
{
    if (!enabled)
        return Look::Disabled;
    if (down || checked)
        return Look::Pressed;
    if (hovering)
        return Look::Hover;
    if (focused)
        return Look::Focus;
    return Look::Normal;
}

CSkinButton::CSkinButton(QWidget* parent, int controlId) : QAbstractButton(parent)
{
    if (controlId)
        setObjectName(QString::number(controlId));
    // Without tracking, moves would arrive only while a mouse button is held, and mouseMoveEvent
    // could not raise the hover look.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A skinned button never takes the keyboard focus: Space and Enter belong to the
    // window's own key handling, not to whichever button was clicked last.
    setFocusPolicy(Qt::NoFocus);
    m_textColour = palette().color(QPalette::ButtonText);
}

// Number 0 means no picture. A missing disabled picture is replaced by the normal one here, while
// hover and focus fall back later, in CurrentPicture; a missing pressed picture has no fallback
// and leaves the plain face colour.
void CSkinButton::SetStateBitmaps(int normal, int pressed, int hover, int disabled, int focus,
                                  int mask, short drawMode, short border, short focusMargin)
{
    auto load = [](int number) { return number ? SkinImage(number) : QImage(); };
    m_normal = load(normal);
    m_pressed = load(pressed);
    m_hover = load(hover);
    m_focus = load(focus);
    m_disabled = load(disabled ? disabled : normal);
    m_mask = QImage();
    // Out-of-range modes are clamped, -1 to 0 and 7 to 2: 0 draws at natural size, 1 stretches, 2
    // tiles.
    m_nDrawMode = drawMode < 0 ? 0 : (drawMode < 2 ? drawMode : 2);
    m_nBorder = border;
    m_nFocusMargin = focusMargin < 0 ? 0 : focusMargin;
    if (mask) {
        m_mask = load(mask);
        m_region = RegionFromMask(m_mask);
        if (!m_region.isEmpty())
            setMask(m_region);
    }
    update();
}

void CSkinButton::SetTip(const QString& text)
{
    setToolTip(text);
}

void CSkinButton::SetCheck(bool checked)
{
    m_bChecked = checked;
    update();
}

void CSkinButton::SetTextColour(const QColor& colour)
{
    m_textColour = colour;
    update();
}

QSize CSkinButton::sizeHint() const
{
    return m_normal.isNull() ? QSize(75, 23) : m_normal.size();
}

CSkinButton::Look CSkinButton::CurrentLook() const
{
    return ChooseLook(isEnabled(), isDown(), m_bChecked, m_bHovering, hasFocus());
}

const QImage* CSkinButton::CurrentPicture() const
{
    // The image is taken by reference because its address is handed out; a copy would be gone when
    // the lambda returns.
    auto orNull = [](const QImage& image) { return image.isNull() ? nullptr : &image; };
    switch (CurrentLook()) {
    case Look::Disabled:
        return orNull(m_disabled);
    case Look::Pressed:
        return orNull(m_pressed);
    case Look::Hover:
        if (!m_hover.isNull())
            return &m_hover;
        if (hasFocus() && !m_focus.isNull())
            return &m_focus;
        return orNull(m_normal);
    case Look::Focus:
        return m_focus.isNull() ? orNull(m_normal) : &m_focus;
    case Look::Normal:
        break;
    }
    return orNull(m_normal);
}

void CSkinButton::DrawPicture(QPainter& p, const QImage& picture, const QRect& r) const
{
    if (m_nDrawMode == 2) {
        p.drawTiledPixmap(r, QPixmap::fromImage(picture));
        return;
    }
    QImage shown = picture;
    if (!m_mask.isNull()) {
        // The background shows where the mask has the cut-away colour.
        shown = picture.convertToFormat(QImage::Format_ARGB32);
        const QImage mask = m_mask.convertToFormat(QImage::Format_ARGB32);
        // Mask and picture are matched pixel by pixel from the top left; where the mask is
        // smaller, the rest of the picture stays as it is. This comes before stretching, so the
        // cut-outs scale with the picture.
        for (int y = 0; y < qMin(shown.height(), mask.height()); ++y) {
            QRgb* out = reinterpret_cast<QRgb*>(shown.scanLine(y));
            const QRgb* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < qMin(shown.width(), mask.width()); ++x)
                if ((in[x] | 0xFF000000) == kMaskKey)
                    out[x] = 0;
        }
    }
    if (m_nDrawMode == 1)
        p.drawImage(r, shown);
    else
        p.drawImage(r.topLeft(), shown);
}

void CSkinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // A focus margin of 3 takes 5 pixels off each side, so a 100 wide button has 90 for its
    // caption.
    QRect caption = r.adjusted(m_nFocusMargin + 2, 0, -(m_nFocusMargin + 2), 0);
    const QColor face = palette().color(QPalette::Button);
    const Look look = CurrentLook();
    const QImage* picture = CurrentPicture();
    p.setFont(font());

    if (look == Look::Disabled) {
        if (picture)
            DrawPicture(p, *picture, r);
        else
            p.fillRect(r, face);
        if (m_nBorder)
            qDrawShadePanel(&p, r, palette(), false, 1);
        // The light copy goes first and the disabled colour a pixel up and left over it, which
        // leaves a light edge that looks engraved.
        p.setPen(palette().color(QPalette::Light));
        DrawFormattedText(p, caption, text(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        p.setPen(palette().color(QPalette::Disabled, QPalette::ButtonText));
        DrawFormattedText(p, caption.translated(-1, -1), text(),
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    if (look == Look::Pressed) {
        if (picture)
            DrawPicture(p, *picture, r);
        else
            p.fillRect(r, face);
        caption.translate(1, 1);
        if (m_nBorder)
            qDrawShadePanel(&p, r, palette(), true, 1);
    } else {
        if (picture)
            DrawPicture(p, *picture, r);
        else
            p.fillRect(r, face);
        if (m_nBorder)
            qDrawShadePanel(&p, r, palette(), false, 1);
    }
    // The constructor's NoFocus policy keeps clicks and Tab from giving focus, so this frame needs
    // a call to setFocus or another policy, and a margin above 0.
    if (hasFocus() && m_nFocusMargin > 0) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = r.adjusted(m_nFocusMargin, m_nFocusMargin, -m_nFocusMargin, -m_nFocusMargin);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
    p.setPen(m_textColour);
    DrawFormattedText(p, caption, text(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CSkinButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_bHovering) {
        m_bHovering = false;
        update();
    }
    QAbstractButton::mousePressEvent(event);
    // QAbstractButton goes down only when hitButton accepts the point, so a press on a cut-away
    // part starts no drag.
    if (event->button() == Qt::LeftButton && isDown())
        m_bPressedByMouse = true;
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the base class runs, since that may emit clicked, and a slot that moves the
    // focus must not find a press still open.
    if (event->button() == Qt::LeftButton)
        m_bPressedByMouse = false;
    QAbstractButton::mouseReleaseEvent(event);
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bPressedByMouse) {
        // Dragged off the button it shows released, dragged back it shows pressed.
        const bool over = hitButton(event->position().toPoint());
        if (over != isDown())
            setDown(over);
    } else if (!m_bHovering && rect().contains(event->position().toPoint())) {
        m_bHovering = true;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CSkinButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second click in quick succession is one more press.
    mousePressEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event)
{
    // Moves outside the widget do not arrive once no button is held, so the hover look has to end
    // here.
    m_bHovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CSkinButton::focusOutEvent(QFocusEvent* event)
{
    // Losing the focus in mid-press cancels it: the later release finds the button up and makes no
    // click.
    if (m_bPressedByMouse) {
        m_bPressedByMouse = false;
        setDown(false);
    }
    QAbstractButton::focusOutEvent(event);
}

bool CSkinButton::hitButton(const QPoint& pos) const
{
    // The base class and mouseMoveEvent both ask here; without a region the whole rectangle
    // counts.
    if (!m_region.isEmpty())
        return m_region.contains(pos);
    return rect().contains(pos);
}

} // namespace tovra

// The owner-drawn push button and tick box of the skinned windows: one skin picture per
// visual state, a hover state, an optional shape from a mask picture, a tooltip, and a
// checked flag that only its owner sets.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QRegion>

namespace tovra
{

// Cut-away colour of the skin pictures.
inline constexpr QRgb kMaskKey = 0xFFFF00FF;

// The region of `mask` whose pixels differ from `key`: runs of such pixels, row by row
// from the bottom, joined into one region.
QRegion RegionFromMask(const QImage& mask, QRgb key = kMaskKey);

class CSkinButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look {
        Disabled,
        Pressed,
        Hover,
        Focus,
        Normal
    };
    // Which state picture is drawn, in the order disabled > pressed or checked > hover >
    // focus > normal.
    static Look ChooseLook(bool enabled, bool down, bool checked, bool hovering, bool focused);

    explicit CSkinButton(QWidget* parent = nullptr, int controlId = 0);

    // Skin picture numbers (0 = none) for the states, the mask giving the button its
    // shape, the draw mode (0 once, 1 stretched, 2 tiled), a 3-D border when non-zero,
    // and the inset of the focus rectangle and the caption.
    void SetStateBitmaps(int normal, int pressed, int hover, int disabled, int focus = 0,
                         int mask = 0, short drawMode = 2, short border = 0, short focusMargin = 0);
    void SetTip(const QString& text);
    // The checked flag: drawn pressed while set; clicking never changes it.
    void SetCheck(bool checked);
    int GetCheck() const { return m_bChecked ? 1 : 0; }

    bool Hovering() const { return m_bHovering; }
    bool PressedByMouse() const { return m_bPressedByMouse; }
    short DrawMode() const { return m_nDrawMode; }
    Look CurrentLook() const;
    // The picture the current state draws, after the fallbacks; null when none.
    const QImage* CurrentPicture() const;
    void SetTextColour(const QColor& colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void DrawPicture(QPainter& p, const QImage& picture, const QRect& r) const;

    bool m_bChecked = false;
    bool m_bHovering = false;
    bool m_bPressedByMouse = false;
    QImage m_normal, m_pressed, m_disabled, m_mask, m_hover, m_focus;
    short m_nFocusMargin = 0;
    QColor m_textColour;
    QRegion m_region;
    int m_nBorder = 0;
    short m_nDrawMode = 1;
};

} // namespace tovra

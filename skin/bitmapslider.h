// The skinned horizontal slider: a channel picture whose part left of the thumb comes
// from a second "filled" picture, a thumb drawn over it (another while dragging), and
// posted messages to the parent: SliderMoving while the thumb is dragged, SliderMoved when
// a drag ends or a key moved it.
#pragma once

#include <QImage>
#include <QWidget>

namespace tovra
{

// The arithmetic between positions and pixels; pure, so it can be checked on its own.
struct SliderMetrics {
    int width = 0;
    int thumbWidth = 0;
    int marginLeft = 0;
    int marginRight = 0;
    int min = 0;
    int max = 100;

    // The thumb centre of a position, truncated toward zero.
    int PosToPixel(int pos) const;
    // The position of a thumb centre, truncated toward zero; the minimum when the channel
    // leaves no room to move.
    int PixelToPos(int x) const;
};

// Key colour that means "the colour of the picture's pixel at (key x, key y)".
inline constexpr QRgb kKeyFromPixel = 0xFF000000;

class CBitmapSlider : public QWidget
{
    Q_OBJECT
public:
    explicit CBitmapSlider(QWidget* parent = nullptr, int controlId = 0);

    bool SetChannelBitmaps(int channel, int activeChannel, bool transparent = false,
                           QRgb key = kKeyFromPixel, int keyX = 0, int keyY = 0);
    bool SetThumbBitmaps(int thumb, int activeThumb, bool transparent = false,
                         QRgb key = kKeyFromPixel, int keyX = 0, int keyY = 0);
    void SetRange(int min, int max, bool repaint = true);
    void SetPos(int pos);
    int GetPos() const { return m_nPos; }
    int GetRangeMin() const { return m_nMin; }
    int GetRangeMax() const { return m_nMax; }
    void SetPageSize(int page) { m_nPage = page; }
    void DrawFocusRect(bool draw, bool repaint = true);
    void SetMargin(int left, int top, int right);

    SliderMetrics Metrics() const;
    bool Dragging() const { return m_bDragging; }
    // The control number sent with the messages (the object name).
    int ControlId() const { return objectName().toInt(); }

    // Draws the slider as it looks now into an image of its size.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Paint(QPainter& p) const;
    void DragTo(int x);
    void Post(unsigned message);

    int m_nMax = 100;
    int m_nMin = 0;
    int m_nPos = 0;
    int m_nPage = 20;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nThumbWidth = 0, m_nThumbHeight = 0;
    int m_nMarginLeft = 0, m_nMarginRight = 0, m_nMarginTop = 0;
    int m_nDragOffset = 0;
    bool m_bChannelTransparent = false, m_bThumbTransparent = false;
    bool m_bThumbLoaded = false, m_bChannelLoaded = false;
    bool m_bDragging = false;
    bool m_bFocus = false;
    bool m_bDrawFocusRect = true;
    QImage m_channel, m_activeChannel, m_thumb, m_activeThumb;
};

} // namespace tovra

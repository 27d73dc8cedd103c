// The text label of the skinned windows: its text in a chosen face, size, weight and
// colour over a copy of the parent's background that lies under it, so that the text
// looks painted on the parent's skin.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace tovra
{

class CTPStatic : public QWidget
{
    Q_OBJECT
public:
    explicit CTPStatic(QWidget* parent = nullptr, int controlId = 0);

    void SetTextColour(const QColor& colour);
    void SetFontFace(const QString& face, int size);
    // ORs flags into the text format; flags are never removed.
    void AddTextFormat(int flags);
    void SetWeight(int weight);
    // Copies the piece of `parentSurface` (the parent's painted background in its client
    // coordinates) that lies under the label now.
    virtual void TakeBackground(const QImage& parentSurface);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    int TextFormat() const { return m_nFormat; }
    const QColor& TextColour() const { return m_colour; }
    const QImage& Background() const { return m_background; }
    // The font the label draws with at the given screen resolution.
    QFont DrawingFont(int dpi) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_background;
    QColor m_colour{0, 0, 0};
    QString m_face{"Arial"};
    int m_nSize = 10;
    int m_nFormat = 0;
    int m_nWeight = 400;
    QString m_text;
};

} // namespace tovra

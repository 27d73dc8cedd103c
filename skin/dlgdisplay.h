// The child window that shows a photo recording's picture stretched over its whole area.
#pragma once

#include <QImage>
#include <QWidget>

namespace tovra
{

class DlgDisplay : public QWidget
{
    Q_OBJECT
public:
    // Content kinds: nothing shown, or the photo recording's picture.
    static constexpr int kNothing = 0;
    static constexpr int kPhoto = 3;

    explicit DlgDisplay(QWidget* parent = nullptr);

    // The picture is shared with the owner (copies of a QImage share their pixels); set it
    // again after loading a new photo.
    void SetPicture(const QImage& picture);
    void SetContentKind(int kind);
    int ContentKind() const { return m_nKind; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    int m_nKind = kNothing;
};

} // namespace tovra

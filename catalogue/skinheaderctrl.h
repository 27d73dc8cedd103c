// The recording lists' column header: black, with light-grey titles in the list's font;
// the user cannot resize its columns, only drag them to a new order where the list allows.
#pragma once

#include <QHeaderView>

namespace tovra
{

class CSkinHeaderCtrl : public QHeaderView
{
    Q_OBJECT
public:
    static constexpr int kBandHeight = 20; // height of the header band picture 338

    explicit CSkinHeaderCtrl(QWidget* parent = nullptr);

    // Draws the header as it looks now into an image of its size.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Paint(QPainter& p) const;
};

} // namespace tovra

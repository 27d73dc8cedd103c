// The table of skin pictures: number, exact size and how it is drawn.
#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <vector>

namespace skingen
{

struct Picture {
    int number;
    QSize size;
    std::function<QImage()> draw;
};

const std::vector<Picture>& Pictures();

} // namespace skingen

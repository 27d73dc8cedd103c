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

// The groups the table is made of, one file each.
void AddWindowPictures(std::vector<Picture>& out);  // main window background and digits
void AddButtonPictures(std::vector<Picture>& out);  // buttons, tick boxes, switches
void AddControlPictures(std::vector<Picture>& out); // sliders, graph, list, dialogs, spinner

} // namespace skingen

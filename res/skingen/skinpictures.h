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
// The pictures that hold text, drawn again with English text; same numbers and sizes.
const std::vector<Picture>& EnglishPictures();

// The program's icon (skin picture 128) at any square size, for the desktop's icon theme.
QImage DrawProgramIcon(int size);
// The sizes the desktop's icon theme gets.
inline constexpr int kDesktopIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The groups the table is made of, one file each.
void AddWindowPictures(std::vector<Picture>& out);         // main window background and digits
void AddButtonPictures(std::vector<Picture>& out);         // buttons, tick boxes, switches
void AddControlPictures(std::vector<Picture>& out);        // sliders, graph, list, dialogs, spinner
void AddEnglishWindowPictures(std::vector<Picture>& out);  // the switches' captions
void AddEnglishControlPictures(std::vector<Picture>& out); // the dialogs' buttons

} // namespace skingen

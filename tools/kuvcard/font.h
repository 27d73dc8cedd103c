// A small 5x7 bitmap font that the card tool draws into the luma plane of its video
// frames: the channel name, the clock and the speed, in large blocky characters.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovra::kuvcard
{

struct Plane {
    uint8_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

// Width in pixels of a text at a scale (each font pixel becomes scale x scale).
int TextWidth(std::string_view text, int scale);
inline int TextHeight(int scale)
{
    return 7 * scale;
}
// Draws the text with its top-left corner at (x, y); characters the font lacks are left
// blank. Pixels outside the plane are skipped.
void DrawText(const Plane& plane, int x, int y, int scale, std::string_view text, uint8_t value);
// Fills a rectangle, clipped to the plane.
void FillRect(const Plane& plane, int x, int y, int w, int h, uint8_t value);

} // namespace tovra::kuvcard

/*
 * Turns the size of the first recording's pictures into the FFmpeg filter graph that composes the
 * stamped clip's picture, with that picture's width and height. LayoutOf evens the sizes, then
 * picks a graph by channel choice and, where both cameras are shown, by which of them the
 * recording has. Width and height do not depend on the missing camera, so recordings of one and of
 * two cameras give pictures of one size. A graph for a missing camera does not name that camera's
 * input at all.
 */
#include "clip/cliplayout.h"

#include <algorithm>
#include <cstdint>

namespace tovra::clip
{
namespace
{

// yuv420p shares one colour sample among 2x2 pixels, so sizes are rounded down to even: 1081
// becomes 1080, and 0 becomes 2.
int Even(int64_t v)
{
    return int(std::max<int64_t>(2, v & ~int64_t(1)));
}

std::string N(int64_t v)
{
    return std::to_string(v);
}

// Characters as wide as the caption draws them: a Hangul syllable takes about two Latin ones.
int Width(const std::string& text)
{
    int width = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Counts UTF-8 by bytes: a lead byte adds two and the continuation bytes 0x80 to 0xBF add
        // nothing.
        if (b < 0x80)
            ++width;
        else if (b >= 0xC0)
            width += 2;
    }
    return std::max(1, width);
}

// White text centred in the box (x, y, w, h) of the picture, as large as fits.
std::string Caption(const std::string& caption, int x, int y, int w, int h)
{
    const std::string text = CaptionText(caption);
    // Takes a unit of width as 0.6 of the font size: 16 units in a box of 480 by 360 give 4800 /
    // 96 = 50, cut to 40. The inner max keeps the upper bound from falling under 8 in a low box,
    // which std::clamp does not allow.
    const int size = std::clamp(w * 10 / (6 * Width(text)), 8, std::max(8, std::min(40, h / 4)));
    return "drawtext=font='NanumSquare Bold':expansion=none:text='" + text +
           "':fontcolor=white:fontsize=" + N(size) + ":x=" + N(x) + "+(" + N(w) +
           "-tw)/2:y=" + N(y) + "+(" + N(h) + "-th)/2";
}

} // namespace

std::string CaptionText(const std::string& caption)
{
    std::string out;
    // The cast matters: as signed char the bytes of Hangul would be negative and be dropped as
    // control characters.
    for (const char c : caption)
        if (std::string_view("'\\:%,;[]=").find(c) == std::string_view::npos &&
            (static_cast<unsigned char>(c) >= 0x20))
            out += c;
    return out;
}

Layout LayoutOf(const Shape& s, Channels channels, bool hasFront, bool hasRear,
                const ClipRequest& captions)
{
    const int fw = Even(s.frontWidth), fh = Even(s.frontHeight);
    const int rw = Even(s.rearWidth), rh = Even(s.rearHeight);
    Layout l;
    switch (channels) {
    case Channels::Front:
        l = {fw, fh, "[in0]scale=" + N(fw) + ":" + N(fh) + ",format=yuv420p,setsar=1[out]"};
        break;
    case Channels::Rear:
        l = {rw, rh, "[in1]scale=" + N(rw) + ":" + N(rh) + ",format=yuv420p,setsar=1[out]"};
        break;
    // A front of 1920x1080 with a rear of 1280x720 gives sw = 1280 * 1080 / 720 = 1920, so a
    // picture of 3840x1080.
    case Channels::Side: {
        // The rear at the front's height, its own shape kept, to the right of the front.
        const int sw = Even(int64_t(s.rearWidth) * fh / std::max(1, s.rearHeight));
        l.width = fw + sw;
        l.height = fh;
        const std::string frontPart =
            "[in0]scale=" + N(fw) + ":" + N(fh) + ",format=yuv420p,pad=" + N(fw + sw) + ":" + N(fh);
        if (!hasRear)
            l.graph =
                frontPart + "," + Caption(captions.noRearCaption, fw, 0, sw, fh) + ",setsar=1[out]";
        else if (!hasFront)
            l.graph = "[in1]scale=" + N(sw) + ":" + N(fh) + ",format=yuv420p,pad=" + N(fw + sw) +
                      ":" + N(fh) + ":x=" + N(fw) + ":y=0," +
                      Caption(captions.noFrontCaption, 0, 0, fw, fh) + ",setsar=1[out]";
        else
            l.graph = frontPart + "[a];[in1]scale=" + N(sw) + ":" + N(fh) +
                      ",format=yuv420p[b];[a][b]overlay=x=" + N(fw) +
                      ":y=0:eof_action=repeat,setsar=1[out]";
        break;
    }
    // For the same two cameras the inset is 640x360 with a margin of 38, at x = 1920 - 640 - 38 =
    // 1242.
    case Channels::Pip: {
        // The rear a third of the front's width, in its upper right corner.
        const int pw = Even(fw / 3);
        const int ph = Even(int64_t(pw) * s.rearHeight / std::max(1, s.rearWidth));
        const int margin = Even(fw / 50);
        const int px = fw - pw - margin, py = margin;
        l.width = fw;
        l.height = fh;
        const std::string frontPart = "[in0]scale=" + N(fw) + ":" + N(fh) + ",format=yuv420p";
        // The inset lies within the front's picture, so a black box is painted there; padding
        // would add area outside it.
        if (!hasRear)
            l.graph = frontPart + ",drawbox=x=" + N(px) + ":y=" + N(py) + ":w=" + N(pw) +
                      ":h=" + N(ph) + ":color=black:t=fill," +
                      Caption(captions.noRearCaption, px, py, pw, ph) + ",setsar=1[out]";
        else if (!hasFront)
            l.graph = "[in1]scale=" + N(pw) + ":" + N(ph) + ",format=yuv420p,pad=" + N(fw) + ":" +
                      N(fh) + ":x=" + N(px) + ":y=" + N(py) + "," +
                      Caption(captions.noFrontCaption, 0, 0, fw, fh) + ",setsar=1[out]";
        else
            l.graph = frontPart + "[a];[in1]scale=" + N(pw) + ":" + N(ph) +
                      ",format=yuv420p[b];[a][b]overlay=x=" + N(px) + ":y=" + N(py) +
                      ":eof_action=repeat,setsar=1[out]";
        break;
    }
    }
    return l;
}

} // namespace tovra::clip

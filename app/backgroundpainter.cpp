// The background pieces in painting order; later pieces cover earlier ones, and the map
// area covers them all.
#include "app/backgroundpainter.h"

#include "app/controltable.h"
#include "res/resources.h"

#include <QHash>
#include <QPainter>

#include <array>

namespace tovra
{
namespace
{

// Stretch scales the whole picture over the destination; Copy takes an unscaled piece of
// the destination's size from the picture's top-left corner.
enum class Fit {
    Stretch,
    Copy
};

struct Piece {
    int bitmap;
    AreaRect where; // over the client area: R, B and R / 2
    Fit fit;
};

constexpr Span Px(int v)
{
    return {Anchor::Zero, v};
}
constexpr Span R(int v)
{
    return {Anchor::Width, v};
}
constexpr Span B(int v)
{
    return {Anchor::Height, v};
}
constexpr Span Half(int v)
{
    return {Anchor::Half, v};
}

// clang-format off
constexpr Piece kPieces[] = {
    {197, {Px(0), Px(0), R(0), B(0)}, Fit::Stretch},          // whole background
    {215, {Px(0), Px(51), Px(10), B(0)}, Fit::Stretch},       // left border
    {216, {R(-10), Px(51), Px(10), B(0)}, Fit::Stretch},      // right border
    {217, {Px(0), Px(0), R(0), Px(24)}, Fit::Stretch},        // title strip
    {233, {Px(0), B(-70), R(0), Px(70)}, Fit::Stretch},       // bottom strip
    {226, {Px(10), B(-266), R(-330), Px(20)}, Fit::Stretch},  // strips under the video
    {227, {Px(10), B(-246), R(-330), Px(50)}, Fit::Stretch},
    {214, {Px(0), Px(0), Px(133), Px(24)}, Fit::Copy},        // title, left end
    {218, {R(-142), Px(0), Px(142), Px(24)}, Fit::Copy},      // title, right end
    {219, {R(-315), Px(31), Px(305), Px(61)}, Fit::Copy},     // behind the kind tick boxes
    {221, {Px(10), B(-246), Px(265), Px(50)}, Fit::Copy},     // speed panel
    {222, {Half(-250), B(-236), Px(130), Px(35)}, Fit::Copy}, // volume scale
    {223, {Half(-80), B(-236), Px(80), Px(35)}, Fit::Copy},   // switch captions
    {224, {Half(24), B(-236), Px(80), Px(35)}, Fit::Copy},
    {225, {Half(124), B(-236), Px(80), Px(35)}, Fit::Copy},
    {228, {Half(-535), B(-192), Px(126), Px(108)}, Fit::Copy}, // G-sensor caption
    {230, {R(-315), B(-137), Px(305), Px(53)}, Fit::Copy},    // under the map
    {231, {Px(0), B(-70), Px(417), Px(70)}, Fit::Copy},       // bottom bar
    {401, {R(-351), B(-70), Px(351), Px(70)}, Fit::Copy},
    {332, {Px(417), B(-70), R(-768), Px(70)}, Fit::Stretch},
    {234, {Px(10), Px(24), R(-330), B(-289)}, Fit::Stretch},  // video area
};
// clang-format on

// The map area: drawn last, where the map panel sits in its normal mode.
constexpr int kMapArea = 235;
// The speed panel naming km/h, and the same panel naming mph.
constexpr int kSpeedPanelKmh = 221;
constexpr int kSpeedPanelMph = 2221;

constexpr int kBlankDigit = 285;
constexpr int kLastDigit = 295; // 286..295: digits 0 to 9
constexpr int kDigitWidth = 24;

// The loaded pictures, shared by every call; never changed once loaded.
class Pictures
{
public:
    Pictures()
    {
        for (const Piece& piece : kPieces)
            Load(piece.bitmap);
        Load(kMapArea);
        Load(kSpeedPanelMph);
        for (int n = kBlankDigit; n <= kLastDigit; ++n)
            Load(n);
    }
    const QImage& operator[](int bitmap) const
    {
        static const QImage none;
        const auto it = m_images.constFind(bitmap);
        return it == m_images.constEnd() ? none : *it;
    }

private:
    void Load(int bitmap) { m_images.insert(bitmap, SkinImage(bitmap)); }
    QHash<int, QImage> m_images;
};

const Pictures& LoadedPictures()
{
    static const Pictures pictures;
    return pictures;
}

void Draw(QPainter& p, const QImage& picture, const QRect& target, Fit fit)
{
    // A client too small for a piece leaves it out rather than drawing it mirrored.
    if (picture.isNull() || target.width() <= 0 || target.height() <= 0)
        return;
    if (fit == Fit::Stretch)
        p.drawImage(target, picture);
    else
        p.drawImage(target.topLeft(), picture, QRect(QPoint(0, 0), target.size()));
}

} // namespace

QImage PaintBackground(QSize client, int speed, bool gpsPresent, bool fullScreen, SpeedUnit unit)
{
    if (client.isEmpty())
        return QImage();
    const Pictures& pictures = LoadedPictures();
    QImage image(client, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        for (const Piece& piece : kPieces) {
            const bool mph = piece.bitmap == kSpeedPanelKmh && unit == SpeedUnit::Mph;
            Draw(p, pictures[mph ? kSpeedPanelMph : piece.bitmap], piece.where.At(client),
                 piece.fit);
        }
        Draw(p, pictures[kMapArea], MapPanelRect(GpsPanelMode::Normal, client), Fit::Copy);
    }
    PaintSpeedDigits(image, speed, gpsPresent, fullScreen);
    return image;
}

void PaintSpeedDigits(QImage& background, int speed, bool gpsPresent, bool fullScreen)
{
    if (background.isNull())
        return;
    const Pictures& pictures = LoadedPictures();
    QPainter p(&background);
    // The three digit places start blank; the speed is drawn over them when it is shown.
    const QRect digits = SpeedDigitsRect(background.height());
    const auto drawDigits = [&](const std::array<int, 3>& bitmaps) {
        for (int k = 0; k < 3; ++k) {
            const QRect place(digits.x() + k * kDigitWidth, digits.y(), kDigitWidth,
                              digits.height());
            Draw(p, pictures[bitmaps[k]], place, Fit::Copy);
        }
    };
    drawDigits({kBlankDigit, kBlankDigit, kBlankDigit});
    if (gpsPresent && !fullScreen)
        drawDigits(SpeedDigits(speed));
}

} // namespace tovra

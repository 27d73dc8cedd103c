// The embedded skin pictures, by bitmap number.
#pragma once

#include <QImage>
#include <QPixmap>

namespace tovra
{

// Makes the embedded resources available; call once before the first picture is asked for
// (static libraries do not register them by themselves).
void InitResources();
// The skin picture of a bitmap number; a null image when there is none.
QImage SkinImage(int number);
QPixmap SkinPixmap(int number);

// The language of the pictures that hold text ("ko", the default, or "en"): a picture drawn
// for that language replaces the program's own one of the same number. Set once at start,
// on the UI thread, before the first picture is asked for.
void SetSkinLanguage(const QString& code);
// The language set, "ko" unless another was set; the map pages follow it too.
QString SkinLanguage();

} // namespace tovra

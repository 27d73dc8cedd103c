#include "res/resources.h"

#include <QString>

static void InitSkinResource()
{
    Q_INIT_RESOURCE(skin);
}

namespace tovra
{

void InitResources()
{
    static bool done = false;
    if (!done) {
        InitSkinResource();
        done = true;
    }
}

QImage SkinImage(int number)
{
    InitResources();
    return QImage(QString(":/skin/%1.png").arg(number, 3, 10, QChar('0')));
}

QPixmap SkinPixmap(int number)
{
    return QPixmap::fromImage(SkinImage(number));
}

} // namespace tovra

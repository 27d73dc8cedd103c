/*
 * Loads skin pictures from embedded resources by number, trying the chosen language's folder first
 * and falling back to the program's own picture.
 */
#include "res/resources.h"

#include <QFile>
#include <QString>

// Stands outside the namespace because Q_INIT_RESOURCE declares a global function and fails to
// link from inside one.
static void InitSkinResource()
{
    Q_INIT_RESOURCE(skin);
}

namespace tovra
{
namespace
{

QString g_skinLanguage; // empty: the program's own pictures only

} // namespace

void SetSkinLanguage(const QString& code)
{
    g_skinLanguage = code == QLatin1String("ko") ? QString() : code;
}

QString SkinLanguage()
{
    return g_skinLanguage.isEmpty() ? QStringLiteral("ko") : g_skinLanguage;
}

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
    // Padded to three digits: 7 becomes "007.png", while 1153 keeps its four.
    const QString name = QString("%1.png").arg(number, 3, 10, QChar('0'));
    if (!g_skinLanguage.isEmpty()) {
        const QString translated = QString(":/skin/%1/%2").arg(g_skinLanguage, name);
        if (QFile::exists(translated))
            return QImage(translated);
    }
    return QImage(":/skin/" + name);
}

QPixmap SkinPixmap(int number)
{
    return QPixmap::fromImage(SkinImage(number));
}

} // namespace tovra

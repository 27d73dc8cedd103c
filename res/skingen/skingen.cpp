// Draws the viewer's skin pictures, one PNG per bitmap number, at their exact sizes, and
// writes the resource list that embeds them; the pictures that hold text again in English
// (skin/en/NNN.png); also the program's icon at the desktop's
// sizes, as OUTDIR/icons/NxN/tovra-viewer.png.
//   tovra-skingen OUTDIR
#include "skinpictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tovra-skingen OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out + "/skin");
    QString qrc = "<RCC>\n  <qresource prefix=\"/\">\n";
    for (const skingen::Picture& p : skingen::Pictures()) {
        const QImage image = p.draw();
        const QString name = QString("skin/%1.png").arg(p.number, 3, 10, QChar('0'));
        if (image.size() != p.size || !image.save(out + "/" + name, "PNG")) {
            std::fprintf(stderr, "skin picture %d could not be made\n", p.number);
            return 1;
        }
        qrc += "    <file>" + name + "</file>\n";
    }
    // The pictures that hold text, again in English, under skin/en/.
    QDir().mkpath(out + "/skin/en");
    for (const skingen::Picture& p : skingen::EnglishPictures()) {
        const QImage image = p.draw();
        const QString name = QString("skin/en/%1.png").arg(p.number, 3, 10, QChar('0'));
        if (image.size() != p.size || !image.save(out + "/" + name, "PNG")) {
            std::fprintf(stderr, "English skin picture %d could not be made\n", p.number);
            return 1;
        }
        qrc += "    <file>" + name + "</file>\n";
    }
    qrc += "  </qresource>\n</RCC>\n";
    for (int size : skingen::kDesktopIconSizes) {
        const QString folder = QString("%1/icons/%2x%2").arg(out).arg(size);
        QDir().mkpath(folder);
        if (!skingen::DrawProgramIcon(size).save(folder + "/tovra-viewer.png", "PNG")) {
            std::fprintf(stderr, "the %d px icon could not be made\n", size);
            return 1;
        }
    }
    QFile file(out + "/skin.qrc");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    file.write(qrc.toUtf8());
    return 0;
}

#include "app/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef TOVRA_DATA_FROM_PROGRAM
#define TOVRA_DATA_FROM_PROGRAM "../share/tovra-viewer"
#endif

namespace tovra
{
namespace
{

QString WithSlash(QString path)
{
    return path.endsWith('/') ? path : path + '/';
}

QString OwnFolder(QStandardPaths::StandardLocation base, const char* leaf)
{
    QString root = QStandardPaths::writableLocation(base);
    // Without a standard location the folders go under the home folder.
    if (root.isEmpty())
        root = QDir::homePath();
    const QString folder = WithSlash(root) + "tovra-viewer/" + leaf;
    QDir().mkpath(folder);
    return WithSlash(folder);
}

} // namespace

Folders Folders::ForThisProcess()
{
    Folders f;
    f.program = WithSlash(QCoreApplication::applicationDirPath());
    f.working = OwnFolder(QStandardPaths::GenericCacheLocation, "work");
    f.settings = OwnFolder(QStandardPaths::GenericConfigLocation, "");
    f.mapCache = OwnFolder(QStandardPaths::GenericCacheLocation, "map");
    f.blur = OwnFolder(QStandardPaths::GenericDataLocation, "blur");
    return f;
}

QString MapPagesBase(const QString& programFolder)
{
    const QString program = WithSlash(programFolder);
    if (QFileInfo(program + "TOVRA_gps").isDir())
        return program;
    // From "/usr/bin/" the default gives "/usr/share/tovra-viewer/"; cleanPath resolves the "..".
    const QString installed = WithSlash(QDir::cleanPath(program + TOVRA_DATA_FROM_PROGRAM));
    if (QFileInfo(installed + "TOVRA_gps").isDir())
        return installed;
    // With the pages in neither place the program folder is still answered, so a result does not
    // prove that they exist.
    return program;
}

int SweepStaleCopies(const QString& workingFolder)
{
    QDir dir(workingFolder);
    int deleted = 0;
    // A copy cut off on its way (a crash, a kill) lies under the library's hidden temporary
    // name beside the final one: "." + name + ".tovra-" and six characters (earlier
    // versions: "." + name + "." and six characters), where the file system has no
    // unnamed files.
    const QStringList copies = dir.entryList({"*.avi", ".*.avi.??????", ".*.tovra-??????"},
                                             QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : copies)
        deleted += dir.remove(name) ? 1 : 0;
    // The folders the open's reading step works in.
    for (const QString& sub : dir.entryList({"reading-*"}, QDir::Dirs | QDir::NoDotAndDotDot))
        deleted += QDir(dir.filePath(sub)).removeRecursively() ? 1 : 0;
    return deleted;
}

} // namespace tovra

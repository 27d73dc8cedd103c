/*
 * Turns the mount tables passed in into drive roots and disk numbers, and looks for a card's store
 * file on disk; nothing is kept between calls.
 */
#include "catalogue/drives.h"

#include "kuv/KUVLib.h"

#include <QDir>
#include <QFileInfo>

namespace tovra
{

QStringList RemovableDriveRoots(const base::SystemTables& tables)
{
    QStringList roots;
    for (const base::Mount& m : base::RemovableMounts(tables)) {
        const QString root = QString::fromStdString(m.root);
        // A root mounted twice is listed once.
        if (!roots.contains(root))
            roots << root;
    }
    return roots;
}

int QueryDiskNumber(const QString& root, const base::SystemTables& tables)
{
    return base::DiskNumberOfRoot(root.toStdString(), tables);
}

bool HoldsCardStore(const QString& root)
{
    return QFileInfo(QDir(root).filePath(QStringLiteral(KUV_STORE_FILE))).isFile();
}

} // namespace tovra

/*
 * Answers from the mount tables passed in which removable roots exist and which disk a root lies
 * on, and looks for the store file in a root.
 */
#include "catalogue/drives.h"

#include "format.h"

#include <QDir>
#include <QFileInfo>

namespace tovra
{

QStringList RemovableDriveRoots(const kuvdisk::SystemTables& tables)
{
    QStringList roots;
    for (const kuvdisk::Mount& m : kuvdisk::RemovableMounts(tables)) {
        const QString root = QString::fromStdString(m.root);
        // Several mounts on one root count once.
        if (!roots.contains(root))
            roots << root;
    }
    return roots;
}

int QueryDiskNumber(const QString& root, const kuvdisk::SystemTables& tables)
{
    return kuvdisk::DiskNumberOfRoot(root.toStdString(), tables);
}

bool HoldsCardStore(const QString& root)
{
    return QFileInfo(QDir(root).filePath(QString::fromLatin1(kuv::kStoreFileName))).isFile();
}

} // namespace tovra

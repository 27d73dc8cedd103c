#include "catalogue/drives.h"

namespace tovra
{

QStringList RemovableDriveRoots(const kuvdisk::SystemTables& tables)
{
    QStringList roots;
    for (const kuvdisk::Mount& m : kuvdisk::RemovableMounts(tables)) {
        const QString root = QString::fromStdString(m.root);
        if (!roots.contains(root))
            roots << root;
    }
    return roots;
}

int QueryDiskNumber(const QString& root, const kuvdisk::SystemTables& tables)
{
    return kuvdisk::DiskNumberOfRoot(root.toStdString(), tables);
}

} // namespace tovra

// The removable drives offered to the user and the disk number of a chosen one, read from
// the system tables (the real ones unless the environment points elsewhere).
#pragma once

#include "base/disks.h"

#include <QString>
#include <QStringList>

namespace tovra
{

// Mount roots ("/media/user/CARD/") of the file systems on removable disks.
QStringList RemovableDriveRoots(const base::SystemTables& tables);
// The number of the whole disk under a mount root (the disk holding "/" is 0), or -1.
int QueryDiskNumber(const QString& root, const base::SystemTables& tables);
// Whether the root holds a camera's recording store (the card's store file in its root).
bool HoldsCardStore(const QString& root);

} // namespace tovra

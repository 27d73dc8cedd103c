// What this process holds: open descriptors and resident memory, for the tests and the
// benchmarks that open and close many recordings and must give everything back.
#pragma once

#include <QDir>
#include <QFile>
#include <QList>

#include <unistd.h>

namespace tovra::test
{

inline int OpenDescriptors()
{
    return static_cast<int>(
        QDir("/proc/self/fd")
            .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files | QDir::Dirs)
            .size());
}

// Resident memory in MB.
inline double ResidentMb()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1
               ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
               : 0;
}

} // namespace tovra::test

/*
 * Sets the limits through mallopt and the process environment, filling in just what the user left
 * unset or empty.
 */
#include "playback/processlimits.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <malloc.h>

namespace tovra
{

void BoundProcessResources()
{
    if (qEnvironmentVariableIsEmpty("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
    if (qEnvironmentVariableIsEmpty("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "2");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char* flag : {"--num-raster-threads=1", "--renderer-process-limit=1"}) {
        // Compares the name before '=' alone, so a user's --num-raster-threads=4 stays and no
        // second value is added.
        const QByteArray name = QByteArray(flag).split('=').front();
        if (!flags.contains(name))
            flags += ' ' + QByteArray(flag);
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

} // namespace tovra

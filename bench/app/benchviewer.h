// How the window benchmarks run the viewer: a fake audio sink, the computer taken as
// offline, and the program folder of the build beside the benchmark's own folder.
#pragma once

#include "playback/processlimits.h"

#include <QCoreApplication>
#include <QString>

#include <unistd.h>

namespace tovra::bench
{

// Call before the QApplication is made.
inline void PrepareViewerProcess()
{
    BoundProcessResources();
    // The map panel's web view needs contexts shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("TOVRA_AUDIO_SINK", "fakesink");
    qputenv("TOVRA_ONLINE", "0");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// The build's program folder (the viewer, the container library and the card tool).
inline QString ProgramDir()
{
    return QCoreApplication::applicationDirPath() + "/../bin";
}

} // namespace tovra::bench

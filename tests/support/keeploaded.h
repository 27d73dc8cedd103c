// LeakSanitizer takes an unloaded library's own data as gone and reports the memory it still
// pointed to (what the library and its codecs set up for themselves) as leaked. A test that
// binds the real container library keeps it loaded for the rest of its run, as the viewer
// keeps it for its whole run.
#pragma once

#include <QFile>
#include <QString>

#include <dlfcn.h>

namespace tovra::test
{

inline void KeepContainerLibraryLoaded(const QString& programDir)
{
    dlopen(QFile::encodeName(programDir + "/libKUVLib.so").constData(),
           RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

} // namespace tovra::test

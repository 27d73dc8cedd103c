// The folders the viewer uses: the program folder (the executable's, may be read-only),
// the working folder that belongs to the viewer alone (playable copies, extracted photos),
// and the settings folder (mirror.ini). Every folder text ends with '/'.
#pragma once

#include <QString>

namespace tovra
{

struct Folders {
    QString program;
    QString working;
    QString settings;

    // The executable's folder, and the working and settings folders under the user's
    // cache and configuration folders (XDG); the latter two are created.
    static Folders ForThisProcess();
};

// The folder that holds the map pages' folder "TOVRA_gps": the program folder in the build
// folder, the installed program's data folder otherwise. Ends with '/'.
QString MapPagesBase(const QString& programFolder);

// Deletes every "*.avi" file directly in the folder: stale playable copies of an earlier
// run. Answers how many were deleted.
int SweepStaleCopies(const QString& workingFolder);

} // namespace tovra

// The folders the viewer uses: the program folder (the executable's, may be read-only),
// the working folder that belongs to the viewer alone (playable copies, extracted photos),
// the settings folder (mirror.ini), the folder where the map's web view keeps what it has
// shown (empty: nothing is kept), and the folder of the user's blur boxes (the user's own
// work, kept with the user's data, never on the card). Every folder text ends with '/'.
#pragma once

#include <QString>

namespace tovra
{

struct Folders {
    QString program;
    QString working;
    QString settings;
    QString mapCache = {}; // empty: the map keeps nothing
    QString blur = {};     // empty: the boxes are not kept

    // The executable's folder, and the working, map, settings and blur folders under the
    // user's cache, configuration and data folders (XDG); the latter four are created.
    static Folders ForThisProcess();
};

// The folder that holds the map pages' folder "TOVRA_gps": the program folder in the build
// folder, the installed program's data folder otherwise. Ends with '/'.
QString MapPagesBase(const QString& programFolder);

// Deletes every "*.avi" file directly in the folder, the cut-off files under their hidden
// temporary names (".NAME.tovra-XXXXXX", ".NAME.avi.XXXXXX") and the folders of the open's
// reading step: what an earlier run left behind. Answers how many were deleted.
int SweepStaleCopies(const QString& workingFolder);

} // namespace tovra

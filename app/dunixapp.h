// Starts and ends the viewer process: the single-instance rule, the "Dunix Viewer" marker,
// the application's key filter, and the run of the main window.
#pragma once

namespace tovra
{

class CDunixApp
{
public:
    // The whole life of the viewer; answers the process's exit code.
    int Run(int argc, char** argv);
};

} // namespace tovra

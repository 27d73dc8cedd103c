// Entry point of the tests that need widgets: a QApplication, web views drawn as the viewer
// draws them on this display, then GoogleTest.
#include "playback/webrendering.h"
#include "support/testlocale.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{

// Mesa's software OpenGL driver, which the renderer check below loads on a virtual display,
// leaves an allocation of its own behind when it is unloaded, and the leak check cannot name
// a library that is gone. Kept loaded, it is named, and tests/lsan.supp passes it over.
void KeepSoftwareGlLoaded()
{
#if defined(__SANITIZE_ADDRESS__)
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                             "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                             "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE))
            return;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    KeepSoftwareGlLoaded();
    // The map panel's web view needs contexts shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (!tovra::test::TestLocaleInstalled())
        return 1;
    // Web views drawn as the viewer draws them on this display.
    tovra::ChooseWebViewRendering();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

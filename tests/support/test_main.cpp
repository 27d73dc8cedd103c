// Test entry point: a QApplication for the tests that need widgets, then GoogleTest.
#include "playback/webrendering.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    // A test run in a desktop language: the application object has set the C library's
    // locale from the environment, as in a session; a locale that is not installed would
    // leave the C locale and pass the run without testing anything.
    if (const char* wanted = std::getenv("TOVRA_TEST_LOCALE")) {
        const char* now = std::setlocale(LC_NUMERIC, nullptr);
        if (!now || std::strcmp(now, wanted) != 0) {
            std::fprintf(stderr, "the locale %s is not installed (scripts/install-deps.sh)\n",
                         wanted);
            return 1;
        }
    }
    // Web views drawn as the viewer draws them on this display.
    tovra::ChooseWebViewRendering();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

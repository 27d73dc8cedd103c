// Test entry point: a QApplication for the tests that need widgets, then GoogleTest.
#include "playback/webrendering.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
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

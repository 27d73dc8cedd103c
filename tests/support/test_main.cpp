// Test entry point: a QApplication for the tests that need widgets, then GoogleTest.
#include "playback/webrendering.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The map panel's web view needs contexts shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Web views drawn as the viewer draws them on this display.
    tovra::ChooseWebViewRendering();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

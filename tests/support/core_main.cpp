// Entry point of the window-free tests: an application object of Qt Core (event loops,
// queued calls, the program's folder, the C library's locale from the environment as in a
// session), then GoogleTest.
#include "support/testlocale.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!tovra::test::TestLocaleInstalled())
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

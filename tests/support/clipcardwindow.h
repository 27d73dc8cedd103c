// The main window's tests on the card of numbered pictures (support/clipcard.h), made once
// for the test program and dropped after its last suite.
#pragma once

#include "support/clipcard.h"
#include "support/windowfixture.h"

namespace tovra::test
{

class ClipCardWindowTest : public MainWindowTest
{
protected:
    static void SetUpTestSuite()
    {
        MainWindowTest::SetUpTestSuite();
        if (!clipCard)
            clipCard = new ClipCard;
    }
    static void TearDownTestSuite()
    {
        delete clipCard;
        clipCard = nullptr;
        MainWindowTest::TearDownTestSuite();
    }

    static inline ClipCard* clipCard = nullptr;
};

} // namespace tovra::test

#include "tests/support/TestHome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// The folder routines let pending events run, which needs an event loop.
int main(int argc, char **argv)
{
    const velloran::test::TestHome home;
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

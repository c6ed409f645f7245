#include "tests/support/TestHome.h"

#include <QApplication>

#include <gtest/gtest.h>

// Widgets need an application object; the offscreen platform also serves the
// test listing that runs at build time, outside CTest.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const velloran::test::TestHome home;
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "tests/shell/DesktopEnvironment.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The desktop environment comes first: GIO reads it once per process.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const velloran::test::TestHome home;
    const QTemporaryDir desktop;
    velloran::test::setUpDesktopEnvironment(desktop.path());
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

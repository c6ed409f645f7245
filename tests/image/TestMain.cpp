#include "convert/SlideImage.h"
#include "tests/support/TestHome.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Drawing text needs a QGuiApplication (no widgets); the offscreen platform
// also serves the test listing that runs at build time, outside CTest. The
// stamp font the pipeline's threads use is sized first, as the programs do.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const velloran::test::TestHome home;
    QGuiApplication application(argc, argv);
    velloran::PrepareStampFont();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

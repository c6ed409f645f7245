#include "tests/support/TestHome.h"

#include "app/Application.h"
#include "util/Files.h"

#include <QApplication>
#include <QLockFile>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const velloran::test::TestHome home;
    QApplication application(argc, argv);
    velloran::PrepareApplication(application);
    // The tests close windows outside an event loop; that must not end the
    // application's later message boxes.
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    // Every window reads and writes the one settings file beside this
    // program, so test processes that CTest runs side by side take turns.
    QLockFile settingsTurn(velloran::GetAppDir() + QStringLiteral("window_tests.lock"));
    settingsTurn.setStaleLockTime(0);
    settingsTurn.lock();
    return RUN_ALL_TESTS();
}

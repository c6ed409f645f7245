// The robustness tests: two offices of their own, started by the code under
// test, one making the decks and one, on an office thread, running the jobs;
// and a mount namespace of their own for the failing disks and the empty
// shared folders they mount.

#include "app/Application.h"
#include "platform/office/OfficeConnection.h"
#include "tests/robustness/RobustnessSupport.h"
#include "tests/support/SuiteOffice.h"
#include "tests/support/TestHome.h"
#include "tests/support/SkipOrFail.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

int main(int argc, char *argv[])
{
    // Before any thread exists: a namespace is a thread's, inherited by the
    // threads and processes it starts.
    velloran::test::enterPrivateMountNamespace();
    // Before the application, which would otherwise make Qt's runtime
    // folder in the system's temporary folder.
    const velloran::test::TestHome home;
    QApplication app(argc, argv);
    velloran::PrepareApplication(app);
    // The tests close windows outside an event loop; that must not end the
    // application's later message boxes.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);

    const QTemporaryDir profiles;
    auto settings = velloran::office::defaultOfficeSettings();
    settings.pipeName = QStringLiteral("velloran-robustness-%1").arg(QCoreApplication::applicationPid());
    settings.profileDir = QDir(profiles.path()).filePath(QStringLiteral("decks"));
    std::optional<velloran::test::SuiteOffice> decks(std::in_place, settings);
    std::optional<velloran::test::JobOffice> jobs(std::in_place, velloran::office::separateOfficeSettings(settings, 1));

    const int result = velloran::test::suiteExitCode(RUN_ALL_TESTS());
    jobs.reset();
    decks.reset();
    // The offices the tests killed could not remove their pipes.
    velloran::test::removeStalePipeFiles();
    return result;
}

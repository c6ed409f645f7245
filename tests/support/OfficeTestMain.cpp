// The main of the test programs that use the office: one office for the
// suite, on a pipe and profile of the test run's own, started by the code
// under test and ended when the tests end. What the conversions share is
// made first, as the programs make it.

#include "convert/ConversionJob.h"
#include "platform/office/OfficeConnection.h"
#include "tests/support/SuiteOffice.h"
#include "tests/support/TestHome.h"
#include "tests/support/Processes.h"
#include "tests/support/SkipOrFail.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

int main(int argc, char *argv[])
{
    // Before the application, which would otherwise make Qt's runtime
    // folder in the system's temporary folder.
    const velloran::test::TestHome home;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    const QTemporaryDir profile;
    auto settings = velloran::office::defaultOfficeSettings();
    settings.pipeName = QStringLiteral("velloran-test-%1").arg(QCoreApplication::applicationPid());
    settings.profileDir = profile.path();
    std::optional<velloran::test::SuiteOffice> office(std::in_place, settings);
    velloran::PrepareConversions();

    const int result = velloran::test::suiteExitCode(RUN_ALL_TESTS());
    office.reset();
    // The offices the tests killed could not remove their pipes.
    velloran::test::removeStalePipeFiles();
    return result;
}

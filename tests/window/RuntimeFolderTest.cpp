// Both programs started without a session's runtime folder (a service
// manager, su, env -i): they say nothing of it and leave nothing in their
// temporary folder, where Qt would otherwise make one of its own.

#include "tests/support/EventWait.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/ProgramOffice.h"
#include "tests/support/Processes.h"
#include "tests/support/TestDecks.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

using namespace velloran;

namespace {

using test::kEventWaitMs;
const QString kRuntimeVariable = QStringLiteral("XDG_RUNTIME_DIR");
const QString kTempVariable = QStringLiteral("TMPDIR");
constexpr int kDeckSlides = 2;
// Five minutes, passed explicitly because waitForFinished gives up after 30 seconds by default.
constexpr int kConvertLimitMs = 300000;

enum class Program { Window, CommandLine };

struct RuntimeCase {
    const char *label;
    Program program;
};

// GoogleTest finds this by argument-dependent lookup, so a failure names the case by its label
// instead of dumping the struct's bytes.
void PrintTo(const RuntimeCase &c, std::ostream *out)
{
    *out << c.label;
}

class WithoutRuntimeFolder : public ::testing::TestWithParam<RuntimeCase> {};

TEST_P(WithoutRuntimeFolder, SaysNothingOfItAndLeavesNothingInTheTemporaryFolder)
{
    // Declared before the QProcess, so it is destroyed after it: a child still running when an
    // assertion returns early is killed first.
    const test::ProgramHome home;
    QProcessEnvironment environment = home.environment();
    environment.remove(kRuntimeVariable);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    if (GetParam().program == Program::Window) {
        program.start(QStringLiteral(VELLORAN_WINDOW_PROGRAM), {});
        // Until the start succeeds processId() is 0, and kill() with 0 would signal the test's own
        // process group.
        ASSERT_TRUE(program.waitForStarted());
        // Up, with its office, and listening for the signal.
        ASSERT_TRUE(test::waitForPipeFile(test::pipeFileOf(test::pipeNameFor(environment))));
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(kEventWaitMs));
    } else {
        const QString deck = test::makeDeck(home.folder("home"), QStringLiteral("deck.ppt"), kDeckSlides);
        program.start(QStringLiteral(VELLORAN_CONVERT_PROGRAM),
                      {QStringLiteral("--"), deck, QDir(home.folder("home")).filePath(QStringLiteral("pictures.ppt"))});
        ASSERT_TRUE(program.waitForFinished(kConvertLimitMs));
    }
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    // A process that SIGTERM itself ends counts as CrashExit, so the window passes only if it
    // turns the signal into an ordinary exit with code 0.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
    EXPECT_FALSE(said.contains(kRuntimeVariable)) << said.toStdString();
    // Looks in the child's TMPDIR, not the test's, and only after the exit. Hidden and System are
    // needed to list dot files, sockets and pipes too.
    const QStringList left = QDir(environment.value(kTempVariable))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// The label becomes the end of the test's name, as in Programs/WithoutRuntimeFolder.…/TheWindow,
// so it may hold no spaces and must differ between cases.
INSTANTIATE_TEST_SUITE_P(Programs, WithoutRuntimeFolder,
    ::testing::Values(RuntimeCase{"TheWindow", Program::Window}, RuntimeCase{"TheCommandLine", Program::CommandLine}),
    [](const ::testing::TestParamInfo<RuntimeCase> &info) { return std::string(info.param.label); });

} // namespace

// The window program asked to end by a signal (Ctrl-C, kill, a closed
// terminal) ends as a closed window does: its office is asked to quit and
// leaves neither its temporary folder nor its pipe file behind; a conversion
// running then is stopped first.

#include "app/MainWindow.h"
#include "platform/office/OfficeConnection.h"
#include "platform/office/OfficeThread.h"
#include "settings/ControlState.h"
#include "tests/support/EventWait.h"
#include "tests/support/ModalCatcher.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/ProgramOffice.h"
#include "tests/support/Processes.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestDecks.h"
#include "tests/support/WindowConversion.h"
#include "util/FileLocations.h"
#include "util/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include <csignal>
#include <ostream>

using namespace velloran;

namespace {

const QString kProgram = QStringLiteral(VELLORAN_WINDOW_PROGRAM);
using test::kEventWaitMs;
const QString kTempVariable = QStringLiteral("TMPDIR");
const QString kOfficeTempPattern = QStringLiteral("lu*.tmp");
constexpr int kDeckSlides = 5;
// The window tests' settings file beside the test programs is taken in turns.
const QString kSettingsTurn = QStringLiteral("window_tests.lock");

struct EndSignalCase {
    const char *label;
    int signalNumber;
};

void PrintTo(const EndSignalCase &end, std::ostream *out)
{
    *out << end.label;
}

class EndSignalTest : public ::testing::TestWithParam<EndSignalCase> {};

TEST_P(EndSignalTest, EndsAsAClosedWindowLeavingNothingBehind)
{
    const test::ProgramHome home;
    QProcessEnvironment environment = home.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString pipeName = test::pipeNameFor(environment);
    const QString pipeFile = test::pipeFileOf(pipeName);

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(kProgram, {});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(test::waitForPipeFile(pipeFile)) << pipeFile.toStdString();
    const std::vector<qint64> offices = test::officesOnPipe(pipeName);
    ASSERT_EQ(offices.size(), 1u);
    const QStringList pipeFiles = test::socketFilesOf(offices.front());
    ASSERT_TRUE(pipeFiles.contains(pipeFile)) << pipeFiles.join(QLatin1Char(' ')).toStdString();

    ::kill(static_cast<pid_t>(program.processId()), GetParam().signalNumber);
    ASSERT_TRUE(program.waitForFinished(kEventWaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(test::waitUntilProcessEnded(offices.front()));
    const QDir temp(environment.value(kTempVariable));
    const QStringList officeTemp = temp.entryList({kOfficeTempPattern}, QDir::AllEntries | QDir::Hidden | QDir::System);
    EXPECT_TRUE(officeTemp.isEmpty()) << officeTemp.join(QLatin1Char(' ')).toStdString();
    for (const QString &file : pipeFiles)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalTest,
    ::testing::Values(EndSignalCase{"Interrupt", SIGINT}, EndSignalCase{"Terminate", SIGTERM},
                      EndSignalCase{"HangUp", SIGHUP}),
    [](const ::testing::TestParamInfo<EndSignalCase> &info) { return std::string(info.param.label); });

// The program opened with a deck, as a file manager's "open with" starts it,
// from the deck's folder with a name relative to it, by a user without
// rights of root: the source box holds the deck's full path and the output
// is proposed beside it where the user may write there, else in the user's
// documents folder, as the settings that the program stores when it is
// ended show. A copy of the program in a folder of the user's, with a home
// of its own, keeps its settings beside it, apart from the other tests'.
TEST(OpenWith, TheProgramStartsWithTheDeckAndProposesAnOutputTheUserMayWrite)
{
    const std::optional<test::UserAccount> user = test::unprivilegedUser();
    if (!user) {
        VELLORAN_SKIP_OR_FAIL("no unprivileged account to run the program as");
        return;
    }
    const QString deckName = QStringLiteral("季度 报告.pptx");
    const QString proposedName = QStringLiteral("季度 报告_图片版.ppt");
    const struct {
        const char *label;
        const char *deckFolder;
        bool usersOwn;
        const char *proposedIn;
    } cases[] = {
        {"a folder of the user's", "home", true, "home"},
        {"a folder of root's", "shared", false, "home/Documents"},
    };
    for (const auto &c : cases) {
        const test::ProgramHome home(*user);
        QProcessEnvironment environment = home.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QDir programFolder(home.folder("data"));
        const QString program = programFolder.filePath(QFileInfo(kProgram).fileName());
        ASSERT_TRUE(QFile::copy(kProgram, program));
        ASSERT_TRUE(test::giveTo(program, *user));
        const QDir documents(home.folder("home/Documents"));
        ASSERT_TRUE(documents.mkpath(QStringLiteral(".")) && test::giveTo(documents.path(), *user));
        const QDir deckFolder(home.folder(c.deckFolder));
        ASSERT_TRUE(deckFolder.mkpath(QStringLiteral(".")));
        ASSERT_EQ(QFileInfo(deckFolder.path()).ownerId() == user->uid, c.usersOwn) << c.label;

        QProcess started;
        started.setWorkingDirectory(deckFolder.path());
        test::startAs(started, *user, 022, program, {deckName}, environment);
        ASSERT_TRUE(started.waitForStarted());
        // The window is up and listens for the signal once its office is started.
        ASSERT_TRUE(test::waitForPipeFile(test::pipeFileOf(test::pipeNameFor(environment, user->uid), user->uid))) << c.label;
        ::kill(static_cast<pid_t>(started.processId()), SIGTERM);
        ASSERT_TRUE(started.waitForFinished(kEventWaitMs));
        EXPECT_EQ(started.exitCode(), 0) << started.readAllStandardError().toStdString();

        QLockFile settingsTurn(GetAppDir() + kSettingsTurn);
        settingsTurn.setStaleLockTime(0);
        ASSERT_TRUE(settingsTurn.lock());
        QFile::remove(SettingsFileName());
        const TFrmwordtopdf window;
        RestoreAppSettings(ChangeFileExt(program, QLatin1String(kSettingsFileExt)));
        EXPECT_EQ(window.findChild<QLineEdit *>(QStringLiteral("edtdocFilename"))->text(),
                  deckFolder.filePath(deckName)) << c.label;
        EXPECT_EQ(window.findChild<QLineEdit *>(QStringLiteral("edtpdffileName"))->text(),
                  QDir(home.folder(c.proposedIn)).filePath(proposedName)) << c.label;
    }
}

// In this process, where the stop for an ending program that it leaves set
// meets no later conversion.
TEST(EndDuringConversion, StopsTheJobWithoutAskingAndThenClosesTheWindow)
{
    QLockFile settingsTurn(GetAppDir() + kSettingsTurn);
    settingsTurn.setStaleLockTime(0);
    ASSERT_TRUE(settingsTurn.lock());
    QFile::remove(SettingsFileName());
    const QTemporaryDir folder;
    const QString deck = test::makeDeck(folder.path(), QStringLiteral("deck.ppt"), kDeckSlides);
    const QString output = QDir(folder.path()).filePath(QStringLiteral("pictures.ppt"));

    test::MessageBoxCatcher catcher;
    TFrmwordtopdf window;
    window.show();
    window.findChild<QLineEdit *>(QStringLiteral("edtdocFilename"))->setText(deck);
    window.findChild<QLineEdit *>(QStringLiteral("edtpdffileName"))->setText(output);
    // What the signal's event does, at the first slide's export: the job
    // goes on to its next step while the window thread takes the event.
    std::atomic_bool asked = false;
    window.officeThread().post([&](office::OfficeSession &session) {
        session.setBeforeCallHook([&](const char *operation) {
            if (!asked && QLatin1String(operation) == QLatin1String("Slide.Export")) {
                asked = true;
                QMetaObject::invokeMethod(&window, &TFrmwordtopdf::closeForExit, Qt::BlockingQueuedConnection);
            }
        });
    });
    ASSERT_TRUE(test::convertInWindow(window));

    ASSERT_TRUE(asked);
    // Stopped while exporting: nothing is built, and nobody was asked.
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_TRUE(catcher.boxes().empty());
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isVisible(); }, kEventWaitMs));
    EXPECT_TRUE(QFileInfo::exists(SettingsFileName()));
    QFile::remove(SettingsFileName());
}

} // namespace

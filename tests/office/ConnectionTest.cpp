// Finding, starting, reusing and ending the office, and living through its death.

#include "OfficeTestSupport.h"

#include "platform/core/AppError.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/connection/OfficeStartFailure.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

namespace velloran::office::test {
namespace {

// Applies to each single wait on a child process, in milliseconds, so 60000 allows a child a
// minute to start its office and report it.
constexpr int kChildWaitMs = 60000;

class OfficeConnectionTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A hook may refer to locals of the test that set it, and a failed assertion leaves a test
        // before its own reset, so the hook goes first.
        suiteSession().setBeforeCallHook({});
        // The pipe name alone tells whether a test moved the session elsewhere. A change that
        // keeps the pipe, such as shorter call limits, passes unnoticed here and has to be undone
        // by the fixture that made it.
        if (suiteSession().settings().pipeName != suiteSettings().pipeName) {
            suiteSession().shutdown();
            suiteSession().setSettings(suiteSettings());
        }
    }

    // A new office, not the one that failed, and the deck the failed one
    // held open opens again.
    static void expectTheNextConnectStartsANewOffice(qint64 failed)
    {
        OfficeApplicationServer again{suiteSession()};
        again.Connect();
        const std::optional<qint64> next = suiteSession().status().startedProcessId();
        // On failure this leaves the helper but not the calling test, so the checks that need the
        // value must stay below it in here.
        ASSERT_TRUE(next);
        EXPECT_NE(*next, failed);
        Presentation reopened = again.application().get_Presentations().Open(sampleDeckPpt(), msoFalse, msoFalse, msoFalse);
        EXPECT_EQ(reopened.get_Slides().get_Count(), 3);
        reopened.Close();
    }

    // Ends the suite's office so that the next Connect looks for an office
    // with the settings given.
    static void reconnectWith(const OfficeSettings &settings)
    {
        // The old office is ended while the session still has the settings it was reached with;
        // the new ones take effect at the next Connect.
        suiteSession().shutdown();
        suiteSession().setSettings(settings);
    }
};

TEST_F(OfficeConnectionTest, SecondConnectionReusesTheRunningOffice)
{
    OfficeApplicationServer first{suiteSession()};
    first.Connect();
    const std::optional<qint64> pid = suiteSession().status().startedProcessId();
    ASSERT_TRUE(pid);

    OfficeApplicationServer second{suiteSession()};
    second.Connect();
    // Still the first office's process id: the second Connect neither started an office nor made
    // the session forget that it had started this one.
    EXPECT_EQ(suiteSession().status().startedProcessId(), pid);
    // The status is the session's own view; the process list also shows a surplus office that the
    // session does not know of.
    EXPECT_EQ(officesOnPipe(suiteSettings().pipeName), std::vector<qint64>{*pid});

    // Each connection opens a document while the other is in use, so a second Connect that cut off
    // the first would show here.
    Presentation created = second.application().get_Presentations().Add(msoFalse);
    Presentation opened = first.application().get_Presentations().Open(sampleDeckPpt(), msoFalse, msoFalse, msoFalse);
    EXPECT_EQ(opened.get_Slides().get_Count(), 3);
    opened.Close();
    created.Close();
}

TEST_F(OfficeConnectionTest, ShutdownEndsTheStartedOfficeAndTheNextConnectStartsAnother)
{
    OfficeApplicationServer server{suiteSession()};
    server.Connect();
    const std::optional<qint64> pid = suiteSession().status().startedProcessId();
    ASSERT_TRUE(pid);
    // An open document does not keep the office alive.
    Presentation open = server.application().get_Presentations().Open(sampleDeckPpt(), msoFalse, msoFalse, msoFalse);

    suiteSession().shutdown();
    EXPECT_FALSE(suiteSession().status().startedProcessId());
    // Looked at without waiting: shutdown has to return after the process has ended, not merely
    // after asking it to end.
    EXPECT_FALSE(processAlive(*pid));
    try {
        // The handle outlives its office. The call has to turn the lost connection into an
        // AppError, since another exception type would escape the catch below and fail the test.
        open.get_Slides().get_Count();
        ADD_FAILURE() << "a presentation of an ended office answered";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(messages::OfficeGone)) << error.what();
    }

    // The same server object connects again, so a lost office must not leave it unusable.
    server.Connect();
    const std::optional<qint64> next = suiteSession().status().startedProcessId();
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *pid);
    EXPECT_EQ(server.application().get_Presentations().Open(sampleDeckPpt(), msoFalse, msoFalse, msoFalse).get_Slides().get_Count(), 3);
}

struct KillCase {
    // Compared with the name the session hands to the hook. A name that matches no call means no
    // kill, and the test then fails because the call succeeds.
    const char *operation; // the office is killed just before this call
    // Gets the opened sample deck, a title slide in a new presentation and a temporary folder; a
    // case uses what its operation needs.
    std::function<void(Presentation &deck, Slide &built, const QString &folder)> call;
};

class KilledOfficeTest : public OfficeConnectionTest, public ::testing::WithParamInterface<KillCase> {};

// Documents are set up in a living office, which the hook then kills at the chosen call. The call
// must fail with the cause of death, and a fresh office must be able to open the same deck.
TEST_P(KilledOfficeTest, CallFailsClearlyAndTheNextConnectStartsANewOffice)
{
    QTemporaryDir folder;
    OfficeApplicationServer server{suiteSession()};
    server.Connect();
    const std::optional<qint64> pid = suiteSession().status().startedProcessId();
    ASSERT_TRUE(pid);
    Presentations presentations = server.application().get_Presentations();
    Presentation deck = presentations.Open(sampleDeckPpt(), msoFalse, msoFalse, msoFalse);
    Presentation built = presentations.Add(msoFalse);
    Slide slide = built.get_Slides().Add(1, ppLayoutTitle);
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    // A real picture has to be there for UserPicture, so that the call fails because of the kill
    // and not because of a missing file.
    QImage(8, 6, QImage::Format_RGB888).save(picture);

    suiteSession().setBeforeCallHook([&](const char *operation) {
        // A case makes several calls on its way, such as Slides.Item before Slide.Export. Those
        // need the living office, so only the named operation triggers the kill.
        if (QLatin1String(operation) == QLatin1String(GetParam().operation)) {
            ::kill(static_cast<pid_t>(*pid), SIGKILL);
            // SIGKILL is only sent by kill, not yet carried out. Without the wait the office might
            // still answer the call and the test would depend on timing.
            waitUntilProcessEnded(*pid);
        }
    });
    try {
        GetParam().call(deck, slide, folder.path());
        ADD_FAILURE() << "the call into a killed office succeeded";
    } catch (const AppError &error) {
        // Named for what ended it.
        EXPECT_TRUE(error.message().endsWith(detail::describeSignalEnd(SIGKILL, kOfficeDataLimit))) << error.what();
    }
    // The helper below opens a deck and counts its slides, operations that are cases here too, so
    // a hook left set could signal the old process id again.
    suiteSession().setBeforeCallHook({});

    expectTheNextConnectStartsANewOffice(*pid);
}

INSTANTIATE_TEST_SUITE_P(AtEachKindOfCall, KilledOfficeTest,
    ::testing::Values(
        KillCase{"Slides.Count", [](Presentation &deck, Slide &, const QString &) { deck.get_Slides().get_Count(); }},
        KillCase{"Slide.Export",
            [](Presentation &deck, Slide &, const QString &folder) {
                deck.get_Slides().Item(1).Export(folder + QStringLiteral("/1.jpg"), QStringLiteral(".jpg"), 80, 60);
            }},
        KillCase{"FillFormat.UserPicture",
            [](Presentation &, Slide &built, const QString &folder) {
                built.get_Background().get_Fill().UserPicture(folder + QStringLiteral("/picture.png"));
            }},
        KillCase{"Presentation.SaveAs",
            [](Presentation &deck, Slide &, const QString &folder) {
                deck.SaveAs(folder + QStringLiteral("/saved.ppt"), ppSaveAsDefault, msoFalse);
            }},
        KillCase{"Presentations.Open",
            [](Presentation &, Slide &, const QString &) {
                // Neither handle passed in leads to Presentations, so this case connects once
                // more. That reuses the running office, which then dies at Open.
                OfficeApplicationServer server{suiteSession()};
                server.Connect();
                server.application().get_Presentations().Open(sampleDeckPpt(), msoFalse, msoFalse, msoFalse);
            }}),
    [](const ::testing::TestParamInfo<KillCase> &info) {
        // GoogleTest allows no dots in the names of parameterised tests: "Slides.Count" becomes
        // "SlidesCount".
        return QString::fromLatin1(info.param.operation).remove(QLatin1Char('.')).toStdString();
    });

// The office a program started ends with the program, however the program ends.
class OfficeEndsWithTheProgramTest : public OfficeConnectionTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(OfficeEndsWithTheProgramTest, NoOfficeIsLeftBehind)
{
    QProcess child;
    // Settings other than the suite's make the child start an office of its own; on the suite's
    // pipe it would find one running and report 0.
    child.start(testProgram(), childArguments(otherSettings(), GetParam()));
    ASSERT_TRUE(child.waitForStarted());
    // Ends once a whole line is there, or when a wait fails because the child ended or the time
    // ran out. An empty line then reads as 0 and the next assertion fails.
    while (!child.canReadLine() && child.waitForReadyRead(kChildWaitMs)) {
    }
    const qint64 pid = child.readLine().trimmed().toLongLong();
    ASSERT_GT(pid, 0) << child.readAllStandardError().toStdString();

    // A child that exits by itself may take its office along before a look
    // here; only the waiting one is sure to hold it now.
    const bool killed = QLatin1String(GetParam()) == QLatin1String(kChildWait);
    if (killed) {
        EXPECT_TRUE(processAlive(pid));
        // On Unix this is SIGKILL, so no destructor or exit handler of the child runs; the office
        // has to end without the child's help.
        child.kill();
    }
    ASSERT_TRUE(child.waitForFinished(kChildWaitMs));
    // Both front ends end through their Qt application. Without one, the
    // office's bridge threads may still run while the C++ runtime tears down
    // its statics, so only the office's end is promised there.
    const bool withQt = QLatin1String(GetParam()) == QLatin1String(kChildExit);
    if (withQt) {
        // Ending the office at exit must not crash the program.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
    }
    // The office may outlast the child for a moment, so its end is waited for.
    EXPECT_TRUE(waitUntilProcessEnded(pid));
    // Other tests use this pipe too, and an office left on it would be found by their Connect in
    // place of the one they expect.
    EXPECT_TRUE(officesOnPipe(otherSettings().pipeName).empty());
}

// GoogleTest allows no hyphens in test names, so they are taken out of the mode's text.
INSTANTIATE_TEST_SUITE_P(ExitingOrKilled, OfficeEndsWithTheProgramTest,
    ::testing::Values(kChildExit, kChildExitWithoutQt, kChildWait),
    [](const ::testing::TestParamInfo<const char *> &info) { return QString::fromLatin1(info.param).remove(QLatin1Char('-')).toStdString(); });

TEST_F(OfficeConnectionTest, OfficeFoundRunningIsUsedAndLeftAlone)
{
    QProcess owner;
    // The child plays another program that owns an office, and in this mode keeps it until its
    // standard input is closed.
    owner.start(testProgram(), childArguments(otherSettings(), kChildWait));
    ASSERT_TRUE(owner.waitForStarted());
    while (!owner.canReadLine() && owner.waitForReadyRead(kChildWaitMs)) {
    }
    const qint64 ownersOffice = owner.readLine().trimmed().toLongLong();
    ASSERT_GT(ownersOffice, 0);

    reconnectWith(otherSettings());
    OfficeApplicationServer server{suiteSession()};
    server.Connect();
    // Connected, yet with no process id of its own: this is how the session tells an office it
    // found from one it started.
    EXPECT_FALSE(suiteSession().status().startedProcessId());
    Presentation opened = server.application().get_Presentations().Open(sampleDeckPpt(), msoFalse, msoFalse, msoFalse);
    EXPECT_EQ(opened.get_Slides().get_Count(), 3);
    opened.Close();
    suiteSession().shutdown();
    // The shutdown above had to drop the connection without ending an office that belongs to
    // another program.
    EXPECT_TRUE(processAlive(ownersOffice));

    // End of input ends the child's read loop. The child then returns normally and takes its
    // office with it.
    owner.closeWriteChannel();
    ASSERT_TRUE(owner.waitForFinished(kChildWaitMs));
    EXPECT_TRUE(waitUntilProcessEnded(ownersOffice));
}

// An office that stops answering: the call fails once its limit has passed.
// An office of ours is ended and the next connection starts another; one
// found running is only cut off and keeps running.
class HungOfficeTest : public OfficeConnectionTest {
protected:
    static constexpr std::chrono::milliseconds kLimit{2000};
    // The same limit as it appears in the message, in seconds: 2000 ms is "2". Both constants have
    // to change together.
    static constexpr char kLimitSeconds[] = "2";

    static OfficeSettings withShortLimits(OfficeSettings settings)
    {
        // All three limits are set alike, so the test need not know which of them applies to the
        // call it stops.
        settings.callLimits = {kLimit, kLimit, kLimit};
        return settings;
    }

    // Starts an office the way another program of ours would: not this one's.
    qint64 startOthersOffice()
    {
        owner_.start(testProgram(), childArguments(otherSettings(), kChildWait));
        EXPECT_TRUE(owner_.waitForStarted());
        while (!owner_.canReadLine() && owner_.waitForReadyRead(kChildWaitMs)) {
        }
        // Gives 0 when no process id arrived, so callers must check the result before sending
        // signals to it.
        return owner_.readLine().trimmed().toLongLong();
    }

    void TearDown() override
    {
        // A stopped process runs no code until it is continued, so this comes before the owner is
        // told to end. The check for a positive id matters because kill with 0 would signal the
        // test's own process group.
        if (othersOffice_ > 0)
            ::kill(static_cast<pid_t>(othersOffice_), SIGCONT);
        if (owner_.state() != QProcess::NotRunning) {
            owner_.closeWriteChannel();
            EXPECT_TRUE(owner_.waitForFinished(kChildWaitMs));
        }
        OfficeConnectionTest::TearDown();
        // Short limits on the suite's own pipe leave the pipe name as it was, so the base class
        // does not undo them. Without this line they would stay in force for later tests.
        suiteSession().setSettings(suiteSettings());
    }

    // Stops the office just before the operation's call reaches it.
    static void stopOfficeBefore(const char *stopAt, qint64 office)
    {
        // Captured by value, as the hook outlives this function. Only the pointer to the name is
        // copied, so the text must live as long as the hook, as a string literal does.
        suiteSession().setBeforeCallHook([stopAt, office](const char *operation) {
            if (QLatin1String(operation) == QLatin1String(stopAt))
                ::kill(static_cast<pid_t>(office), SIGSTOP);
        });
    }

    static QString hungMessage(const QString &messageTemplate)
    {
        return formatMessage(messageTemplate, {QString::fromLatin1(kLimitSeconds)});
    }

    QProcess owner_;
    qint64 othersOffice_ = 0;
};

TEST_F(HungOfficeTest, OurOfficeIsEndedAndTheNextConnectStartsAnother)
{
    suiteSession().setSettings(withShortLimits(suiteSettings()));
    QTemporaryDir folder;
    OfficeApplicationServer server{suiteSession()};
    server.Connect();
    const std::optional<qint64> pid = suiteSession().status().startedProcessId();
    ASSERT_TRUE(pid);
    Presentation deck = server.application().get_Presentations().Open(sampleDeckPpt(), msoFalse, msoFalse, msoFalse);
    const QString image = folder.filePath(QStringLiteral("1.jpg"));

    // Slides and Item are still answered; the office stops at the export, which then runs into its
    // limit of two seconds.
    stopOfficeBefore("Slide.Export", *pid);
    try {
        deck.get_Slides().Item(1).Export(image, QStringLiteral(".jpg"), 80, 60);
        ADD_FAILURE() << "a stopped office answered";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(hungMessage(messages::OfficeHungEnded))) << error.what();
        // The message also has to name the file the export was working on.
        EXPECT_TRUE(error.message().contains(image)) << error.what();
    }
    suiteSession().setBeforeCallHook({});
    // SIGKILL ends even a stopped process, so the office can go without being continued first.
    EXPECT_TRUE(waitUntilProcessEnded(*pid));

    expectTheNextConnectStartsANewOffice(*pid);
}

TEST_F(HungOfficeTest, AnOfficeFoundRunningIsCutOffAndLeftRunning)
{
    othersOffice_ = startOthersOffice();
    ASSERT_GT(othersOffice_, 0);
    reconnectWith(withShortLimits(otherSettings()));
    OfficeApplicationServer server{suiteSession()};
    server.Connect();
    ASSERT_FALSE(suiteSession().status().startedProcessId());
    Presentation deck = server.application().get_Presentations().Open(sampleDeckPpt(), msoFalse, msoFalse, msoFalse);

    // The process id comes from the owner's report, as the session's status holds none for an
    // office it only found.
    stopOfficeBefore("Presentation.Close", othersOffice_);
    try {
        deck.Close();
        ADD_FAILURE() << "a stopped office answered";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(hungMessage(messages::OfficeHungLeft))) << error.what();
    }
    // The office stays stopped after this; only the hook goes, so the second Connect below meets
    // the stop itself and not a new signal.
    suiteSession().setBeforeCallHook({});
    EXPECT_TRUE(processAlive(othersOffice_));

    // Still stopped, it holds a new connection's handshake no longer than a call.
    OfficeApplicationServer again{suiteSession()};
    try {
        again.Connect();
        ADD_FAILURE() << "connected to a stopped office";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(hungMessage(messages::OfficeHungLeft))) << error.what();
    }
    EXPECT_TRUE(processAlive(othersOffice_));
    // Failing to connect to the hung office must not lead the session to start one of its own
    // beside it.
    EXPECT_FALSE(suiteSession().status().startedProcessId());
}

struct BrokenOfficeCase {
    const char *label;
    std::function<QString(const QString &folder)> makeProgram; // the "office" to start
    // A reference, not a copy, so the template bound here must still exist when the test body
    // reads it.
    const QString &expected; // the message's template
};

class BrokenOfficeTest : public OfficeConnectionTest, public ::testing::WithParamInterface<BrokenOfficeCase> {};

TEST_P(BrokenOfficeTest, ConnectFailsWithAClearError)
{
    QTemporaryDir folder;
    OfficeSettings settings = otherSettings();
    // No office listens on this pipe, so Connect has to start the given program instead of using
    // an office left by another test.
    settings.pipeName += QStringLiteral("-broken");
    settings.profileDir = folder.filePath(QStringLiteral("profile"));
    settings.officeProgram = GetParam().makeProgram(folder.path());
    // Half a second is enough for the script that never answers, which sleeps for 30 seconds and
    // would otherwise hold the test up to the usual timeout.
    settings.startTimeout = std::chrono::milliseconds(500);
    reconnectWith(settings);

    OfficeApplicationServer server{suiteSession()};
    try {
        server.Connect();
        ADD_FAILURE() << "connected to a broken office";
    } catch (const AppError &error) {
        const QString &expected = GetParam().expected;
        // Compares the text before the first placeholder, as what is filled in varies by case.
        // Without a placeholder indexOf gives -1, and left(-1) returns the whole template.
        EXPECT_TRUE(error.message().startsWith(expected.left(expected.indexOf(QStringLiteral("%s"))))) << error.what();
    }
    EXPECT_FALSE(server.isConnected());
    // A program that was started but did not become an office must not be left recorded as one.
    EXPECT_FALSE(suiteSession().status().startedProcessId());
}

QString writeScript(const QString &folder, const QByteArray &body)
{
    const QString fileName = folder + QStringLiteral("/soffice.bin");
    // The local QFile is closed on return, so the script is written out before anything starts it.
    QFile script(fileName);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\n" + body + "\n");
    // The execute bit lets the script be started like a program; the first line written above
    // names the shell that runs it.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return fileName;
}

// In the last script exec replaces the shell with sleep, so the process that was started is the
// sleeping one and ending it leaves no child behind.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenOfficeTest,
    ::testing::Values(
        BrokenOfficeCase{"Missing", [](const QString &folder) { return folder + QStringLiteral("/nowhere/soffice.bin"); },
            messages::OfficeMissing},
        BrokenOfficeCase{"EndsAtOnce", [](const QString &folder) { return writeScript(folder, "exit 3"); }, messages::OfficeExited},
        BrokenOfficeCase{"NeverAnswers", [](const QString &folder) { return writeScript(folder, "exec sleep 30"); },
            messages::OfficeNoAnswer}),
    [](const ::testing::TestParamInfo<BrokenOfficeCase> &info) { return std::string(info.param.label); });

} // namespace
} // namespace velloran::office::test

// velloran-convert killed (SIGKILL) while the office saves: its staging
// folder stays, as nothing of the program runs any more, and the next run
// that saves into the same place removes it. Only that one: a folder another
// run holds, one of another user's, one without the program's lock and a
// link stay as they are.

#include "tests/convert/CliTestSupport.h"

#include "platform/core/HeldFolder.h"
#include "platform/core/ScopeExit.h"
#include "tests/support/OtherUsers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

using namespace velloran;
using namespace velloran::test::cli;

namespace {

// The lock file that marks a staging folder as held.
const QString kLockName = QStringLiteral(".lock");
// Of the staging folders' pattern, but made by no run.
const QString kUnlocked = QStringLiteral("NoLock");
const QString kStrangeLock = QStringLiteral("Strang");
const QString kLinked = QStringLiteral("Linked");
const QByteArray kStrangeLockContent = QByteArrayLiteral("another program's lock\n");
// Past the office's limit, so that the office saves in the temporary folder.
constexpr int kLongNameLevels = 5;
constexpr int kLevelBytes = 250;
constexpr mode_t kSharedUmask = 022;

// Where a run's staging folder goes.
enum class Place { BesideTheOutput, TemporaryFolder };

struct LeftoverCase {
    const char *label;
    Place place;
    bool nextOutputShort; // the next run saves an ordinary name, beside its output
};

void PrintTo(const LeftoverCase &leftover, std::ostream *out)
{
    *out << leftover.label;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The entries, as a failure shows them.
std::string listed(const QStringList &entries)
{
    return entries.join(QLatin1Char(' ')).toStdString();
}

class StagingLeftoversTest : public HeldInterruptTest {
protected:
    // Starts the run, kills it as the office opens a staging folder in place
    // (whose names begin with prefix), and returns that folder's name.
    QString killDuringSave(QProcess &process, const QString &place, const QString &prefix,
                           const std::function<void(QProcess &)> &startRun)
    {
        std::atomic<qint64> office{0};
        std::atomic_bool killed{false};
        QString opened;
        {
            test::HeldOpens watch([&](qint64 opener, const QString &path, test::HeldOpens &) {
                if (killed || opener == program_ || !QFileInfo(path).fileName().startsWith(prefix))
                    return;
                opened = QFileInfo(path).fileName();
                office = opener;
                ::kill(static_cast<pid_t>(program_), SIGKILL);
                killed = true;
            });
            EXPECT_TRUE(watch.mark(place)) << std::strerror(errno);
            startRun(process);
            program_ = process.processId();
            EXPECT_TRUE(process.waitForFinished(kRunLimitMs));
        }
        EXPECT_TRUE(killed) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        // The office goes with the program it serves.
        EXPECT_TRUE(office == 0 || test::waitUntilProcessEnded(office));
        return opened;
    }

    QString killRootRunDuringSave(const QString &output, const QString &place, const QString &prefix)
    {
        QProcess process;
        return killDuringSave(process, place, prefix,
                              [&](QProcess &run) { start(run, {QStringLiteral("--"), deck_, output}); });
    }

    // An output whose name is longer than the office takes.
    QString longOutput() const
    {
        QString folder = dir_.path();
        for (int level = 0; level < kLongNameLevels; ++level)
            folder += QLatin1Char('/') + QString(kLevelBytes, QLatin1Char('d'));
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder + QStringLiteral("/long.ppt");
    }
};

class KilledSaveTest : public StagingLeftoversTest, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(KilledSaveTest, TheNextRunThereRemovesTheFolderLeftAndNoOther)
{
    const bool beside = GetParam().place == Place::BesideTheOutput;
    const QString output = beside ? out("killed.ppt") : longOutput();
    const QString place = beside ? dir_.path() : environment_.value(QStringLiteral("TMPDIR"));
    const QString prefix = beside ? kStagingPrefix : QStringLiteral("velloran-");
    const QDir folder(place);

    // Held by a live run (this test), of the pattern but made by no run,
    // and a link to a folder that will hold a lock its holder left.
    const HeldFolder held(folder.filePath(prefix + QStringLiteral("XXXXXX")));
    ASSERT_TRUE(held.isValid());
    // The folders no run may remove go with the case: the cases share the
    // temporary folder.
    const ScopeExit removeNeighbours([&] {
        for (const QString &name : {kUnlocked, kStrangeLock})
            QDir(folder.filePath(prefix + name)).removeRecursively();
        QFile::remove(folder.filePath(prefix + kLinked));
    });
    ASSERT_TRUE(QDir().mkdir(folder.filePath(prefix + kUnlocked)));
    ASSERT_TRUE(QDir().mkdir(folder.filePath(prefix + kStrangeLock)));
    writeFile(folder.filePath(prefix + kStrangeLock + QLatin1Char('/') + kLockName), kStrangeLockContent);
    const QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder.filePath(prefix + kLinked)));

    const QString left = killRootRunDuringSave(output, place, prefix);
    ASSERT_FALSE(left.isEmpty());
    const QString leftLock = folder.filePath(left + QLatin1Char('/') + kLockName);
    ASSERT_TRUE(QFileInfo::exists(leftLock));
    ASSERT_TRUE(QFile::copy(leftLock, QDir(elsewhere.path()).filePath(kLockName)));
    QStringList neighbours = entriesOf(place).filter(prefix);
    ASSERT_TRUE(neighbours.removeOne(left));
    ASSERT_EQ(neighbours.size(), 4) << listed(neighbours);

    const QString next = GetParam().nextOutputShort ? out("next.ppt") : output;
    const CliRun again = run({QStringLiteral("--"), deck_, next});
    EXPECT_EQ(again.status, 0) << again.errors.toStdString();
    EXPECT_EQ(test::slideCountOf(next), 3);
    EXPECT_EQ(listed(entriesOf(place).filter(prefix)), listed(neighbours));
    EXPECT_EQ(listed(entriesOf(elsewhere.path())), kLockName.toStdString());
    EXPECT_TRUE(QFileInfo::exists(held.filePath(kLockName)));
}

INSTANTIATE_TEST_SUITE_P(Places, KilledSaveTest,
    ::testing::Values(LeftoverCase{"BesideTheOutput", Place::BesideTheOutput, true},
                      LeftoverCase{"InTheTemporaryFolder", Place::TemporaryFolder, false},
                      LeftoverCase{"InTheTemporaryFolderByAnyRun", Place::TemporaryFolder, true}),
    [](const ::testing::TestParamInfo<LeftoverCase> &info) { return std::string(info.param.label); });

// In a folder that an ordinary user and root both write in: a folder that
// the user's killed run left is the user's, and only the user's next run
// removes it.
TEST_F(StagingLeftoversTest, AnotherUsersFolderStaysUntilThatUsersNextRun)
{
    const std::optional<test::UserAccount> user = test::unprivilegedUser();
    if (!user) {
        VELLORAN_SKIP_OR_FAIL("only root can run the program as another user");
    }
    const test::ProgramHome home(*user);
    const QString shared = home.folder("home") + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    const QString deck = shared + QStringLiteral("/deck.ppt");
    ASSERT_TRUE(QFile::copy(deck_, deck));
    ASSERT_TRUE(test::giveTo(shared, *user));
    const QString usersOutput = shared + QStringLiteral("/user's.ppt");
    const auto startAsUser = [&](QProcess &run) {
        test::startAs(run, *user, kSharedUmask, kProgram, {QStringLiteral("--"), deck, usersOutput}, home.environment());
        EXPECT_TRUE(run.waitForStarted());
    };

    QProcess killed;
    const QString left = killDuringSave(killed, shared, kStagingPrefix, startAsUser);
    ASSERT_FALSE(left.isEmpty());
    const QString leftPath = QDir(shared).filePath(left);
    ASSERT_EQ(QFileInfo(leftPath).ownerId(), user->uid);

    const CliRun rootRun = run({QStringLiteral("--"), deck_, shared + QStringLiteral("/root's.ppt")});
    EXPECT_EQ(rootRun.status, 0) << rootRun.errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(leftPath));

    QProcess again;
    startAsUser(again);
    EXPECT_TRUE(again.waitForFinished(kRunLimitMs));
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    EXPECT_EQ(test::slideCountOf(usersOutput), 3);
    EXPECT_FALSE(QFileInfo::exists(leftPath));
    EXPECT_EQ(listed(entriesOf(shared).filter(kStagingPrefix)), "");
    test::removeStalePipeFiles(user->uid);
}

} // namespace

// The folders the office shares with every user of the machine: the first
// office ever started there makes its extension cache. Made by a root run of
// velloran-convert, they stay readable for everyone, so that another user's
// office starts afterwards; where such a folder shuts a user out, that
// user's conversion names it. The cache's folder is an empty file system of
// this test program's own, so that no office outside it sees what the cases
// make there.

#include "tests/robustness/RobustnessSupport.h"

#include "platform/core/AppError.h"
#include "platform/office/calls/OfficeMessages.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestDecks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace velloran::test {
namespace {

const QString kCli = QStringLiteral(VELLORAN_CONVERT_PROGRAM);
constexpr int kCliWaitMs = 300000;
constexpr int kSlides = 3;
// Where the office keeps the extension cache it shares (Debian's place).
const QString kSharedFolder = QStringLiteral("/var/spool/libreoffice");
constexpr qint64 kSharedFolderSize = 16 * 1024 * 1024;
// What the package puts there, where the office's installation links its
// shared extension cache to; the office fills it at its first start.
const QString kPackageFolder = QStringLiteral("/uno_packages/cache");
constexpr mode_t kSystemFolderMode = 0755;
// The usual umask, root's and a user's.
constexpr mode_t kUsualUmask = 022;
// The folder the first office makes, which a root run with the umask 077
// once left shut.
const QString kExtensionCache = kPackageFolder + QStringLiteral("/uno_packages");

struct CliRun {
    int status = -1;
    QString errors;
};

CliRun finish(QProcess &process)
{
    EXPECT_TRUE(process.waitForStarted());
    EXPECT_TRUE(process.waitForFinished(kCliWaitMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

bool mayReadAndEnter(const QString &folder)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), R_OK | X_OK, AT_EACCESS) == 0;
}

class SharedFoldersTest : public ::testing::Test {
protected:
    // The deck is made by the suite's office, before the cases mount the
    // empty folder: the first office there must be the one a case starts.
    static void SetUpTestSuite() { soundDeck(kSlides); }

    void SetUp() override
    {
        user_ = unprivilegedUser();
        if (!user_) {
            VELLORAN_SKIP_OR_FAIL("only root can run the office as root and as another user");
        }
        if (!QFileInfo(kSharedFolder).isDir()) {
            VELLORAN_SKIP_OR_FAIL("the office keeps no shared folder at " << kSharedFolder.toStdString());
        }
        shared_ = std::make_unique<TmpfsMount>(kSharedFolder, kSharedFolderSize);
        if (!shared_->error().isEmpty()) {
            VELLORAN_SKIP_OR_FAIL("cannot mount an empty " << kSharedFolder.toStdString() << " here ("
                                                          << shared_->error().toStdString() << ")");
        }
        // As the package leaves it, before any office ran.
        ASSERT_TRUE(makeSystemFolders(kSharedFolder + kPackageFolder));
    }

    // Makes the folder and those above it up to the shared folder, each as
    // the package makes its folders.
    static bool makeSystemFolders(const QString &folder)
    {
        if (!QDir().mkpath(folder))
            return false;
        for (QString path = folder;; path = QFileInfo(path).path()) {
            if (::chmod(QFile::encodeName(path).constData(), kSystemFolderMode) != 0)
                return false;
            if (path == kSharedFolder)
                return true;
        }
    }
    void TearDown() override { shared_.reset(); }

    // velloran-convert run by root on a deck of its own.
    static CliRun convertAsRoot()
    {
        const ProgramHome home;
        const QString deck = copyDeck(kSlides, home.folder("home") + QStringLiteral("/deck.ppt"));
        QProcess process;
        process.setProcessEnvironment(home.environment());
        process.setChildProcessModifier([] { ::umask(kUsualUmask); });
        process.start(kCli, {QStringLiteral("--"), deck, home.folder("home") + QStringLiteral("/pictures.ppt")});
        return finish(process);
    }

    // velloran-convert run by the unprivileged user on a deck of its own;
    // the number of slides it wrote.
    std::optional<int> convertAsUser(CliRun &run) const
    {
        const ProgramHome home(*user_);
        const QString deck = copyDeck(kSlides, home.folder("home") + QStringLiteral("/deck.ppt"));
        giveTo(deck, *user_);
        const QString output = home.folder("home") + QStringLiteral("/pictures.ppt");
        QProcess process;
        startAs(process, *user_, kUsualUmask, kCli, {QStringLiteral("--"), deck, output}, home.environment());
        run = finish(process);
        return QFileInfo::exists(output) ? std::optional(slideCountOf(output)) : std::nullopt;
    }

    std::optional<UserAccount> user_;
    std::unique_ptr<TmpfsMount> shared_;
};

TEST_F(SharedFoldersTest, ARootRunLeavesThemReadableAndAnotherUserConvertsAfterwards)
{
    const CliRun root = convertAsRoot();
    ASSERT_EQ(root.status, 0) << root.errors.toStdString();

    QStringList folders;
    QDirIterator below(kSharedFolder, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (below.hasNext())
        folders << below.next();
    EXPECT_TRUE(folders.contains(kSharedFolder + kExtensionCache)) << folders.join(QLatin1Char(' ')).toStdString();
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(holdsAs(*user_, [&folder] { return mayReadAndEnter(folder); }));
    }

    CliRun run;
    EXPECT_EQ(convertAsUser(run), kSlides) << run.errors.toStdString();
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
}

TEST_F(SharedFoldersTest, AFolderThatShutsTheUserOutIsNamed)
{
    const QString shut = kSharedFolder + kExtensionCache;
    ASSERT_TRUE(QDir().mkdir(shut));
    ASSERT_EQ(::chmod(QFile::encodeName(shut).constData(), S_IRWXU), 0);

    CliRun run;
    EXPECT_EQ(convertAsUser(run), std::nullopt);
    // The office that ended on its own could not remove its pipe file.
    removeStalePipeFiles(user_->uid);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.errors.contains(formatMessage(office::messages::SharedFolderUnreadable, shut))) << run.errors.toStdString();
}

} // namespace
} // namespace velloran::test

// velloran-convert run as an ordinary user, on decks as users have them:
// sources it may read but not write convert, what it makes for itself stays
// its user's alone whatever the umask, and no other user reaches its office.

#include "tests/support/HeldOpens.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/Processes.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestDecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

using namespace velloran;

namespace {

// Runs velloran-convert as a separate process under an ordinary account and judges it from
// outside: by its exit code, its error output, the decks it writes and the modes of what it makes.
// The suite builds one deck, which the tests copy and hand to the owner they need, and SetUp gives
// each test a home of its own. In the second test a HeldOpens callback follows the office's opens
// and takes a snapshot in the middle of the save, which the test compares once run() has returned.
const QString kProgram = QStringLiteral(VELLORAN_CONVERT_PROGRAM);
constexpr int kRunLimitMs = 300000;
constexpr int kSlides = 3;
// The permission bits with setuid, setgid and sticky; the file type is dropped. A regular file's
// 0100666 becomes 0666.
constexpr mode_t kModeBits = 07777;

// lstat() reports a link itself, not its target. A path that cannot be examined gives 0, which
// matches none of the modes expected below, so a missing file shows up as a failed comparison.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & kModeBits : 0;
}

class UserFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        decks_ = std::make_unique<QTemporaryDir>();
        deck_ = test::makeDeck(decks_->path(), QStringLiteral("deck.ppt"), kSlides);
    }
    static void TearDownTestSuite() { decks_.reset(); }

    void SetUp() override
    {
        user_ = test::unprivilegedUser();
        if (!user_) {
            VELLORAN_SKIP_OR_FAIL("only root can run the program as another user");
        }
        home_ = std::make_unique<test::ProgramHome>(*user_);
        mine_ = home_->folder("home") + QStringLiteral("/decks");
        ASSERT_TRUE(QDir().mkpath(mine_));
        // The test process made the folder, so it must be handed over before the program, running
        // as the user, can write its outputs there.
        ASSERT_TRUE(test::giveTo(mine_, *user_));
    }

    // A copy of the deck under the name, belonging to the account, or to
    // root when there is none.
    QString copyDeck(const QString &fileName, const std::optional<test::UserAccount> &owner, QFile::Permissions mode) const
    {
        EXPECT_TRUE(QFile::copy(deck_, fileName)) << fileName.toStdString();
        if (owner)
            test::giveTo(fileName, *owner);
        QFile::setPermissions(fileName, mode);
        return fileName;
    }

    struct Run {
        int status = -1;
        QString errors;
    };

    // The caller owns the process. The started callback gets its id before the wait, while the
    // program is already running. Passing the time limit is recorded as a failure, and a result is
    // still returned.
    Run run(const QStringList &arguments, mode_t umask, QProcess &process, const std::function<void(qint64)> &started = {})
    {
        test::startAs(process, *user_, umask, kProgram, arguments, home_->environment());
        EXPECT_TRUE(process.waitForStarted());
        if (started)
            started(process.processId());
        EXPECT_TRUE(process.waitForFinished(kRunLimitMs));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }

    static inline std::unique_ptr<QTemporaryDir> decks_;
    static inline QString deck_;
    std::optional<test::UserAccount> user_;
    std::unique_ptr<test::ProgramHome> home_;
    QString mine_; // a folder of the user's own
};

constexpr QFile::Permissions kReadOnlyForAll = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kReadableByAll = kReadOnlyForAll | QFile::WriteOwner;

TEST_F(UserFilesTest, SourcesTheUserMayOnlyReadConvert)
{
    // Root's own folder, which every user may read.
    QTemporaryDir others;
    // A QTemporaryDir is private to its owner at first. This makes it 0755 (0644 plus the three
    // search bits, 0111): the user can list and read what is in it but not create anything there.
    QFile::setPermissions(others.path(), kReadableByAll | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    test::openTheWayTo(others.path());
    const QString immutable = copyDeck(mine_ + QStringLiteral("/immutable.ppt"), user_, kReadableByAll);
    // The mode stays 0644, so the permission bits promise a write that would fail even for the
    // owner. The attribute must come after copyDeck(), which could not set owner or mode once it
    // is there.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), immutable}) != 0) {
        VELLORAN_SKIP_OR_FAIL("chattr cannot make a file immutable in " << mine_.toStdString());
    }
    const QStringList sources{
        copyDeck(mine_ + QStringLiteral("/read-only.ppt"), user_, kReadOnlyForAll),
        copyDeck(others.filePath(QStringLiteral("another user's.ppt")), std::nullopt, kReadableByAll),
        immutable,
    };
    QStringList arguments{QStringLiteral("--")};
    for (const QString &source : sources)
        arguments << source << mine_ + QStringLiteral("/out-") + QFileInfo(source).fileName();

    QProcess process;
    const Run result = run(arguments, 022, process);
    // Taken off before the checks, whatever the result: an immutable file could not be deleted
    // with its folder.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), immutable});

    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    for (const QString &source : sources) {
        SCOPED_TRACE(source.toStdString());
        EXPECT_TRUE(result.errors.contains(source + QStringLiteral(": 幻灯片 3/3 → "))) << result.errors.toStdString();
        EXPECT_EQ(test::slideCountOf(mine_ + QStringLiteral("/out-") + QFileInfo(source).fileName()), kSlides);
    }
}

// What the job, its office and its folders look like while the office
// writes the second slide's picture.
struct SeenModes {
    // Keys are paths below the cache folder, the empty key being that folder itself, and two plain
    // names, for the office's temporary folder and for the pipe.
    std::map<QString, mode_t> modes; // by what they are
    bool officeTemporaryFolderFound = false;
    bool officeFilesInUserTemp = false;
    bool pipeFound = false;
    bool ownerConnects = false;
    // Starts at the failing value, like the found and connects flags above, so that something
    // never looked at cannot pass.
    bool otherUserConnects = true;
};

TEST_F(UserFilesTest, WhatTheProgramMakesIsPrivateWhateverTheUmask)
{
    if (!test::HeldOpens::possible()) {
        VELLORAN_SKIP_OR_FAIL("cannot hold another process's opens here (fanotify: " << std::strerror(errno) << ")");
    }
    const std::optional<test::UserAccount> other = test::secondUser();
    if (!other) {
        VELLORAN_SKIP_OR_FAIL("no second account to try the office's pipe as");
    }
    const QString source = copyDeck(mine_ + QStringLiteral("/deck.ppt"), user_, kReadableByAll);
    const QString output = mine_ + QStringLiteral("/pictures.ppt");
    const QString cache = home_->folder("cache") + QStringLiteral("/velloran");
    const QString work = cache + QStringLiteral("/img");

    std::mutex seenMutex;
    std::optional<SeenModes> seen;
    std::atomic<qint64> program{0};
    // Called from the watcher, so it records and asserts nothing; the assertions wait until the
    // run has ended.
    const auto look = [&] {
        SeenModes modes;
        for (const char *name : {"", "/img", "/img.lock", "/img/幻灯片1.jpg", "/office-profile", "/office-profile/temp"})
            modes.modes[QString::fromUtf8(name)] = modeOf(cache + QString::fromUtf8(name));
        // The office's own temporary folder lies in its profile's, never in
        // the user's.
        const QString officeTemp = cache + QStringLiteral("/office-profile/temp");
        for (const QString &entry : QDir(officeTemp).entryList({QStringLiteral("lu*")}, QDir::Dirs)) {
            modes.officeTemporaryFolderFound = true;
            modes.modes[QStringLiteral("office temporary folder")] = modeOf(officeTemp + QLatin1Char('/') + entry);
        }
        modes.officeFilesInUserTemp = !QDir(home_->folder("tmp")).entryList({QStringLiteral("lu*")}, QDir::Dirs).isEmpty();
        // The office listens on a pipe of its own making too, besides ours.
        const QStringList pipes = test::pipeSocketsOf(user_->uid);
        const QStringList ours = pipes.filter(QStringLiteral("_velloran-"));
        modes.pipeFound = ours.size() == 1;
        if (modes.pipeFound) {
            modes.modes[QStringLiteral("pipe")] = modeOf(ours.front());
            modes.ownerConnects = test::canConnectAs(*user_, ours.front());
        }
        // One pipe that lets the other user in is enough for true. With no pipes any_of() gives
        // false, so the result means something only together with pipeFound.
        modes.otherUserConnects = std::any_of(pipes.begin(), pipes.end(),
                                              [&](const QString &pipe) { return test::canConnectAs(*other, pipe); });
        const std::lock_guard lock(seenMutex);
        seen = modes;
    };
    std::atomic_bool watchingWork{false};
    // Works in two steps. The office opening the source is the sign to mark the work folder, which
    // the test never creates and so cannot mark before the run. Then the open of the second
    // slide's picture triggers look(). Opens by the program itself are ignored, and so is
    // everything after the first snapshot.
    test::HeldOpens watch([&](qint64 opener, const QString &path, test::HeldOpens &self) {
        if (opener == program || seen)
            return;
        if (path == QFileInfo(source).canonicalFilePath() && !watchingWork) {
            watchingWork = self.mark(work);
            return;
        }
        if (path.endsWith(QStringLiteral("/幻灯片2.jpg")))
            look();
    });
    ASSERT_TRUE(watch.mark(mine_)) << std::strerror(errno);

    QProcess process;
    // A umask of 0 takes nothing away, so a private mode has to come from the program: a folder
    // made with 0777 would stay 0777 here, where 022 would give 0755.
    const Run result = run({QStringLiteral("--"), source, output}, 0, process, [&](qint64 pid) { program = pid; });
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();

    const std::lock_guard lock(seenMutex);
    ASSERT_TRUE(seen) << result.errors.toStdString();
    const std::map<QString, mode_t> expected{
        {QString(), 0700}, {QStringLiteral("/img"), 0700}, {QStringLiteral("/img.lock"), 0600},
        {QStringLiteral("/office-profile"), 0700}, {QStringLiteral("/office-profile/temp"), 0700},
        {QStringLiteral("office temporary folder"), 0700},
    };
    EXPECT_FALSE(seen->officeFilesInUserTemp);
    for (const auto &[what, mode] : expected) {
        SCOPED_TRACE(what.toStdString());
        ASSERT_TRUE(seen->modes.contains(what));
        EXPECT_EQ(seen->modes.at(what) & 0777, mode);
    }
    // What the office writes for the job is private by the folders above;
    // nobody else may change it, and nobody else may write to its pipes.
    for (const QString &what : {QStringLiteral("/img/幻灯片1.jpg"), QStringLiteral("pipe")}) {
        SCOPED_TRACE(what.toStdString());
        ASSERT_TRUE(seen->modes.contains(what));
        // Others may have read access but not write: 0644 & 0022 is 0, while 0666 & 0022 is not. A
        // missing picture was recorded with mode 0 and fails on the owner's bit.
        EXPECT_NE(seen->modes.at(what) & S_IWUSR, 0u);
        EXPECT_EQ(seen->modes.at(what) & (S_IWGRP | S_IWOTH), 0u);
    }
    EXPECT_TRUE(seen->officeTemporaryFolderFound);
    EXPECT_TRUE(seen->pipeFound);
    // Shows that the pipe accepts connections at all, without which the other user's refusal would
    // prove nothing.
    EXPECT_TRUE(seen->ownerConnects);
    EXPECT_FALSE(seen->otherUserConnects);
    // The deck the user asked for is the user's to share: the umask says how.
    EXPECT_EQ(modeOf(output), 0666u);
    EXPECT_EQ(test::slideCountOf(output), kSlides);
}

} // namespace

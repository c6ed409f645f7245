// Where the program keeps its files: beside itself when its user may write
// there, else (and always for root) the user's XDG folders; and where it
// finds its help file. What an ordinary user may write is seen as that user.

#include "util/FileLocations.h"

#include "tests/support/OtherUsers.h"
#include "tests/support/SkipOrFail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <pwd.h>
#include <unistd.h>

namespace velloran {
namespace {

// Mode 0555: the folder can be listed and entered, but nothing can be created in it.
constexpr QFileDevice::Permissions kReadAndEnter = QFileDevice::ReadOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

QString slashed(const QString &folder)
{
    return folder + QLatin1Char('/');
}

// Creates missing parent folders too, which the installed help file's place needs. The file stays
// empty.
void touch(const QString &name)
{
    QDir().mkpath(QFileInfo(name).path());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
}

const QString kHome = QStringLiteral("/home/someone");

// A run's XDG variables; an empty one is left unset.
QProcessEnvironment environmentWith(const QString &cache, const QString &config)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), kHome);
    if (!cache.isEmpty())
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    if (!config.isEmpty())
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    return environment;
}

bool runAsRoot()
{
    return ::geteuid() == 0;
}

class FileLocationsTest : public testing::Test {
protected:
    void SetUp() override
    {
        programDir_ = slashed(dir_.filePath(QStringLiteral("bin")));
        ASSERT_TRUE(QDir().mkpath(programDir_));
        // Root may write anywhere: an ordinary user's view is that of the
        // unprivileged account, which owns the program's folder.
        if (runAsRoot()) {
            ordinaryUser_ = test::unprivilegedUser();
            if (ordinaryUser_) {
                test::giveTo(programDir_, *ordinaryUser_);
                test::openTheWayTo(dir_.path());
            }
        }
    }
    // The write bits go back, so that the temporary folder can be removed.
    void TearDown() override { QFile::setPermissions(programDir_, kReadAndEnter | QFileDevice::WriteOwner); }

    void makeProgramDirReadOnly() const { ASSERT_TRUE(QFile::setPermissions(programDir_, kReadAndEnter)); }

    bool canRunAsOrdinaryUser() const { return !runAsRoot() || ordinaryUser_; }

    // Whether an ordinary user running the program from its folder keeps
    // its files at the expected locations.
    bool locatedByOrdinaryUser(const QProcessEnvironment &environment, const FileLocations &expected) const
    {
        const auto located = [&] {
            const FileLocations found = LocateFiles(programDir_, environment);
            const bool right = found.workBase == expected.workBase && found.settingsBase == expected.settingsBase;
            if (!right)
                std::fprintf(stderr, "located: %s %s\n", qPrintable(found.workBase), qPrintable(found.settingsBase));
            return right;
        };
        return runAsRoot() ? test::holdsAs(*ordinaryUser_, located) : located();
    }

    QTemporaryDir dir_;
    QString programDir_;
    std::optional<test::UserAccount> ordinaryUser_;
};

TEST_F(FileLocationsTest, AFolderItsUserMayWriteKeepsEverythingBesideTheProgram)
{
    if (!canRunAsOrdinaryUser()) {
        VELLORAN_SKIP_OR_FAIL("no unprivileged account to run the program as");
    }
    EXPECT_TRUE(locatedByOrdinaryUser(environmentWith(QStringLiteral("/cache"), QString()), {programDir_, programDir_}));
}

TEST_F(FileLocationsTest, RootUsesItsXdgFoldersAlsoWhereItMayWrite)
{
    if (!runAsRoot()) {
        VELLORAN_SKIP_OR_FAIL("only root runs the program as root");
    }
    EXPECT_TRUE(IsWritableFolder(programDir_));
    const FileLocations locations = LocateFiles(programDir_, environmentWith(QStringLiteral("/c"), QStringLiteral("/f")));
    EXPECT_EQ(locations.workBase, QStringLiteral("/c/velloran/"));
    EXPECT_EQ(locations.settingsBase, QStringLiteral("/f/velloran/"));
}

TEST_F(FileLocationsTest, AReadOnlyProgramFolderSendsThemToTheXdgFolders)
{
    if (!canRunAsOrdinaryUser()) {
        VELLORAN_SKIP_OR_FAIL("no unprivileged account to run the program as");
    }
    makeProgramDirReadOnly();
    // The owner's write bit decides, also for root, who could write anyway.
    EXPECT_FALSE(IsWritableFolder(programDir_));

    struct Case {
        const char *what;
        QString cache;
        QString config;
        QString work;
        QString settings;
    };
    const QList<Case> cases = {
        {"both set", QStringLiteral("/c"), QStringLiteral("/f"), QStringLiteral("/c/velloran/"),
         QStringLiteral("/f/velloran/")},
        {"with trailing slashes", QStringLiteral("/c/"), QStringLiteral("/f/"), QStringLiteral("/c/velloran/"),
         QStringLiteral("/f/velloran/")},
        {"unset", QString(), QString(), kHome + QStringLiteral("/.cache/velloran/"),
         kHome + QStringLiteral("/.config/velloran/")},
        {"relative, so ignored", QStringLiteral("c"), QStringLiteral("f"), kHome + QStringLiteral("/.cache/velloran/"),
         kHome + QStringLiteral("/.config/velloran/")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(locatedByOrdinaryUser(environmentWith(c.cache, c.config), {c.work, c.settings}));
    }
}

// A program started without HOME takes the user's home from the password
// database; one it was given stays.
TEST(FillInHome, TakesTheHomeOfTheUsersEntryOnlyWhereThereIsNone)
{
    const QByteArray given = qgetenv("HOME");
    const passwd *user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    struct Case {
        const char *what;
        QByteArray home;
        QByteArray expected;
    };
    const QList<Case> cases = {
        {"none", QByteArray(), QByteArray(user->pw_dir)},
        {"empty", QByteArray(""), QByteArray(user->pw_dir)},
        {"given", QByteArray("/home/someone"), QByteArray("/home/someone")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.home.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", c.home);
        FillInHome();
        EXPECT_EQ(qgetenv("HOME"), c.expected);
    }
    qputenv("HOME", given);
}

// A program started without a runtime folder that is the user's alone gets
// a private one of its own in its cache folder, which it does not take for
// the session's: no display or bus is looked for there.
TEST(FillInRuntimeFolder, StandsInOnlyForAMissingOrUnusableOne)
{
    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    const QString own = ProgramCacheFolder() + QStringLiteral("runtime");
    const QTemporaryDir folders;
    const QString session = folders.filePath(QStringLiteral("session"));
    const QString open = folders.filePath(QStringLiteral("open"));
    const QString link = folders.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkdir(session) && QDir().mkdir(open));
    ASSERT_TRUE(QFile::setPermissions(session, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(open, kReadAndEnter | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::link(session, link));
    struct Case {
        const char *what;
        QString given;
        QString expected;
    };
    const QList<Case> cases = {
        {"none", QString(), own},
        {"the session's", session, session},
        {"one others may open", open, own},
        {"a link", link, own},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.given.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.given));
        FillInRuntimeFolder();
        EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString(), c.expected.toStdString());
        EXPECT_EQ(RuntimeFolder().toStdString(), c.expected == own ? std::string() : c.expected.toStdString());
    }
    EXPECT_EQ(QFileInfo(own).permissions() & kReadAndEnter, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", given);
}

TEST_F(FileLocationsTest, AMissingFolderCannotBeWritten)
{
    // A missing folder is reported as not writable, though its parent would allow it to be made.
    EXPECT_FALSE(IsWritableFolder(dir_.filePath(QStringLiteral("missing"))));
}

TEST_F(FileLocationsTest, TheHelpFileIsFoundBesideTheProgramOrInTheDataFolder)
{
    // The program file is not created: the help file is found from the path alone.
    const QString program = programDir_ + QStringLiteral("velloran");
    const QString beside = programDir_ + QStringLiteral("velloran.chm");
    // Seen from bin/velloran this is ../share/velloran/velloran.chm, the usual layout below an
    // installation prefix.
    const QString installed = dir_.filePath(QStringLiteral("share/velloran/velloran.chm"));

    // The three steps build on one another, as files are added and none is taken away: with
    // neither file the answer is still a path, then the installed one is found, and at last the
    // one beside the program wins over it.
    EXPECT_EQ(HelpFileFor(program), beside) << "neither: the place beside the program";
    touch(installed);
    EXPECT_EQ(HelpFileFor(program), installed);
    touch(beside);
    EXPECT_EQ(HelpFileFor(program), beside);
}

} // namespace
} // namespace velloran

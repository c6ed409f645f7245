// Where the program keeps its files: beside itself when it may write there,
// else the user's XDG folders; and where it finds its help file.

#include "util/FileLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// Sets up a program folder, "bin", inside a temporary one. Its path ends in a slash, as the
// expected locations do, so the two can be compared as they are.
class FileLocationsTest : public testing::Test {
protected:
    void SetUp() override
    {
        programDir_ = slashed(dir_.filePath(QStringLiteral("bin")));
        ASSERT_TRUE(QDir().mkpath(programDir_));
    }
    // The write bits go back, so that the temporary folder can be removed.
    void TearDown() override { QFile::setPermissions(programDir_, kReadAndEnter | QFileDevice::WriteOwner); }

    void makeProgramDirReadOnly() const { ASSERT_TRUE(QFile::setPermissions(programDir_, kReadAndEnter)); }

    QTemporaryDir dir_;
    QString programDir_;
};

TEST_F(FileLocationsTest, AWritableProgramFolderKeepsEverythingBesideTheProgram)
{
    QProcessEnvironment environment;
    // Set although it should have no effect: a lookup that asked the environment first would
    // answer /cache/velloran/ here.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("/cache"));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/someone"));
    EXPECT_TRUE(IsWritableFolder(programDir_));
    const FileLocations locations = LocateFiles(programDir_, environment);
    EXPECT_EQ(locations.workBase, programDir_);
    EXPECT_EQ(locations.settingsBase, programDir_);
}

TEST_F(FileLocationsTest, AReadOnlyProgramFolderSendsThemToTheXdgFolders)
{
    makeProgramDirReadOnly();
    // The owner's write bit decides, also for root, who could write anyway.
    EXPECT_FALSE(IsWritableFolder(programDir_));

    // An empty cache or config stands for a variable that is not set at all, not for one set to an
    // empty value.
    struct Case {
        const char *what;
        QString cache;
        QString config;
        QString work;
        QString settings;
    };
    const QString home = QStringLiteral("/home/someone");
    // "/c" and "/c/" both give "/c/velloran/", without a doubled slash. A relative "c" is treated
    // like an unset variable and falls back to the folders under HOME, so the result does not
    // depend on the current directory.
    const QList<Case> cases = {
        {"both set", QStringLiteral("/c"), QStringLiteral("/f"), QStringLiteral("/c/velloran/"),
         QStringLiteral("/f/velloran/")},
        {"with trailing slashes", QStringLiteral("/c/"), QStringLiteral("/f/"), QStringLiteral("/c/velloran/"),
         QStringLiteral("/f/velloran/")},
        {"unset", QString(), QString(), home + QStringLiteral("/.cache/velloran/"),
         home + QStringLiteral("/.config/velloran/")},
        {"relative, so ignored", QStringLiteral("c"), QStringLiteral("f"), home + QStringLiteral("/.cache/velloran/"),
         home + QStringLiteral("/.config/velloran/")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Built from nothing for each case, so neither the previous case nor the tester's own
        // environment leaks in.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), home);
        if (!c.cache.isEmpty())
            environment.insert(QStringLiteral("XDG_CACHE_HOME"), c.cache);
        if (!c.config.isEmpty())
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), c.config);
        const FileLocations locations = LocateFiles(programDir_, environment);
        EXPECT_EQ(locations.workBase, c.work);
        EXPECT_EQ(locations.settingsBase, c.settings);
    }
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

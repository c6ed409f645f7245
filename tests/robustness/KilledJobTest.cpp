// velloran-convert or its office killed (SIGKILL) at an exact moment of a
// job: as the office opens the deck, as it writes the first slide's picture,
// and as it writes the picture deck. Once the next run on the same output
// has ended, nothing of either is left: not in the temporary folder, not
// beside the output, not in the cache beyond the office's profile, and no
// process.

#include "tests/robustness/RobustnessSupport.h"

#include "tests/support/HeldOpens.h"
#include "tests/support/Processes.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestDecks.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

namespace velloran::test {
namespace {

const QString kCli = QStringLiteral(VELLORAN_CONVERT_PROGRAM);
constexpr int kCliWaitMs = 300000;
constexpr int kSlides = 3;
constexpr qint64 kOutputDiskSize = 64 * 1024 * 1024;
const QString kPictureEnding = QStringLiteral(".jpg");
const QString kStagingMark = QStringLiteral("/.velloran-");
// What a run leaves in the cache on purpose: the profiles of its offices.
const QString kProfilePrefix = QStringLiteral("office-profile");

enum class Moment { OpeningTheDeck, WritingThePicture, WritingTheDeck };
enum class Victim { Program, Office };

struct KillCase {
    const char *label;
    Moment moment;
    Victim victim;
};

void PrintTo(const KillCase &kill, std::ostream *out)
{
    *out << kill.label;
}

const KillCase kKillCases[] = {
    {"ProgramAsTheDeckOpens", Moment::OpeningTheDeck, Victim::Program},
    {"ProgramAsThePictureIsWritten", Moment::WritingThePicture, Victim::Program},
    {"ProgramAsTheDeckIsWritten", Moment::WritingTheDeck, Victim::Program},
    {"OfficeAsTheDeckOpens", Moment::OpeningTheDeck, Victim::Office},
    {"OfficeAsThePictureIsWritten", Moment::WritingThePicture, Victim::Office},
    {"OfficeAsTheDeckIsWritten", Moment::WritingTheDeck, Victim::Office},
};

// Every file and folder below folder, by its path from there.
QStringList everythingIn(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    return found;
}

std::string shown(const QStringList &entries)
{
    return entries.join(QStringLiteral(", ")).toStdString();
}

class KilledJobTest : public ::testing::TestWithParam<KillCase> {
protected:
    void SetUp() override
    {
        if (!HeldOpens::possible()) {
            VELLORAN_SKIP_OR_FAIL("cannot hold the office's opens here (fanotify: " << std::strerror(errno) << ")");
        }
        ASSERT_TRUE(decks_.isValid() && outside_.isValid());
        disk_ = std::make_unique<TmpfsMount>(outside_.path(), kOutputDiskSize);
        if (!disk_->error().isEmpty()) {
            VELLORAN_SKIP_OR_FAIL("cannot mount a small file system here (" << disk_->error().toStdString() << ")");
        }
        source_ = copyDeck(kSlides, decks_.filePath(QStringLiteral("deck.ppt")));
        output_ = outside_.filePath(QStringLiteral("pictures.ppt"));
    }
    void TearDown() override
    {
        watch_.reset();
        disk_.reset();
    }

    void start(QProcess &process)
    {
        process.setProcessEnvironment(home_.environment());
        process.start(kCli, {QStringLiteral("--overwrite"), QStringLiteral("--"), source_, output_});
        ASSERT_TRUE(process.waitForStarted());
        program_ = process.processId();
    }

    // Whether the office's open is the case's moment.
    bool isTheMoment(const QString &path)
    {
        switch (GetParam().moment) {
        case Moment::OpeningTheDeck:
            return path == source_;
        case Moment::WritingThePicture:
            return path.endsWith(kPictureEnding) && path.startsWith(home_.folder("cache"));
        case Moment::WritingTheDeck:
            return path.contains(kStagingMark);
        }
        return false;
    }

    void onOpen(qint64 opener, const QString &path, HeldOpens &watch)
    {
        if (opener == program_ || killed_)
            return;
        // The work folder exists once the office opens the deck.
        if (path == source_)
            watch.mark(workFolderOf(home_));
        if (!isTheMoment(path))
            return;
        killed_ = true;
        ::kill(static_cast<pid_t>(GetParam().victim == Victim::Program ? program_.load() : opener), SIGKILL);
    }

    static QString workFolderOf(const ProgramHome &home) { return home.folder("cache") + QStringLiteral("/velloran/img"); }

    void expectNothingLeft()
    {
        EXPECT_EQ(shown(everythingIn(home_.folder("tmp"))), std::string());
        EXPECT_EQ(shown(everythingIn(outside_.path())), QFileInfo(output_).fileName().toStdString());
        const QString cache = home_.folder("cache") + QStringLiteral("/velloran");
        for (const QString &entry : QDir(cache).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            EXPECT_TRUE(entry.startsWith(kProfilePrefix)) << entry.toStdString();
            EXPECT_EQ(shown(everythingIn(QDir(cache).filePath(entry) + QStringLiteral("/temp"))), std::string()) << entry.toStdString();
        }
        EXPECT_TRUE(processesMentioning(home_.folder("cache")).empty());
    }

    QTemporaryDir decks_;
    QTemporaryDir outside_; // the output's own small disk
    std::unique_ptr<TmpfsMount> disk_;
    const ProgramHome home_;
    QString source_;
    QString output_;
    std::atomic<qint64> program_{0};
    std::atomic_bool killed_{false};
    std::unique_ptr<HeldOpens> watch_;
};

TEST_P(KilledJobTest, TheNextRunLeavesNothingOfIt)
{
    watch_ = std::make_unique<HeldOpens>([this](qint64 opener, const QString &path, HeldOpens &watch) { onOpen(opener, path, watch); });
    ASSERT_TRUE(watch_->mark(decks_.path())) << std::strerror(errno);
    ASSERT_TRUE(watch_->markMount(outside_.path())) << std::strerror(errno);
    {
        QProcess killedRun;
        start(killedRun);
        ASSERT_TRUE(killedRun.waitForFinished(kCliWaitMs));
        EXPECT_TRUE(killed_);
        // A killed office costs the job a new start, not the deck.
        if (GetParam().victim == Victim::Office) {
            EXPECT_EQ(killedRun.exitCode(), 0) << killedRun.readAllStandardError().toStdString();
        }
    }
    watch_.reset();

    QProcess next;
    start(next);
    ASSERT_TRUE(next.waitForFinished(kCliWaitMs));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_EQ(slideCountOf(output_), kSlides);
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledJobTest, ::testing::ValuesIn(kKillCases),
    [](const ::testing::TestParamInfo<KillCase> &info) { return std::string(info.param.label); });

} // namespace
} // namespace velloran::test

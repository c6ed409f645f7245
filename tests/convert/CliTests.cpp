// velloran-convert as a script sees it: its exit status, its messages, and
// what it leaves on disk.

#include "tests/support/TestDecks.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace velloran;

namespace {

const QString kProgram = QStringLiteral(VELLORAN_CONVERT_PROGRAM);
constexpr int kWorkStartWaitMs = 120000;
constexpr unsigned long kPollMs = 2;
// Enough slides that the export outlasts the way of a stop to the job.
constexpr int kLongDeckSlides = 10;

struct CliRun {
    int status = -1;
    QString errors;
};

CliRun runConvert(const QStringList &arguments, const std::function<void(QProcess &)> &whileRunning = {})
{
    QProcess process;
    process.start(kProgram, arguments);
    EXPECT_TRUE(process.waitForStarted());
    if (whileRunning)
        whileRunning(process);
    EXPECT_TRUE(process.waitForFinished(300000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

QString workFolder()
{
    return QFileInfo(kProgram).absolutePath() + QStringLiteral("/img");
}

bool hasChildProcess(qint64 pid)
{
    const QByteArray parentLine = "PPid:\t" + QByteArray::number(pid) + '\n';
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (status.open(QIODevice::ReadOnly) && status.readAll().contains(parentLine))
            return true;
    }
    return false;
}

// Until the program is at work on the deck: it has started an office of its
// own, which takes a while to answer, or, with an office found running, it
// has exported the deck's first slide.
bool waitUntilConverting(const QProcess &process)
{
    const QString firstImage = workFolder() + QStringLiteral("/幻灯片1.jpg");
    const QDeadlineTimer deadline(kWorkStartWaitMs);
    while (!hasChildProcess(process.processId()) && !QFileInfo::exists(firstImage)) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(kPollMs);
    }
    return true;
}

class CliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        decks_ = new QTemporaryDir;
        deck_ = test::makeDeck(decks_->path(), QStringLiteral("-季度 $(touch x), \"报告\".ppt"), 3);
    }
    static void TearDownTestSuite() { delete decks_; }

    QString out(const char *name) const { return dir_.filePath(QString::fromUtf8(name)); }

    static inline QTemporaryDir *decks_ = nullptr;
    static inline QString deck_;
    QTemporaryDir dir_;
};

TEST_F(CliTest, WrongUsageExitsTwo)
{
    const QList<QStringList> calls = {
        {},
        {deck_},
        {deck_, QStringLiteral("a.ppt"), deck_},
        {QStringLiteral("--fast"), deck_, QStringLiteral("a.ppt")},
    };
    for (const QStringList &arguments : calls) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun run = runConvert(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("usage:")));
    }
}

TEST_F(CliTest, ConvertsEveryPairOfABatchThatItCan)
{
    const QString bad = out("broken.ppt");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a deck");
    file.close();

    const CliRun run = runConvert({QStringLiteral("--"), deck_, out("one.ppt"), bad, out("two.ppt"), deck_, out("three.pptx")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.errors.contains(bad)) << run.errors.toStdString();
    EXPECT_EQ(test::slideCountOf(out("one.ppt")), 3);
    EXPECT_FALSE(QFileInfo::exists(out("two.ppt")));
    EXPECT_EQ(test::slideCountOf(out("three.pptx")), 3);
    EXPECT_FALSE(QFileInfo::exists(workFolder()));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("x"))));
}

TEST_F(CliTest, ExistingOutputIsReplacedOnlyWhenAsked)
{
    const QString output = out("existing.ppt");
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();

    const CliRun refused = runConvert({QStringLiteral("--"), deck_, output});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("--overwrite"))) << refused.errors.toStdString();
    QFile kept(output);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    kept.close();

    const CliRun replaced = runConvert({QStringLiteral("--overwrite"), QStringLiteral("--"), deck_, output});
    EXPECT_EQ(replaced.status, 0) << replaced.errors.toStdString();
    EXPECT_EQ(test::slideCountOf(output), 3);
}

TEST_F(CliTest, InterruptStopsWithoutOutput)
{
    const QString deck = test::makeDeck(dir_.path(), QStringLiteral("long.ppt"), kLongDeckSlides);
    const QString output = out("stopped.ppt");
    const CliRun run = runConvert({QStringLiteral("--"), deck, output}, [](QProcess &process) {
        ASSERT_TRUE(waitUntilConverting(process));
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_FALSE(QFileInfo::exists(workFolder()));
}

} // namespace

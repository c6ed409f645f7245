// velloran-convert as a script sees it: its exit status, its messages, and
// what it leaves on disk.

#include "tests/support/TestDecks.h"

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
    const QString output = out("stopped.ppt");
    const CliRun run = runConvert({QStringLiteral("--"), deck_, output}, [](QProcess &process) {
        // Long enough for the handler to be in place, well before the office
        // has started.
        QThread::msleep(700);
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_FALSE(QFileInfo::exists(workFolder()));
}

} // namespace

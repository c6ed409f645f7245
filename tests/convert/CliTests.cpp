// velloran-convert as a script sees it: its exit status, its messages, and
// what it leaves on disk.

#include "tests/convert/CliTestSupport.h"
#include "tests/support/HeldOpens.h"
#include "tests/support/PdfPages.h"
#include "tests/support/Processes.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestDecks.h"
#include "platform/core/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

using namespace velloran;
using namespace velloran::test::cli;

namespace {

TEST_F(CliTest, WrongUsageNamesTheFaultAndExitsTwo)
{
    struct Case {
        QStringList arguments;
        QString fault;
    };
    const QList<Case> cases = {
        {{}, QStringLiteral("没有给出要转换的文件")},
        {{QStringLiteral("--"), deck_}, deck_ + QStringLiteral("没有对应的输出文件")},
        {{QStringLiteral("--"), deck_, QStringLiteral("a.ppt"), deck_}, deck_ + QStringLiteral("没有对应的输出文件")},
        {{QStringLiteral("--fast"), QStringLiteral("a.ppt"), QStringLiteral("b.ppt")},
         QStringLiteral("未知的选项 --fast")},
        {{QStringLiteral("--jobs"), QStringLiteral("0"), QStringLiteral("a.ppt"), QStringLiteral("b.ppt")},
         QStringLiteral("选项 --jobs 须跟一个 1 到 64 之间的整数")},
        {{QStringLiteral("--jobs=two"), QStringLiteral("a.ppt"), QStringLiteral("b.ppt")},
         QStringLiteral("选项 --jobs 须跟一个 1 到 64 之间的整数")},
        {{QStringLiteral("a.ppt"), QStringLiteral("b.ppt"), QStringLiteral("-j")},
         QStringLiteral("选项 -j 须跟一个 1 到 64 之间的整数")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun result = run(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.errors.startsWith(QStringLiteral("velloran-convert: ") + c.fault + QLatin1Char('\n')))
            << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(QStringLiteral("用法：velloran-convert"))) << result.errors.toStdString();
        EXPECT_TRUE(result.output.isEmpty());
    }
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutput)
{
    const CliRun help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.startsWith(QStringLiteral("用法：velloran-convert"))) << help.output.toStdString();
    for (const char *option : {"--overwrite", "--jobs", "--no-wait", "--help", "--version"})
        EXPECT_TRUE(help.output.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(help.errors.isEmpty()) << help.errors.toStdString();

    const CliRun version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, QStringLiteral("velloran-convert " VELLORAN_VERSION "\n"));
    EXPECT_TRUE(version.errors.isEmpty()) << version.errors.toStdString();
}

// The running program reads its version from its own image, also when its
// file has no name that leads to it any more: removed by an upgrade while it
// runs, or outside the root of a private mount namespace in a container.
TEST_F(CliTest, VersionIsReadWhenTheProgramFileIsGone)
{
    const QString copy = dir_.filePath(QStringLiteral("velloran-convert"));
    ASSERT_TRUE(QFile::copy(kProgram, copy));
    QProcess process;
    process.setProcessEnvironment(environment_);
    // The shell holds the file open, removes it, and runs what it holds.
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                           QStringLiteral("exec 3<\"$1\" && rm \"$1\" && exec -a velloran-convert /proc/self/fd/3 --version"),
                                           QStringLiteral("bash"), copy});
    const CliRun version = finish(process);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(version.status, 0) << version.errors.toStdString();
    EXPECT_EQ(version.output, QStringLiteral("velloran-convert " VELLORAN_VERSION "\n"));
}

TEST_F(CliTest, ConvertsEveryPairOfABatchThatItCanAndSaysWhatItWrote)
{
    const QString bad = out("broken.ppt");
    writeFile(bad, "not a deck");

    const CliRun result = run({QStringLiteral("--"), deck_, out("one.ppt"), bad, out("two.ppt"), twelve_,
                               out("three.pptx")});
    EXPECT_EQ(result.status, 1);
    // The office's own words of a failure come on a line of their own; the
    // pairs' lines come in the order they end.
    QStringList lines = result.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("velloran-convert: 办公套件原文：")); });
    ASSERT_EQ(lines.size(), 3) << result.errors.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("velloran-convert: ") + deck_ + QStringLiteral(": 幻灯片 3/3 → ") + out("one.ppt")))
        << result.errors.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("velloran-convert: ") + bad + QStringLiteral(": ")).size(), 1)
        << result.errors.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("velloran-convert: ") + twelve_ + QStringLiteral(": 幻灯片 10/12 → ")
                               + out("three.pptx")))
        << result.errors.toStdString();
    EXPECT_EQ(test::slideCountOf(out("one.ppt")), 3);
    EXPECT_FALSE(QFileInfo::exists(out("two.ppt")));
    EXPECT_EQ(test::slideCountOf(out("three.pptx")), 10);
    EXPECT_FALSE(QFileInfo::exists(workFolder()));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("x"))));
}

// Started with an empty environment (env -i), as a service manager or a
// cron job may start it: no HOME, PATH or locale, and only the folders that
// keep the run from the user's own.
TEST_F(CliTest, ConvertsInAnEmptyEnvironment)
{
    const test::ProgramHome home;
    QProcess process;
    process.setProcessEnvironment(home.isolationOnly());
    process.start(kProgram, {QStringLiteral("--"), deck_, out("bare.ppt")});
    ASSERT_TRUE(process.waitForStarted());
    const CliRun result = finish(process);
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(test::slideCountOf(out("bare.ppt")), 3);
}

// The progress line is drawn only on a terminal: script gives the program one.
TEST_F(CliTest, OnATerminalTheProgressLineNamesTheDeck)
{
    const QString output = out("shown.ppt");
    QProcess process;
    process.setProcessEnvironment(environment_);
    process.start(QStringLiteral("script"),
                  {QStringLiteral("-qec"), QStringLiteral("'%1' -- '%2' '%3'").arg(kProgram, twelve_, output),
                   QStringLiteral("/dev/null")});
    ASSERT_TRUE(process.waitForStarted());
    const CliRun result = finish(process);
    EXPECT_EQ(result.status, 0) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("\rtwelve.ppt: 正在扫描 ["))) << result.output.toStdString();
    EXPECT_EQ(test::slideCountOf(output), 10);
}

TEST_F(CliTest, ExistingOutputIsReplacedOnlyWhenAsked)
{
    const QString output = out("existing.ppt");
    writeFile(output, "keep me");

    const CliRun refused = run({QStringLiteral("--"), deck_, output});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("--overwrite"))) << refused.errors.toStdString();
    EXPECT_EQ(contentsOf(output), QByteArray("keep me"));

    const CliRun replaced = run({QStringLiteral("--overwrite"), QStringLiteral("--"), deck_, output});
    EXPECT_EQ(replaced.status, 0) << replaced.errors.toStdString();
    EXPECT_EQ(test::slideCountOf(output), 3);
}

// Other conversions hold every work folder, and the output the job may
// replace exists already: whatever the job does, it must not cost that file
// before it has the work folder.
class HeldWorkFolderTest : public CliTest {
protected:
    void SetUp() override
    {
        output_ = out("existing.ppt");
        writeFile(output_, kKept);
        // Where the work folders lie in the cache folder (root's), the program
        // makes that folder when it first needs it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(workFolderLock()).path()));
        other_ = std::make_unique<FileLock>(workFolderLock());
        ASSERT_EQ(other_->tryLock(), FileLock::Attempt::Locked);
        // A run takes any work folder of the machine's that is free; one at
        // most per core.
        for (int number = 1; number < QThread::idealThreadCount(); ++number) {
            separate_.push_back(std::make_unique<FileLock>(workFolderLock(number)));
            ASSERT_EQ(separate_.back()->tryLock(), FileLock::Attempt::Locked);
        }
    }

    static inline const QByteArray kKept = "keep me";
    QString output_;
    std::unique_ptr<FileLock> other_;
    std::vector<std::unique_ptr<FileLock>> separate_;
};

TEST_F(HeldWorkFolderTest, NoWaitFailsAtOnceAndKeepsTheOutput)
{
    const CliRun result =
        run({QStringLiteral("--overwrite"), QStringLiteral("--no-wait"), QStringLiteral("--"), deck_, output_});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.errors.contains(kBusy)) << result.errors.toStdString();
    EXPECT_EQ(contentsOf(output_), kKept);
}

TEST_F(HeldWorkFolderTest, WaitsForTheWorkFolderSayingSoOnce)
{
    QProcess process;
    start(process, {QStringLiteral("--overwrite"), QStringLiteral("--"), deck_, output_});
    const QString waiting = errorsUntilWaiting(process);
    ASSERT_TRUE(waiting.contains(kBusy + workFolder() + QLatin1Char('/'))) << waiting.toStdString();
    EXPECT_EQ(contentsOf(output_), kKept);
    other_.reset();

    const CliRun result = finish(process, waiting);
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count(kWaiting), 1) << result.errors.toStdString();
    EXPECT_EQ(test::slideCountOf(output_), 3);
}

TEST_F(HeldWorkFolderTest, InterruptWhileWaitingStopsWithoutTouchingAnything)
{
    QProcess process;
    start(process, {QStringLiteral("--overwrite"), QStringLiteral("--"), deck_, output_, deck_, out("next.ppt")});
    const QString waiting = errorsUntilWaiting(process);
    ASSERT_TRUE(waiting.contains(kWaiting)) << waiting.toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);

    const CliRun result = finish(process, waiting);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.errors.endsWith(deck_ + QStringLiteral(": 已中止\nvelloran-convert: ") + deck_
                                       + QStringLiteral(": 未转换（已中止）\n")))
        << result.errors.toStdString();
    EXPECT_EQ(contentsOf(output_), kKept);
    EXPECT_FALSE(QFileInfo::exists(out("next.ppt")));
    EXPECT_FALSE(QFileInfo::exists(workFolder()));
}

// A PDF has no slide show to skip a hidden slide in, so it leaves hidden
// slides out: the line counts the pages it holds, and a deck whose converted
// slides are all hidden is refused rather than written as an empty PDF.
TEST_F(CliTest, PdfLineCountsThePagesWritten)
{
    struct Case {
        const char *label;
        std::vector<bool> hidden; // one flag a slide
        int taken;
        int pages; // none: refused
    };
    const Case cases[] = {
        {"one hidden", {false, false, true, false, false}, 5, 4},
        {"hidden past the tenth is not taken", {false, true, false, false, false, false, false, false, false, false, true, false}, 10, 9},
        {"all hidden", {true, true}, 2, 0},
    };
    const QTemporaryDir sources;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const int slides = static_cast<int>(c.hidden.size());
        const QString source = test::makeNumberedDeck(sources.path(), QStringLiteral("hidden%1.odp").arg(slides), slides,
                                                      test::kTextDeckPageWidth, test::kTextDeckPageHeight);
        test::hideSlides(source, c.hidden);
        const QString output = out("pages.pdf");

        const CliRun result = run({QStringLiteral("--"), source, output});
        const QString line = QStringLiteral("velloran-convert: ") + source + QStringLiteral(": ");
        if (c.pages == 0) {
            EXPECT_EQ(result.status, 1);
            EXPECT_TRUE(result.errors.contains(line + QStringLiteral("无法写出") + output
                                               + QStringLiteral("：要转换的幻灯片都是隐藏的，而 PDF 不含隐藏的幻灯片")))
                << result.errors.toStdString();
            EXPECT_TRUE(QDir(dir_.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
            continue;
        }
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        const QString counts = QStringLiteral("幻灯片 %1/%2，%3 页 → ").arg(c.taken).arg(slides).arg(c.pages);
        EXPECT_TRUE(result.errors.split(QLatin1Char('\n')).contains(line + counts + output)) << result.errors.toStdString();
        EXPECT_EQ(test::pdfInfoOf(output).pages, c.pages);
        QFile::remove(output);
    }
}

// A lock file that no live process holds and that is not one a holder
// wrote is taken over, once, with a note; what a link points to is never
// touched.
TEST_F(CliTest, LockFilesLeftByOthersAreTakenOver)
{
    const QString target = out("elsewhere");
    const struct {
        const char *label;
        std::function<void()> make;
    } cases[] = {
        {"garbage", [] { writeFile(workFolderLock(), QByteArray("\x01\xfe garbage", 10)); }},
        {"empty", [] { writeFile(workFolderLock(), {}); }},
        {"another format", [] { writeFile(workFolderLock(), "4242\nvelloran-convert\nsomehost\n"); }},
        {"link", [&] {
             writeFile(target, "keep me");
             QFile::link(target, workFolderLock());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        c.make();
        const CliRun result = run({QStringLiteral("--no-wait"), QStringLiteral("--overwrite"), QStringLiteral("--"), deck_, out("taken.ppt")});
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_EQ(result.errors.count(QStringLiteral("锁文件") + workFolderLock() + QStringLiteral("不是本程序留下的，已接管工作文件夹")), 1)
            << result.errors.toStdString();
        EXPECT_EQ(test::slideCountOf(out("taken.ppt")), 3);
        EXPECT_FALSE(QFileInfo::exists(workFolderLock()));
    }
    EXPECT_EQ(contentsOf(target), QByteArray("keep me"));

    // A lock its holder let go of says nothing to the next job.
    const CliRun next = run({QStringLiteral("--no-wait"), QStringLiteral("--overwrite"), QStringLiteral("--"), deck_, out("taken.ppt")});
    EXPECT_EQ(next.status, 0) << next.errors.toStdString();
    EXPECT_FALSE(next.errors.contains(QStringLiteral("已接管"))) << next.errors.toStdString();
}


// The office is held at its open of the second slide's picture, written
// while exporting or read back while building.
struct InterruptCase {
    const char *label;
    bool whileBuilding;
};

void PrintTo(const InterruptCase &interrupt, std::ostream *out)
{
    *out << interrupt.label;
}

class InterruptTest : public HeldInterruptTest, public ::testing::WithParamInterface<InterruptCase> {
protected:
    // Runs on the watching thread while the opener waits.
    void onOpen(qint64 opener, const QString &path, test::HeldOpens &watch)
    {
        if (opener == program_ || interrupted_)
            return;
        // The office opens the deck once the job has made its work folder.
        if (path == QFileInfo(twelve_).canonicalFilePath() && !watchingWorkFolder_) {
            watchingWorkFolder_ = watch.mark(workFolder());
            return;
        }
        // While building, the first picture has already gone into its slide.
        const bool building = !QFileInfo::exists(workFolder() + QStringLiteral("/幻灯片1.jpg"));
        if (path.endsWith(QStringLiteral("/幻灯片2.jpg")) && building == GetParam().whileBuilding)
            interrupt();
    }

    std::atomic_bool watchingWorkFolder_{false};
};

TEST_P(InterruptTest, StopsAsThePhaseAsks)
{
    const QString output = out("stopped.ppt");
    test::HeldOpens watch([this](qint64 opener, const QString &path, test::HeldOpens &self) { onOpen(opener, path, self); });
    ASSERT_TRUE(watch.mark(QFileInfo(twelve_).absolutePath())) << std::strerror(errno);
    const CliRun run = runInterrupted({QStringLiteral("--"), twelve_, output});
    if (GetParam().whileBuilding) {
        // The stop came while slide 2 was being built; the job sees it at
        // the step that follows: slides 1 and 2 are saved.
        EXPECT_TRUE(run.errors.contains(QStringLiteral("已中止；已做好的 2 张幻灯片已保存到 ") + output)) << run.errors.toStdString();
        EXPECT_EQ(test::slideCountOf(output), 2);
    } else {
        EXPECT_TRUE(run.errors.contains(QStringLiteral("已中止"))) << run.errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, InterruptTest,
    ::testing::Values(InterruptCase{"WhileExporting", false}, InterruptCase{"WhileBuilding", true}),
    [](const ::testing::TestParamInfo<InterruptCase> &info) { return std::string(info.param.label); });

// Ctrl-C while the first of two decks, converted one after the other, is
// saved: the office is held at its open of the staging folder beside the
// output, about to write the deck there. The save goes on to its end, and the
// batch stops after it.
TEST_F(HeldInterruptTest, WhileSavingStopsTheBatchAfterTheDeckAndNamesThePairsNotDone)
{
    const QString first = out("first.ppt");
    const QString second = out("second.ppt");
    test::HeldOpens watch([this](qint64 opener, const QString &path, test::HeldOpens &) {
        if (opener != program_ && !interrupted_ && QFileInfo(path).fileName().startsWith(kStagingPrefix))
            interrupt();
    });
    ASSERT_TRUE(watch.mark(dir_.path())) << std::strerror(errno);
    const CliRun run = runInterrupted({QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("--"), deck_, first, deck_, second});

    const QStringList lines = run.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.errors.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("velloran-convert: ") + deck_ + QStringLiteral(": 幻灯片 3/3 → ") + first
                            + QStringLiteral("，已完整写出；之后已中止"));
    EXPECT_EQ(lines[1], QStringLiteral("velloran-convert: ") + deck_ + QStringLiteral(": 未转换（已中止）"));
    EXPECT_EQ(test::slideCountOf(first), 3);
    EXPECT_FALSE(QFileInfo::exists(second));
}

} // namespace

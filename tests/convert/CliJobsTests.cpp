// velloran-convert converting several pairs at once, and runs started at
// once: each job on an office and in a work folder of its own.

#include "tests/convert/CliTestSupport.h"

#include <QDir>
#include <QSize>
#include <QStringList>

#include <set>
#include <vector>

using namespace velloran;
using namespace velloran::test::cli;

namespace {

const QString kStoppedLine = QStringLiteral(": 已中止");
const QString kNotConvertedLine = QStringLiteral(": 未转换（已中止）");
const QString kOfficeWordsLine = QStringLiteral("velloran-convert: 办公套件原文：");
// A whole conversion of a small deck on a busy machine, an office's first
// start on a new profile included.
constexpr std::chrono::minutes kRunBound{2};

// Each deck has a shape of its own, so that its pictures have a size of
// their own: a picture of one deck in another's output would show.
struct ShapedDeck {
    const char *name;
    int slides;
    int pageWidth;
    int pageHeight;
    QSize picture;
};

const ShapedDeck kShapedDecks[] = {
    {"four-three.ppt", 3, 28000, 21000, {800, 600}},
    {"wide.pptx", 4, 33867, 19050, {800, 450}},
    {"sixteen-ten.odp", 2, 25400, 15875, {800, 500}},
    {"five-four.ppt", 5, 25000, 20000, {800, 640}},
};

// The error lines of a run, without the office's own words of a failure.
QStringList pairLines(const CliRun &run)
{
    QStringList lines = run.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &line) { return line.startsWith(kOfficeWordsLine); });
    return lines;
}

QString lineOf(const QString &source, const QString &text)
{
    return QStringLiteral("velloran-convert: ") + source + text;
}

class CliJobsTest : public CliTest {
protected:
    // Nothing of a run is left once it has ended: no office on any of the
    // suite's profiles, no work folder.
    static void expectNothingLeft()
    {
        EXPECT_TRUE(test::processesMentioning(home_->folder("cache")).empty());
        EXPECT_FALSE(QFileInfo::exists(workFolder()));
        EXPECT_FALSE(QFileInfo::exists(separateWorkFolder(1)));
    }
};

TEST_F(CliJobsTest, TwoJobsWriteWhatOneWritesAndAFailingPairFailsAlone)
{
    QStringList sources;
    for (const ShapedDeck &deck : kShapedDecks)
        sources << test::makeNumberedDeck(decks_->path(), QString::fromUtf8(deck.name), deck.slides, deck.pageWidth, deck.pageHeight);
    const QString broken = dir_.filePath(QStringLiteral("broken.ppt"));
    writeFile(broken, "not a deck");

    // The broken deck second, so that it fails while the first job still runs.
    const QStringList order{sources[0], broken, sources[1], sources[2], sources[3]};
    std::vector<QStringList> outputs;
    for (const char *jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const QString folder = dir_.filePath(QString::fromLatin1(jobs));
        ASSERT_TRUE(QDir().mkpath(folder));
        QStringList arguments{QStringLiteral("--jobs"), QString::fromLatin1(jobs), QStringLiteral("--")};
        QStringList written;
        for (const QString &source : order) {
            written << QDir(folder).filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".ppt"));
            arguments << source << written.back();
        }
        const CliRun result = run(arguments);
        EXPECT_EQ(result.status, 1);
        const QStringList lines = pairLines(result);
        EXPECT_EQ(lines.size(), order.size()) << result.errors.toStdString();
        EXPECT_EQ(lines.filter(lineOf(broken, QStringLiteral(": "))).size(), 1) << result.errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(written[1]));
        for (std::size_t i = 0; i < std::size(kShapedDecks); ++i) {
            const ShapedDeck &deck = kShapedDecks[i];
            const int pair = i == 0 ? 0 : static_cast<int>(i) + 1;
            const QString slides = QString::number(deck.slides);
            EXPECT_TRUE(lines.contains(lineOf(order[pair], QStringLiteral(": 幻灯片 %1/%1 → ").arg(slides) + written[pair])))
                << result.errors.toStdString();
        }
        outputs.push_back(written);
        expectNothingLeft();
    }

    for (std::size_t i = 0; i < std::size(kShapedDecks); ++i) {
        const int pair = i == 0 ? 0 : static_cast<int>(i) + 1;
        SCOPED_TRACE(kShapedDecks[i].name);
        const std::vector<QImage> alone = test::backgroundPicturesOf(outputs[0][pair]);
        const std::vector<QImage> beside = test::backgroundPicturesOf(outputs[1][pair]);
        ASSERT_EQ(alone.size(), static_cast<std::size_t>(kShapedDecks[i].slides));
        ASSERT_EQ(beside.size(), alone.size());
        for (std::size_t slide = 0; slide < alone.size(); ++slide) {
            EXPECT_EQ(beside[slide].size(), kShapedDecks[i].picture) << "slide " << slide + 1;
            EXPECT_TRUE(beside[slide] == alone[slide]) << "slide " << slide + 1;
        }
    }
}

// Ctrl-C while both jobs export their second slide: the office of the job
// that gets there first is stopped until the other arrives, so that the
// signal finds both in the middle of their export.
class CliJobsInterruptTest : public HeldInterruptTest {
protected:
    // Runs on the watching thread while the opener waits.
    void onOpen(qint64 opener, const QString &path, test::HeldOpens &watch)
    {
        if (opener == program_ || interrupted_)
            return;
        // A job opens its deck once it has made its work folder.
        if (QFileInfo(path).absolutePath() == QFileInfo(twelve_).absolutePath()) {
            for (const QString &folder : {workFolder(), separateWorkFolder(1)}) {
                if (QFileInfo::exists(folder) && marked_.insert(folder).second)
                    watch.mark(folder);
            }
            return;
        }
        if (!path.endsWith(QStringLiteral("/幻灯片2.jpg")))
            return;
        exporting_.insert(QFileInfo(path).absolutePath());
        if (exporting_.size() == 1) {
            firstOffice_ = opener;
            ::kill(static_cast<pid_t>(opener), SIGSTOP);
            return;
        }
        interrupt();
        ::kill(static_cast<pid_t>(firstOffice_), SIGCONT);
    }

    std::set<QString> marked_;
    std::set<QString> exporting_;
    qint64 firstOffice_ = 0;
};

TEST_F(CliJobsInterruptTest, CtrlCStopsEveryJobAndStartsNoOther)
{
    QStringList sources;
    QStringList outputs;
    QStringList arguments{QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("--")};
    for (int pair = 1; pair <= 4; ++pair) {
        sources << QFileInfo(twelve_).absolutePath() + QStringLiteral("/copy-%1.ppt").arg(pair);
        QFile::remove(sources.back());
        ASSERT_TRUE(QFile::copy(twelve_, sources.back()));
        outputs << dir_.filePath(QStringLiteral("stopped-%1.ppt").arg(pair));
        arguments << sources.back() << outputs.back();
    }
    test::HeldOpens watch([this](qint64 opener, const QString &path, test::HeldOpens &self) { onOpen(opener, path, self); });
    ASSERT_TRUE(watch.mark(QFileInfo(twelve_).absolutePath())) << std::strerror(errno);
    const CliRun run = runInterrupted(arguments);

    EXPECT_EQ(exporting_.size(), 2U);
    const QStringList lines = pairLines(run);
    ASSERT_EQ(lines.size(), 4) << run.errors.toStdString();
    // The two jobs stop in their export, in either order; the pairs after
    // them are never started.
    EXPECT_EQ(QStringList(lines.mid(0, 2)).filter(kStoppedLine).size(), 2) << run.errors.toStdString();
    EXPECT_TRUE(lines.contains(lineOf(sources[0], kStoppedLine))) << run.errors.toStdString();
    EXPECT_TRUE(lines.contains(lineOf(sources[1], kStoppedLine))) << run.errors.toStdString();
    EXPECT_EQ(lines[2], lineOf(sources[2], kNotConvertedLine)) << run.errors.toStdString();
    EXPECT_EQ(lines[3], lineOf(sources[3], kNotConvertedLine)) << run.errors.toStdString();
    for (const QString &output : outputs)
        EXPECT_FALSE(QFileInfo::exists(output)) << output.toStdString();
    EXPECT_TRUE(test::processesMentioning(home_->folder("cache")).empty());
    EXPECT_FALSE(QFileInfo::exists(separateWorkFolder(1)));
}

// Two runs started at once, as from xargs -P: the second finds the first's
// work folder held and converts beside it, on an office of its own. The
// first run's office is held at its open of the deck until the second run
// has ended, which it could not if it waited for the first.
class ConcurrentRunsTest : public HeldInterruptTest {};

TEST_F(ConcurrentRunsTest, RunsStartedAtOnceDoNotWaitForEachOther)
{
    const QString held = out("held.ppt");
    const QString beside = out("beside.ppt");
    QTemporaryDir besideDecks;
    const QString besideDeck = besideDecks.filePath(QStringLiteral("beside.ppt"));
    ASSERT_TRUE(QFile::copy(deck_, besideDeck));

    std::atomic_bool besideStarted{false};
    std::atomic_bool besideEnded{false};
    CliRun besideRun;
    test::HeldOpens watch([&](qint64 opener, const QString &path, test::HeldOpens &) {
        if (opener == program_ || besideStarted || path != QFileInfo(twelve_).canonicalFilePath())
            return;
        besideStarted = true;
        QProcess process;
        start(process, {QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("--"), besideDeck, beside});
        const bool ended = process.waitForFinished(static_cast<int>(std::chrono::milliseconds(kRunBound).count()));
        if (!ended)
            process.kill();
        besideRun = {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                     QString::fromUtf8(process.readAllStandardError())};
        besideEnded = ended;
    });
    ASSERT_TRUE(watch.mark(QFileInfo(twelve_).absolutePath())) << std::strerror(errno);

    QProcess first;
    start(first, {QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("--"), twelve_, held});
    program_ = first.processId();
    const CliRun firstRun = finish(first);

    ASSERT_TRUE(besideEnded) << besideRun.errors.toStdString();
    EXPECT_EQ(besideRun.status, 0) << besideRun.errors.toStdString();
    EXPECT_FALSE(besideRun.errors.contains(kWaiting)) << besideRun.errors.toStdString();
    EXPECT_EQ(test::slideCountOf(beside), 3);
    EXPECT_EQ(firstRun.status, 0) << firstRun.errors.toStdString();
    EXPECT_EQ(test::slideCountOf(held), 10);
    EXPECT_TRUE(test::processesMentioning(home_->folder("cache")).empty());
}

} // namespace

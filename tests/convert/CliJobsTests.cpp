// velloran-convert converting several pairs at once, and runs started at
// once: each job on an office and in a work folder of its own.

#include "tests/convert/CliTestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QSize>
#include <QStringList>

#include <optional>
#include <set>
#include <vector>

using namespace velloran;
using namespace velloran::test::cli;

namespace {

const QString kStoppedLine = QStringLiteral(": 已中止");
const QString kNotConvertedLine = QStringLiteral(": 未转换（已中止）");
// A stop while building keeps the slides made, and says how many.
const QRegularExpression kKeptSlides(QStringLiteral("已做好的 (\\d+) 张幻灯片已保存到"));
const QString kOfficeWordsLine = QStringLiteral("velloran-convert: 办公套件原文：");
const QString kConvertingAgain = QStringLiteral("；在新的办公套件上重新转换");
// How a failure names an office that was killed (by the test, here).
const QString kOfficeKilled = QStringLiteral("办公套件被信号 SIGKILL 结束");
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

// An office that dies while it opens a job's deck: the job starts over on a
// new office, once, and says so; a second death ends the pair with the
// office's message.
struct OfficeDeathCase {
    const char *label;
    int deaths;
    bool converts;
};

const OfficeDeathCase kOfficeDeathCases[] = {
    {"OnceConvertsOnANewOffice", 1, true},
    {"TwiceFailsAfterOneNewOffice", 2, false},
};

class OfficeDiesUnderAJobTest : public HeldInterruptTest, public ::testing::WithParamInterface<OfficeDeathCase> {
protected:
    // Runs on the watching thread while the opener waits: each office, at
    // its first open of the deck, until the deaths are done.
    void onOpen(qint64 opener, const QString &path)
    {
        if (opener == program_ || path != deck_ || !offices_.insert(opener).second)
            return;
        if (static_cast<int>(offices_.size()) <= GetParam().deaths)
            ::kill(static_cast<pid_t>(opener), SIGKILL);
    }

    std::set<qint64> offices_;
};

TEST_P(OfficeDiesUnderAJobTest, JobStartsOverOnceOnANewOffice)
{
    test::HeldOpens watch([this](qint64 opener, const QString &path, test::HeldOpens &) { onOpen(opener, path); });
    ASSERT_TRUE(watch.mark(QFileInfo(deck_).absolutePath())) << std::strerror(errno);
    const QString output = out("again.ppt");
    QProcess process;
    start(process, {QStringLiteral("--"), deck_, output});
    program_ = process.processId();
    const CliRun result = finish(process);

    const QStringList lines = pairLines(result);
    EXPECT_EQ(lines.filter(kConvertingAgain).size(), 1) << result.errors.toStdString();
    EXPECT_EQ(offices_.size(), 2U);
    if (GetParam().converts) {
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_TRUE(lines.contains(lineOf(deck_, QStringLiteral(": 幻灯片 3/3 → ") + output))) << result.errors.toStdString();
        EXPECT_EQ(test::slideCountOf(output), 3);
    } else {
        EXPECT_EQ(result.status, 1);
        const QStringList failures = lines.filter(lineOf(deck_, QStringLiteral(": "))).filter(kOfficeKilled);
        EXPECT_EQ(failures.size() - lines.filter(kConvertingAgain).size(), 1) << result.errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output));
    }
    EXPECT_FALSE(QFileInfo::exists(workFolder()));
    EXPECT_TRUE(test::processesMentioning(home_->folder("cache")).empty());
}

INSTANTIATE_TEST_SUITE_P(Deaths, OfficeDiesUnderAJobTest, ::testing::ValuesIn(kOfficeDeathCases),
    [](const ::testing::TestParamInfo<OfficeDeathCase> &info) { return std::string(info.param.label); });

// The batch at its widest: four jobs over eight decks, half of them in
// families no machine has, so that every job checks fonts while the others
// do, round after round. Each output holds its own deck's pictures, exactly
// as a batch of one job makes them.
class BatchStressTest : public HeldInterruptTest {
protected:
    static constexpr int kRounds = 4;
    static constexpr int kMissingFontDecks = 4;
    static constexpr int kBoxPoints = 40;

    void SetUp() override
    {
        HeldInterruptTest::SetUp();
        for (const ShapedDeck &deck : kShapedDecks) {
            sources_ << test::makeNumberedDeck(decks_->path(), QStringLiteral("stress-") + QString::fromUtf8(deck.name),
                                               deck.slides, deck.pageWidth, deck.pageHeight);
            slides_.push_back(deck.slides);
        }
        // Deck n has n slides, each naming its deck and slide in a family
        // of its own that nobody has.
        for (int n = 1; n <= kMissingFontDecks; ++n) {
            std::vector<test::TextBox> boxes;
            for (int slide = 1; slide <= n; ++slide)
                boxes.push_back({missingFamily(n), QStringLiteral("deck %1 · slide %2 · 第%2页").arg(n).arg(slide), kBoxPoints,
                                 1000, 1000, 26000, 4000});
            sources_ << test::makeTextDeck(decks_->path(), QStringLiteral("stress-missing-%1.ppt").arg(n), boxes);
            slides_.push_back(n);
        }
    }

    static QString missingFamily(int deck) { return kMissingFamilyStem + QString::number(deck); }
    // The missing family of the pair's deck; none for the shaped decks.
    static std::optional<QString> missingFamilyOf(int pair)
    {
        const int deck = pair - static_cast<int>(std::size(kShapedDecks)) + 1;
        return deck > 0 ? std::optional(missingFamily(deck)) : std::nullopt;
    }
    // The lines about the pairs' ends, without the notes on their fonts.
    static QStringList endLines(const CliRun &run)
    {
        QStringList lines = pairLines(run);
        lines.removeIf([](const QString &line) { return line.contains(kMissingFamilyStem); });
        return lines;
    }

    static inline const QString kMissingFamilyStem = QStringLiteral("Velloran Nowhere ");

    // The arguments for every deck into folder, and the outputs they name.
    QStringList argumentsInto(const QString &folder, const char *jobs, QStringList &outputs) const
    {
        QStringList arguments{QStringLiteral("--jobs"), QString::fromLatin1(jobs), QStringLiteral("--")};
        for (const QString &source : sources_) {
            outputs << QDir(folder).filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".ppt"));
            arguments << source << outputs.back();
        }
        return arguments;
    }

    QString folderFor(const QString &name) const
    {
        const QString folder = dir_.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder;
    }

    static void expectNothingLeft()
    {
        EXPECT_TRUE(test::processesMentioning(home_->folder("cache")).empty());
        EXPECT_FALSE(QFileInfo::exists(workFolder()));
        for (int number = 1; number < 4; ++number)
            EXPECT_FALSE(QFileInfo::exists(separateWorkFolder(number))) << number;
    }

    QStringList sources_;
    std::vector<int> slides_;
};

TEST_F(BatchStressTest, FourJobsOverEightDecksRoundAfterRound)
{
    QStringList reference;
    const CliRun alone = run(argumentsInto(folderFor(QStringLiteral("alone")), "1", reference));
    ASSERT_EQ(alone.status, 0) << alone.errors.toStdString();
    std::vector<std::vector<QImage>> expected;
    for (const QString &output : reference)
        expected.push_back(test::backgroundPicturesOf(output));

    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        QStringList outputs;
        const CliRun result = run(argumentsInto(folderFor(QStringLiteral("round-%1").arg(round)), "4", outputs));
        ASSERT_EQ(result.status, 0) << result.errors.toStdString();
        const QStringList lines = pairLines(result);
        // A job that had to start over lost its office under it.
        EXPECT_TRUE(lines.filter(kConvertingAgain).isEmpty()) << result.errors.toStdString();
        for (int pair = 0; pair < sources_.size(); ++pair) {
            SCOPED_TRACE(sources_[pair].toStdString());
            const QString slides = QString::number(slides_[pair]);
            EXPECT_TRUE(lines.contains(lineOf(sources_[pair], QStringLiteral(": 幻灯片 %1/%1 → ").arg(slides) + outputs[pair])))
                << result.errors.toStdString();
            const QStringList fontNotes = lines.filter(lineOf(sources_[pair], QStringLiteral(": "))).filter(kMissingFamilyStem);
            if (const std::optional<QString> family = missingFamilyOf(pair)) {
                ASSERT_EQ(fontNotes.size(), 1) << result.errors.toStdString();
                EXPECT_TRUE(fontNotes.front().contains(*family)) << fontNotes.front().toStdString();
            } else {
                EXPECT_TRUE(fontNotes.isEmpty()) << result.errors.toStdString();
            }
            const std::vector<QImage> pictures = test::backgroundPicturesOf(outputs[pair]);
            ASSERT_EQ(pictures.size(), expected[pair].size());
            for (std::size_t slide = 0; slide < pictures.size(); ++slide)
                EXPECT_TRUE(pictures[slide] == expected[pair][slide]) << "slide " << slide + 1;
        }
        expectNothingLeft();
    }
}

// Ctrl-C once a second job exports: every job stops or ends whole, no pair
// starts after it, and what was written is whole.
TEST_F(BatchStressTest, CtrlCIntoFourJobsLeavesOnlyWholeDecks)
{
    std::set<QString> exporting;
    test::HeldOpens watch([&](qint64 opener, const QString &path, test::HeldOpens &self) {
        if (opener == program_ || interrupted_)
            return;
        if (QFileInfo(path).absolutePath() == decks_->path()) {
            for (int number = 0; number < 4; ++number) {
                const QString folder = number == 0 ? workFolder() : separateWorkFolder(number);
                if (QFileInfo::exists(folder))
                    self.mark(folder);
            }
            return;
        }
        if (path.endsWith(QStringLiteral(".jpg")) && exporting.insert(QFileInfo(path).absolutePath()).second && exporting.size() == 2)
            interrupt();
    });
    ASSERT_TRUE(watch.mark(decks_->path())) << std::strerror(errno);
    QStringList outputs;
    const CliRun result = runInterrupted(argumentsInto(folderFor(QStringLiteral("stopped")), "4", outputs));

    const QStringList lines = endLines(result);
    EXPECT_EQ(lines.size(), sources_.size()) << result.errors.toStdString();
    EXPECT_FALSE(lines.filter(kNotConvertedLine).isEmpty()) << result.errors.toStdString();
    // An output holds what its line says: every slide, the slides a stop
    // while building kept, or nothing at all.
    for (int pair = 0; pair < sources_.size(); ++pair) {
        SCOPED_TRACE(sources_[pair].toStdString());
        const QStringList line = lines.filter(lineOf(sources_[pair], QStringLiteral(": ")));
        ASSERT_EQ(line.size(), 1) << result.errors.toStdString();
        const QRegularExpressionMatch kept = kKeptSlides.match(line.front());
        if (kept.hasMatch())
            EXPECT_EQ(test::slideCountOf(outputs[pair]), kept.captured(1).toInt());
        else if (line.front().contains(outputs[pair]))
            EXPECT_EQ(test::slideCountOf(outputs[pair]), slides_[pair]);
        else
            EXPECT_FALSE(QFileInfo::exists(outputs[pair]));
    }
    expectNothingLeft();
}

} // namespace

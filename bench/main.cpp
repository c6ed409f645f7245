// velloran-bench: times whole conversions through the same code as the window
// and the command line, beside the floor of the same work done directly in
// the office, and prints one table.

#include "bench/BenchDecks.h"
#include "bench/ColdCommands.h"
#include "bench/FloorConversion.h"
#include "bench/Memory.h"
#include "bench/OfficeStartup.h"
#include "bench/Report.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "cli/JobCount.h"
#include "convert/ConversionJob.h"
#include "convert/PowerPointDriver.h"
#include "convert/Progress.h"
#include "convert/SlideImage.h"
#include "platform/core/AppError.h"
#include "platform/office/OfficeConnection.h"
#include "platform/office/OfficeThread.h"
#include "util/FileLocations.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <array>
#include <optional>

using namespace velloran;
using namespace velloran::bench;

namespace {

constexpr int kDefaultRuns = 7;
constexpr int kDefaultColdRuns = 5;
// Stamps of the sample slide picture per warm run asked for.
constexpr int kStampsPerRun = 10;
const QString kDefaultSlideCounts = QStringLiteral("1,5,10,20");
const QString kPipePattern = QStringLiteral("velloran-bench-%1");
// The bench's own office also makes the decks: a heavy deck read from its
// flat XML took it to some 950 MiB of data, beside the bound a converting
// office has, and a batch's eighth deck sometimes failed. A bound changes no
// time or peak the bench reports.
constexpr std::int64_t kDeckMakerDataLimit = 4 * office::kOfficeDataLimit;
const QString kOutputName = QStringLiteral("pictures.ppt");
const QString kFloorOutputName = QStringLiteral("floor.ppt");
const QString kStampSampleName = QStringLiteral("stamp-sample.jpg");
const QString kStampedName = QStringLiteral("stamped.jpg");
const QString kFirstFloorImage = QStringLiteral("slide1.jpg");
const QString kNoTempDir = QStringLiteral("无法创建临时文件夹");
const QString kNoDeckFolder = QStringLiteral("无法创建文件夹%s");
const QString kNoStampSample = QStringLiteral("没有可供计时盖章的幻灯片图片 %s");
constexpr int kBatchDecks = 8;
// The ordinary decks' batch is set against this many jobs side by side: the
// two cores the targets speak of.
constexpr int kOrdinaryBatchJobs = 2;

struct Options {
    int runs = kDefaultRuns;
    int coldRuns = kDefaultColdRuns;
    std::vector<int> slideCounts;
    bool ordinaryOnly = false;
    // Where to write the stress run's decks instead of timing anything.
    QString deckFolder;
};

std::optional<Options> parseOptions(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times Velloran's conversion against the office's own work."));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Warm and floor runs per deck."),
                                  QStringLiteral("n"), QString::number(kDefaultRuns));
    const QCommandLineOption coldRuns(QStringLiteral("cold-runs"),
                                      QStringLiteral("Cold runs and office start-ups per deck."), QStringLiteral("n"),
                                      QString::number(kDefaultColdRuns));
    const QCommandLineOption slides(QStringLiteral("slides"), QStringLiteral("Slide counts of the decks."),
                                    QStringLiteral("list"), kDefaultSlideCounts);
    const QCommandLineOption ordinaryOnly(QStringLiteral("ordinary-only"),
                                          QStringLiteral("Only the ordinary deck: its phases, from cold, and its batch."));
    const QCommandLineOption writeDecks(QStringLiteral("write-decks"),
                                        QStringLiteral("Only write the decks of bench/stress into the folder."),
                                        QStringLiteral("folder"));
    parser.addOptions({runs, coldRuns, slides, ordinaryOnly, writeDecks});
    parser.process(app);

    Options options;
    options.ordinaryOnly = parser.isSet(ordinaryOnly);
    options.deckFolder = parser.value(writeDecks);
    bool runsOk = false;
    bool coldOk = false;
    options.runs = parser.value(runs).toInt(&runsOk);
    options.coldRuns = parser.value(coldRuns).toInt(&coldOk);
    if (!runsOk || !coldOk || options.runs < 1 || options.coldRuns < 1)
        return std::nullopt;
    for (const QString &count : parser.value(slides).split(QLatin1Char(','))) {
        bool ok = false;
        options.slideCounts.push_back(count.toInt(&ok));
        if (!ok || options.slideCounts.back() < 1)
            return std::nullopt;
    }
    return options;
}

double officePeakMiB(std::optional<qint64> office)
{
    return office ? peakResidentMiB(*office) : 0;
}

void resetPeaks(std::optional<qint64> office)
{
    resetOwnPeakResident();
    if (office)
        resetPeakResident(*office);
}

std::unique_ptr<ProgressDisplay> silentDisplay(bool)
{
    return std::make_unique<SilentProgressDisplay>();
}

// The program's main window on screen: each conversion starts from its
// convert button and runs on the window's office thread with the progress
// window open, as when the user presses the button.
// A window on the bench's office settings: it takes the bench's office when
// that runs, and starts one of its own when none does.
class WindowSession {
public:
    WindowSession(const office::OfficeSession &bench) : bench_(bench), window_(nullptr, bench.settings()) { window_.show(); }

    // The office the window converts on.
    std::optional<qint64> office() const
    {
        const std::optional<qint64> own = window_.officeThread().status().startedProcessId();
        return own ? own : bench_.status().startedProcessId();
    }

    void connectOfficeEarly() { window_.connectOfficeEarly(); }

    PhaseTimes convert(const QString &deck, const QString &output)
    {
        window_.findChild<QLineEdit *>(QStringLiteral("edtdocFilename"))->setText(deck);
        window_.findChild<QLineEdit *>(QStringLiteral("edtpdffileName"))->setText(output);
        QFile::remove(output);
        resetPeaks(office());
        ConversionClock clock(window_.progress());
        QEventLoop ended;
        QObject::connect(&window_, &TFrmwordtopdf::conversionEnded, &ended, &QEventLoop::quit);
        window_.findChild<QPushButton *>(QStringLiteral("btnexp"))->click();
        ended.exec();
        return clock.finish();
    }

private:
    const office::OfficeSession &bench_;
    TFrmwordtopdf window_;
};

class Bench {
public:
    Bench(const Options &options, const QString &folder, office::OfficeSession &session)
        : options_(options), folder_(folder), session_(session)
    {
    }

    BenchResults run()
    {
        BenchResults results;
        results.runs = options_.runs;
        results.coldRuns = options_.coldRuns;
        results.cores = QThread::idealThreadCount();
        std::fprintf(stderr, "ordinary deck, %d slides...\n", kOrdinaryDeckSlides);
        const QString ordinaryDeck = makeOrdinaryBenchDeck(session_, folder_);
        DeckResults ordinary = runDeck(ordinaryDeck, kOrdinaryDeckSlides, results.officeStartupMs);
        ordinary.kind = DeckResults::Kind::Ordinary;
        results.decks.push_back(std::move(ordinary));
        results.ordinaryCold = runOrdinaryCold(ordinaryDeck);
        results.ordinaryBatch = runOrdinaryBatch(ordinaryDeck);
        if (options_.ordinaryOnly)
            return results;
        for (const int slides : options_.slideCounts) {
            std::fprintf(stderr, "%d slides...\n", slides);
            const QString deck = makeBenchDeck(session_, folder_, slides);
            if (slides == kTargetDeckSlides)
                targetDeck_ = deck;
            results.decks.push_back(runDeck(deck, slides, results.officeStartupMs));
        }
        std::fprintf(stderr, "heavy deck, %d slides...\n", kHeavyDeckSlides);
        const QString heavyDeck = makeHeavyBenchDeck(session_, folder_);
        DeckResults heavy = runDeck(heavyDeck, kHeavyDeckSlides, results.officeStartupMs);
        heavy.kind = DeckResults::Kind::Heavy;
        results.decks.push_back(std::move(heavy));
        results.stampMs = timeStamps();
        if (targetDeck_)
            results.coldStart = runColdStart(*targetDeck_, heavyDeck);
        results.batch = runHeavyBatch(heavyDeck);
        return results;
    }

private:
    DeckResults runDeck(const QString &deck, int slides, std::vector<double> &startups)
    {
        DeckResults results;
        results.slides = slides;
        // The first of each kind loads what the office loads only once.
        convert(deck);
        floor(deck);
        for (int i = 0; i < options_.runs; ++i) {
            // Each pair in turn order, so that neither kind always comes second.
            if (i % 2 == 0) {
                addRun(results.warm, convert(deck));
                addRun(results.floor, floor(deck));
            } else {
                addRun(results.floor, floor(deck));
                addRun(results.warm, convert(deck));
            }
        }
        {
            WindowSession window(session_);
            for (int i = 0; i < options_.runs; ++i)
                addRun(results.window, window.convert(deck, outputName()), window.office());
        }
        for (int i = 0; i < options_.coldRuns; ++i) {
            session_.shutdown();
            const PhaseTimes floorTimes = coldFloor(deck, startups);
            results.coldFloor.add(floorTimes, ownPeakResidentMiB(), lastDirectOfficePeakMiB_);
            addRun(results.cold, convert(deck));
        }
        return results;
    }

    // Each command from cold, in turns, so that the machine's load falls on
    // all of them alike.
    ColdStartResults runColdStart(const QString &deck, const QString &heavyDeck)
    {
        std::fprintf(stderr, "%d slides and the heavy deck from cold...\n", kTargetDeckSlides);
        const QString ownProfile = QDir(folder_).filePath(QStringLiteral("office-own-profile"));
        const QString seen = seenProfile();
        // A user's first run of each set up its profile once.
        timeOfficeConvertToPdf(deck, ownProfile, folder_);
        timeCommandLineConversion(deck, folder_);
        ColdStartResults results;
        for (int i = 0; i < options_.coldRuns; ++i) {
            results.officeConvertToPdfMs.push_back(timeOfficeConvertToPdf(deck, ownProfile, folder_));
            results.officeConvertToPdfSeenMs.push_back(timeOfficeConvertToPdf(deck, seen, folder_));
            results.commandLineMs.push_back(timeCommandLineConversion(deck, folder_));
            results.heavyOfficeConvertToPdfSeenMs.push_back(timeOfficeConvertToPdf(heavyDeck, seen, folder_));
            results.heavyCommandLineMs.push_back(timeCommandLineConversion(heavyDeck, folder_));
            windowFirstConversion(deck, results);
        }
        return results;
    }

    // The ordinary deck from cold: the office's own conversion on a profile
    // that has its version seen, and the command line, in turns, each coming
    // first every other time.
    OrdinaryColdResults runOrdinaryCold(const QString &deck)
    {
        std::fprintf(stderr, "the ordinary deck from cold...\n");
        const QString seen = seenProfile();
        // A user's first run of each set up its profile once.
        timeOfficeConvertToPdf(deck, seen, folder_);
        timeCommandLineConversion(deck, folder_);
        OrdinaryColdResults results;
        const auto office = [&] { results.officeConvertToPdfSeenMs.push_back(timeOfficeConvertToPdf(deck, seen, folder_)); };
        const auto ours = [&] { results.commandLineMs.push_back(timeCommandLineConversion(deck, folder_)); };
        for (int i = 0; i < options_.coldRuns; ++i) {
            if (i % 2 == 0) {
                office();
                ours();
            } else {
                ours();
                office();
            }
        }
        return results;
    }

    // Ordinary decks, each with texts and pictures of its own, one pair at a
    // time and two at once, in turns.
    BatchResults runOrdinaryBatch(const QString &ordinary)
    {
        std::fprintf(stderr, "a batch of %d ordinary decks...\n", kBatchDecks);
        return runBatch(batchDecks(ordinary, makeOrdinaryBenchDeck), kOrdinaryBatchJobs);
    }

    // Heavy decks, each with photographs of its own, one pair at a time and
    // as many at once as the command line chooses, in turns.
    BatchResults runHeavyBatch(const QString &heavy)
    {
        std::fprintf(stderr, "a batch of %d heavy decks...\n", kBatchDecks);
        return runBatch(batchDecks(heavy, makeHeavyBenchDeck), cli::DefaultJobs());
    }

    // The deck given and the variants that make up a batch with it.
    QStringList batchDecks(const QString &first,
                           QString (*makeVariant)(office::OfficeSession &session, const QString &folder, int variant))
    {
        QStringList decks{first};
        for (int variant = 1; variant < kBatchDecks; ++variant)
            decks << makeVariant(session_, folder_, variant);
        return decks;
    }

    BatchResults runBatch(const QStringList &decks, int jobs)
    {
        BatchResults results;
        results.decks = static_cast<int>(decks.size());
        results.jobs = jobs;
        // Sets up every office's profile, as a user's first batch does.
        timeCommandLineBatch(decks, results.jobs, folder_);
        for (int i = 0; i < options_.coldRuns; ++i) {
            const BatchRun one = timeCommandLineBatch(decks, 1, folder_);
            const BatchRun many = timeCommandLineBatch(decks, results.jobs, folder_);
            results.oneJobMs.push_back(one.ms);
            results.manyJobsMs.push_back(many.ms);
            results.oneJobProcessorMs.push_back(one.processorMs);
            results.manyJobsProcessorMs.push_back(many.processorMs);
            results.oneJobOfficesPeakMiB = std::max(results.oneJobOfficesPeakMiB, one.officesPeakMiB);
            results.manyJobsOfficesPeakMiB = std::max(results.manyJobsOfficesPeakMiB, many.officesPeakMiB);
        }
        return results;
    }

    // A profile set up by our office layer, which records the office's
    // version as seen; made on first use.
    QString seenProfile()
    {
        if (!seenProfile_)
            seenProfile_ = profileWithVersionSeen();
        return *seenProfile_;
    }

    QString profileWithVersionSeen()
    {
        office::OfficeSettings settings = session_.settings();
        settings.pipeName += QStringLiteral("-profile");
        settings.profileDir = QDir(folder_).filePath(QStringLiteral("office-seen-profile"));
        session_.shutdown();
        office::OfficeSession seen(settings);
        office::OfficeApplicationServer(seen).Connect();
        return settings.profileDir;
    }

    // As a person does it: the program shows its window, and the convert
    // button is pressed a little later; then, in the same window and on the
    // same office, the warm conversion it is set against. The peaks are read
    // while the window's office still runs.
    void windowFirstConversion(const QString &deck, ColdStartResults &results)
    {
        session_.shutdown();
        WindowSession window(session_);
        window.connectOfficeEarly();
        QEventLoop pause;
        QTimer::singleShot(kUserPause, &pause, &QEventLoop::quit);
        pause.exec();
        addRun(results.windowFirst, window.convert(deck, outputName()), window.office());
        // The first conversion after it still loads what an office loads once.
        window.convert(deck, outputName());
        addRun(results.warmBesideWindowFirst, window.convert(deck, outputName()), window.office());
    }

    // The peaks are read once the run is over, by default of the bench's
    // own office.
    void addRun(RunSet &set, const PhaseTimes &times, std::optional<qint64> office = std::nullopt) const
    {
        set.add(times, ownPeakResidentMiB(), officePeakMiB(office ? office : session_.status().startedProcessId()));
    }

    QString outputName() const { return QDir(folder_).filePath(kOutputName); }

    PhaseTimes convert(const QString &deck)
    {
        const QString output = outputName();
        QFile::remove(output);
        resetPeaks(session_.status().startedProcessId());
        ConversionClock clock(progress_);
        const WorkFolderLock lock;
        RunConversion(session_, lock, progress_, deck, output);
        return clock.finish();
    }

    PhaseTimes floor(const QString &deck)
    {
        const QString output = QDir(folder_).filePath(kFloorOutputName);
        QFile::remove(output);
        const QTemporaryDir images(imageFolderPattern());
        if (!images.isValid())
            throw AppError(kNoTempDir);
        resetPeaks(session_.status().startedProcessId());
        const PhaseTimes times = runFloorConversion(session_, deck, output, images.path());
        keepStampSample(images.path());
        return times;
    }

    // A slide picture as the office exports it, for timing the stamp alone.
    void keepStampSample(const QString &imageFolder) const
    {
        const QString sample = QDir(folder_).filePath(kStampSampleName);
        if (!QFileInfo::exists(sample))
            QFile::copy(QDir(imageFolder).filePath(kFirstFloorImage), sample);
    }

    // Stamping one picture, read, drawn on and written back, as the
    // conversion's worker does it.
    std::vector<double> timeStamps() const
    {
        const QString sample = QDir(folder_).filePath(kStampSampleName);
        const QString stamped = QDir(folder_).filePath(kStampedName);
        std::vector<double> times;
        for (int i = 0; i < options_.runs * kStampsPerRun; ++i) {
            QFile::remove(stamped);
            if (!QFile::copy(sample, stamped))
                throw AppError(formatMessage(kNoStampSample, sample));
            const auto start = std::chrono::steady_clock::now();
            StampSlideImage(stamped);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        return times;
    }

    // Starts an office directly and runs the floor on it; the start-up
    // counts as its connect phase.
    PhaseTimes coldFloor(const QString &deck, std::vector<double> &startups)
    {
        const QString output = QDir(folder_).filePath(kFloorOutputName);
        QFile::remove(output);
        const QTemporaryDir images(imageFolderPattern());
        if (!images.isValid())
            throw AppError(kNoTempDir);
        resetOwnPeakResident();
        const DirectOffice office(session_.settings());
        PhaseTimes times = runFloorConversion(office.context(), deck, output, images.path());
        times[JobPhase::Connect] = office.startupMs();
        times.totalMs += office.startupMs();
        startups.push_back(office.startupMs());
        lastDirectOfficePeakMiB_ = peakResidentMiB(office.processId());
        return times;
    }

    QString imageFolderPattern() const { return QDir(folder_).filePath(QStringLiteral("floor-XXXXXX")); }

    const Options options_;
    const QString folder_;
    JobProgress progress_{silentDisplay};
    std::optional<QString> targetDeck_;
    std::optional<QString> seenProfile_;
    double lastDirectOfficePeakMiB_ = 0;
    office::OfficeSession &session_;
};

// The decks of a stress run (bench/stress): the kinds people bring, each with
// pictures of its own, as a batch of theirs has.
constexpr int kStressOrdinaryDecks = 4;
constexpr int kStressHeavyDecks = 2;
constexpr std::array kStressPlainSlides{5, 20};

void writeStressDecks(office::OfficeSession &session, const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw AppError(formatMessage(kNoDeckFolder, folder));
    QStringList decks;
    for (int variant = 0; variant < kStressOrdinaryDecks; ++variant)
        decks << makeOrdinaryBenchDeck(session, folder, variant);
    for (int variant = 0; variant < kStressHeavyDecks; ++variant)
        decks << makeHeavyBenchDeck(session, folder, variant);
    for (const int slides : kStressPlainSlides)
        decks << makeBenchDeck(session, folder, slides);
    for (const QString &deck : decks)
        std::printf("%s\n", QFile::encodeName(deck).constData());
}

} // namespace

int main(int argc, char *argv[])
{
    // The windows are drawn off screen: the benchmark needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the programs it times: Qt would otherwise make its runtime folder
    // in the temporary folder, and leave it there.
    FillInRuntimeFolder();
    QApplication app(argc, argv);
    PrepareApplication(app);
    const std::optional<Options> options = parseOptions(app);
    if (!options) {
        std::fputs("velloran-bench: --runs and --cold-runs take a number of at least 1, "
                   "--slides a list such as 1,5,10,20\n",
                   stderr);
        return 2;
    }

    int status = 0;
    try {
        const QTemporaryDir folder;
        if (!folder.isValid())
            throw AppError(kNoTempDir);
        // An office of the benchmark's own, apart from any the user runs.
        office::OfficeSettings settings = office::defaultOfficeSettings();
        settings.pipeName = kPipePattern.arg(QCoreApplication::applicationPid());
        settings.profileDir = QDir(folder.path()).filePath(QStringLiteral("profile"));
        settings.dataLimit = kDeckMakerDataLimit;
        office::bootstrapOfficeRuntime();
        PrepareConversions();
        // Ends before its profile's folder goes, also when a run fails: an
        // office that quit later would write its profile there again.
        office::OfficeSession session(settings);

        if (!options->deckFolder.isEmpty()) {
            writeStressDecks(session, options->deckFolder);
            return status;
        }
        const BenchResults results = Bench(*options, folder.path(), session).run();
        std::fputs(formatReport(results).toUtf8().constData(), stdout);
    } catch (const AppError &error) {
        std::fprintf(stderr, "velloran-bench: %s\n", error.message().toUtf8().constData());
        status = 1;
    }
    return status;
}

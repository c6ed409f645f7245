#include "cli/BatchConverter.h"

#include "cli/JobCount.h"
#include "cli/TerminalProgress.h"
#include "convert/ConversionRunner.h"
#include "convert/FontCheck.h"
#include "convert/PowerPointDriver.h"
#include "convert/Progress.h"
#include "platform/core/AppError.h"
#include "platform/core/ProgramNotes.h"
#include "platform/office/OfficeThread.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace velloran::cli {

namespace {

const QString kOutputExists = QStringLiteral("%s已存在；要替换它，请加上 --overwrite");
const QString kStopped = QStringLiteral("已中止");
const QString kStoppedAfterSaving = QStringLiteral("已中止；已做好的 %1 张幻灯片已保存到 %2");
const QString kWritten = QStringLiteral("幻灯片 %1/%2 → %3");
// A PDF leaves hidden slides out: it says how many pages it holds.
const QString kWrittenPages = QStringLiteral("幻灯片 %1/%2，%3 页 → %4");
const QString kWrittenThenStopped = QStringLiteral("%1，已完整写出；之后已中止");
const QString kNotConverted = QStringLiteral("未转换（已中止）");
const QString kWaiting = QStringLiteral("另一个转换正在使用工作文件夹%s，等它结束后再开始");
// An office that ends under a job takes nothing of the deck with it: the
// job starts over once, on a new office.
const QString kConvertingAgain = QStringLiteral("%1；在新的办公套件上重新转换");

void printError(const QString &program, const QString &source, const QString &message)
{
    PrintErrorLine(program + QStringLiteral(": ") + source + QStringLiteral(": ") + message);
}

// What the pair's job wrote, or that a stop ended it and what it kept. A
// Ctrl-C that came too late to stop the job (while it saved or cleaned up)
// still ends the batch after it.
QString resultText(const ConversionResult &result, const QString &output, bool interrupted)
{
    if (!result.stopped) {
        const QString written = result.pagesWritten
            ? kWrittenPages.arg(QString::number(result.savedSlides), QString::number(result.sourceSlides),
                                QString::number(*result.pagesWritten), output)
            : kWritten.arg(result.savedSlides).arg(result.sourceSlides).arg(output);
        return interrupted ? kWrittenThenStopped.arg(written) : written;
    }
    if (result.savedSlides > 0)
        return kStoppedAfterSaving.arg(result.savedSlides).arg(output);
    return kStopped;
}

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &appError) {
        return appError.message();
    } catch (const std::exception &other) {
        return QString::fromLocal8Bit(other.what());
    }
}

// The program's own office goes with its own work folder; every other
// folder has an office of its own beside it, so that jobs side by side
// neither share an office nor wait for one.
office::OfficeSettings officeFor(const std::optional<WorkFolderLock> &lock)
{
    const office::OfficeSettings program = office::defaultOfficeSettings();
    if (!lock || lock->number() == 0)
        return program;
    return office::separateOfficeSettings(program, lock->number());
}

} // namespace

// One pair at a time, on an office thread and an office of its own, in the
// work folder it holds until the batch ends.
class BatchConverter::Worker {
public:
    // The progress line is drawn only while the batch has one job: jobs side
    // by side would draw over each other's.
    Worker(std::optional<WorkFolderLock> heldLock, const BatchConverter &batch)
        : lock(std::move(heldLock)), officeThread(std::make_unique<office::OfficeThread>(officeFor(lock))),
          progress([this, &batch](bool) { return std::make_unique<TerminalProgress>(deckName, batch.workers_.size() == 1); }),
          runner(*officeThread)
    {
        InterruptStop::stops(progress);
    }

    // The office thread uses the lock, the progress and the runner: it ends
    // before they go.
    ~Worker() { officeThread.reset(); }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Held from the start, or, when every folder was held by others, taken
    // by the first job on the office thread and kept there.
    std::optional<WorkFolderLock> lock;
    // Outlives the jobs; ends the office it started, within a bound.
    std::unique_ptr<office::OfficeThread> officeThread;
    // What the progress line names.
    QString deckName;
    JobProgress progress;
    ConversionRunner runner;
    std::size_t pair = 0;
};

BatchConverter::BatchConverter(QString program, const ConvertRequest &request)
    : program_(std::move(program)), request_(request), jobNotes_(this)
{
    addWorkers();
}

BatchConverter::~BatchConverter()
{
    for (const std::unique_ptr<Worker> &worker : workers_)
        worker->officeThread->finish();
}

// As many jobs as asked for and pairs there are, each with a work folder no
// other conversion holds; when every folder is held, one job waits for the
// program's own.
void BatchConverter::addWorkers()
{
    const int machineJobs = DefaultJobs();
    const int jobs = request_.jobs > 0 ? request_.jobs : machineJobs;
    const std::size_t wanted = std::min(static_cast<std::size_t>(jobs), request_.pairs.size());
    const int folders = std::max(jobs, machineJobs);
    try {
        for (int number = 0; number < folders && workers_.size() < wanted; ++number) {
            if (std::optional<WorkFolderLock> lock = WorkFolderLock::tryTake(number))
                addWorker(std::move(lock));
        }
    } catch (const AppError &) {
        // A folder that cannot be locked at all: the job that tries it again
        // says why, naming its deck.
    }
    if (workers_.empty())
        addWorker(std::nullopt);
}

void BatchConverter::addWorker(std::optional<WorkFolderLock> lock)
{
    auto worker = std::make_unique<Worker>(std::move(lock), *this);
    Worker *const job = worker.get();
    connect(&job->runner, &ConversionRunner::finished, this, [this, job](const ConversionResult &result) { pairEnded(*job, result); });
    connect(&job->runner, &ConversionRunner::failed, this, [this, job](std::exception_ptr error) { pairFailed(*job, error); });
    workers_.push_back(std::move(worker));
}

void BatchConverter::start()
{
    PrepareConversions();
    for (const std::unique_ptr<Worker> &worker : workers_)
        QMetaObject::invokeMethod(this, [this, job = worker.get()] { startPair(*job); }, Qt::QueuedConnection);
}

void BatchConverter::startPair(Worker &worker)
{
    if (next_ == request_.pairs.size() || InterruptStop::interrupted()) {
        finishOnceIdle();
        return;
    }
    worker.pair = next_++;
    const QString &source = request_.pairs[worker.pair].first;
    const QString &output = request_.pairs[worker.pair].second;
    worker.deckName = QFileInfo(source).fileName();
    const WorkFolderWait wait = request_.wait ? waitForWorkFolder(source) : WorkFolderWait();
    worker.runner.start([this, &worker, wait, source, output, overwrite = request_.overwrite](office::OfficeSession &session) {
        if (!worker.lock)
            worker.lock.emplace(wait);
        const WorkFolderLock &lock = *worker.lock;
        if (!CheckFileNames(lock, source, output, [overwrite](const QString &) { return overwrite; }))
            throw AppError(formatMessage(kOutputExists, output));
        return RunConversion(session, lock, worker.progress, source, output, [this, source](const QString &message) {
            jobNotes_.queue([this, source, message] { printError(program_, source, kConvertingAgain.arg(message)); });
        });
    });
}

void BatchConverter::pairFailed(Worker &worker, const std::exception_ptr &error)
{
    printError(program_, request_.pairs[worker.pair].first, errorText(error));
    pairEnded(worker, std::nullopt);
}

void BatchConverter::pairEnded(Worker &worker, const std::optional<ConversionResult> &result)
{
    const auto &[source, output] = request_.pairs[worker.pair];
    const bool interrupted = InterruptStop::interrupted();
    if (result) {
        ReportUnmatchedFonts(source, result->unmatchedFonts);
        printError(program_, source, resultText(*result, output, interrupted));
    } else if (interrupted) {
        printError(program_, source, kStopped);
    }
    if (!result || result->stopped || interrupted)
        status_ = kExitFailed;
    startPair(worker);
}

// Once no job runs, names the pairs a stop left undone and ends the loop.
void BatchConverter::finishOnceIdle()
{
    if (std::any_of(workers_.begin(), workers_.end(), [](const auto &worker) { return worker->runner.isRunning(); }))
        return;
    for (; next_ < request_.pairs.size(); ++next_) {
        printError(program_, request_.pairs[next_].first, kNotConverted);
        status_ = kExitFailed;
    }
    QCoreApplication::exit(status_);
}

// Says once, from this thread, that the job waits; a Ctrl-C ends the wait.
WorkFolderWait BatchConverter::waitForWorkFolder(const QString &source)
{
    return [this, source](bool first) {
        if (first) {
            jobNotes_.queue([this, source] { printError(program_, source, formatMessage(kWaiting, WorkFolder())); });
        }
        return !InterruptStop::interrupted();
    };
}

} // namespace velloran::cli

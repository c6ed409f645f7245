// velloran-convert: the conversion job for scripts and batch work.

#include "cli/CommandLine.h"
#include "cli/InterruptStop.h"
#include "cli/TerminalProgress.h"
#include "convert/ConversionJob.h"
#include "convert/ConversionRunner.h"
#include "convert/Progress.h"
#include "convert/FontCheck.h"
#include "convert/PowerPointDriver.h"
#include "platform/core/AppError.h"
#include "platform/office/OfficeThread.h"
#include "util/Files.h"
#include "util/Version.h"
#include "util/Translations.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

using namespace velloran;

namespace {

const QString kOutputExists = QStringLiteral("%s已存在；要替换它，请加上 --overwrite");
const QString kStopped = QStringLiteral("已中止");
const QString kStoppedAfterSaving = QStringLiteral("已中止；已做好的 %1 张幻灯片已保存到 %2");
const QString kWritten = QStringLiteral("幻灯片 %1/%2 → %3");
const QString kWrittenThenStopped = QStringLiteral("%1，已完整写出；之后已中止");
const QString kNotConverted = QStringLiteral("未转换（已中止）");
const QString kWaiting = QStringLiteral("另一个转换正在使用工作文件夹%s，等它结束后再开始");
const QString kNoVersion = QStringLiteral("%s没有版本信息");

void printLine(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

void printError(const QString &program, const QString &source, const QString &message)
{
    printLine(stderr, program + QStringLiteral(": ") + source + QStringLiteral(": ") + message);
}

// What the pair's job wrote, or that a stop ended it and what it kept. A
// Ctrl-C that came too late to stop the job (while it saved or cleaned up)
// still ends the batch after it.
QString resultText(const ConversionResult &result, const QString &output, bool interrupted)
{
    if (!result.stopped) {
        const QString written = kWritten.arg(result.savedSlides).arg(result.sourceSlides).arg(output);
        return interrupted ? kWrittenThenStopped.arg(written) : written;
    }
    if (result.savedSlides > 0)
        return kStoppedAfterSaving.arg(result.savedSlides).arg(output);
    return kStopped;
}

// Converts the pairs one after the other, each as a job on the office
// thread; this, the main thread, prints what each did and runs the event loop
// that brings a Ctrl-C.
class BatchConverter : public QObject {
public:
    BatchConverter(QString program, const cli::ConvertRequest &request)
        : program_(std::move(program)), request_(request),
          progress_([this](bool) -> std::unique_ptr<ProgressDisplay> { return std::make_unique<cli::TerminalProgress>(deckName_); }),
          interrupt_(progress_), runner_(officeThread_)
    {
        connect(&runner_, &ConversionRunner::finished, this, [this](const ConversionResult &result) { pairEnded(result); });
        connect(&runner_, &ConversionRunner::failed, this, [this](std::exception_ptr error) {
            printError(program_, currentSource(), errorText(error));
            pairEnded(std::nullopt);
        });
    }

    // Starts the first pair; the event loop ends with the program's exit
    // status once every pair is done, or a stop named the pairs left undone.
    void start()
    {
        QMetaObject::invokeMethod(this, [this] { startPair(); }, Qt::QueuedConnection);
    }

private:
    const QString &currentSource() const { return request_.pairs[next_].first; }

    void startPair()
    {
        if (next_ == request_.pairs.size()) {
            QCoreApplication::exit(status_);
            return;
        }
        const auto &[source, output] = request_.pairs[next_];
        deckName_ = QFileInfo(source).fileName();
        const WorkFolderWait wait = request_.wait ? waitForWorkFolder(source) : WorkFolderWait();
        runner_.start([wait, source, output, overwrite = request_.overwrite, progress = &progress_] {
            const WorkFolderLock lock(wait);
            if (!CheckFileNames(lock, source, output, [overwrite](const QString &) { return overwrite; }))
                throw AppError(formatMessage(kOutputExists, output));
            return RunConversion(lock, *progress, source, output);
        });
    }

    void pairEnded(const std::optional<ConversionResult> &result)
    {
        const auto &[source, output] = request_.pairs[next_];
        const bool interrupted = interrupt_.interrupted();
        if (result) {
            ReportUnmatchedFonts(source, result->unmatchedFonts);
            printError(program_, source, resultText(*result, output, interrupted));
        } else if (interrupted) {
            printError(program_, source, kStopped);
        }
        if (!result || result->stopped || interrupted)
            status_ = cli::kExitFailed;
        ++next_;
        if (interrupted) {
            for (; next_ < request_.pairs.size(); ++next_)
                printError(program_, currentSource(), kNotConverted);
        }
        startPair();
    }

    static QString errorText(const std::exception_ptr &error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const AppError &appError) {
            return appError.message();
        } catch (const std::exception &other) {
            return QString::fromLocal8Bit(other.what());
        }
    }

    // Says once, from this thread, that the job waits; a Ctrl-C ends the wait.
    WorkFolderWait waitForWorkFolder(const QString &source)
    {
        return [this, source](bool first) {
            if (first) {
                QMetaObject::invokeMethod(
                    this, [this, source] { printError(program_, source, formatMessage(kWaiting, WorkFolder())); },
                    Qt::QueuedConnection);
            }
            return !cli::InterruptStop::interrupted();
        };
    }

    const QString program_;
    const cli::ConvertRequest &request_;
    // Outlives the jobs; ends the office it started, within a bound.
    office::OfficeThread officeThread_;
    // The deck the progress line names.
    QString deckName_;
    JobProgress progress_;
    const cli::InterruptStop interrupt_;
    ConversionRunner runner_;
    std::size_t next_ = 0;
    int status_ = cli::kExitConverted;
};

int showVersion(const QString &program)
{
    const std::optional<QByteArray> version = ReadFileVersion(GetAppPath());
    if (!version || version->isEmpty()) {
        printLine(stderr, program + QStringLiteral(": ") + formatMessage(kNoVersion, GetAppPath()));
        return cli::kExitFailed;
    }
    printLine(stdout, program + QLatin1Char(' ') + QString::fromUtf8(*version));
    return cli::kExitConverted;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing the stamp needs Qt's fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InstallQtTranslation(app);
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();

    cli::ConvertRequest request;
    try {
        request = cli::parseArguments(QGuiApplication::arguments().mid(1));
    } catch (const AppError &error) {
        printLine(stderr, program + QStringLiteral(": ") + error.message());
        std::fputs(cli::usageText(program).toUtf8().constData(), stderr);
        return cli::kExitUsage;
    }
    if (request.command == cli::Command::ShowHelp) {
        std::fputs(cli::usageText(program).toUtf8().constData(), stdout);
        return cli::kExitConverted;
    }
    if (request.command == cli::Command::ShowVersion)
        return showVersion(program);

    BatchConverter converter(program, request);
    converter.start();
    return QCoreApplication::exec();
}

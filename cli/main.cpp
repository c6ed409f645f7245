// velloran-convert: the conversion job for scripts and batch work.

#include "cli/CommandLine.h"
#include "cli/InterruptStop.h"
#include "cli/TerminalProgress.h"
#include "convert/ConversionJob.h"
#include "convert/FontCheck.h"
#include "convert/PowerPointDriver.h"
#include "platform/core/AppError.h"
#include "platform/office/OfficeConnection.h"
#include "util/Files.h"
#include "util/Version.h"
#include "util/Translations.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <iterator>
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

class BatchConverter {
public:
    BatchConverter(QString program, const cli::ConvertRequest &request, const cli::InterruptStop &interrupt)
        : program_(std::move(program)), request_(request), interrupt_(interrupt)
    {
        SetProgressDisplayFactory(
            [this](bool) -> std::unique_ptr<ProgressDisplay> { return std::make_unique<cli::TerminalProgress>(deckName_); });
    }
    ~BatchConverter() { SetProgressDisplayFactory({}); }
    BatchConverter(const BatchConverter &) = delete;
    BatchConverter &operator=(const BatchConverter &) = delete;

    // Converts every pair, up to a stop, which names the pairs it left
    // undone; the program's exit status.
    int convertAll()
    {
        int status = cli::kExitConverted;
        const auto &pairs = request_.pairs;
        for (auto pair = pairs.begin(); pair != pairs.end(); ++pair) {
            const auto &[source, output] = *pair;
            deckName_ = QFileInfo(source).fileName();
            const std::optional<ConversionResult> result = convertPair(source, output);
            const bool interrupted = interrupt_.interrupted();
            if (result) {
                ReportUnmatchedFonts(source, result->unmatchedFonts);
                printError(program_, source, resultText(*result, output, interrupted));
            } else if (interrupted) {
                printError(program_, source, kStopped);
            }
            if (!result || result->stopped || interrupted)
                status = cli::kExitFailed;
            if (interrupted) {
                for (auto undone = std::next(pair); undone != pairs.end(); ++undone)
                    printError(program_, undone->first, kNotConverted);
                break;
            }
        }
        return status;
    }

private:
    // The job's result; none, with the message on standard error, when it fails.
    std::optional<ConversionResult> convertPair(const QString &source, const QString &output) const
    {
        try {
            const auto askDelete = [&](const QString &) {
                if (!request_.overwrite)
                    throw AppError(formatMessage(kOutputExists, output));
                return true;
            };
            const WorkFolderLock lock(request_.wait ? waitForWorkFolder(source) : WorkFolderWait());
            if (!CheckFileNames(lock, source, output, askDelete))
                return std::nullopt;
            return RunConversion(lock, source, output, [](bool) {});
        } catch (const AppError &error) {
            printError(program_, source, error.message());
        } catch (const std::exception &error) {
            printError(program_, source, QString::fromLocal8Bit(error.what()));
        }
        return std::nullopt;
    }

    // Says once that the job waits, and lets a Ctrl-C end the wait.
    WorkFolderWait waitForWorkFolder(const QString &source) const
    {
        return [this, source](bool first) {
            if (first)
                printError(program_, source, formatMessage(kWaiting, WorkFolder()));
            QCoreApplication::processEvents();
            return !interrupt_.interrupted();
        };
    }

    const QString program_;
    const cli::ConvertRequest &request_;
    const cli::InterruptStop &interrupt_;
    // The deck the progress line names.
    QString deckName_;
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

    const cli::InterruptStop interrupt;
    try {
        office::bootstrapOfficeRuntime();
        BatchConverter converter(program, request, interrupt);
        return converter.convertAll();
    } catch (const AppError &error) {
        printLine(stderr, program + QStringLiteral(": ") + error.message());
        return cli::kExitFailed;
    }
}

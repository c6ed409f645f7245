// velloran-convert: the conversion job for scripts and batch work.

#include "cli/CommandLine.h"
#include "cli/InterruptStop.h"
#include "cli/TerminalProgress.h"
#include "convert/ConversionJob.h"
#include "platform/core/AppError.h"
#include "platform/office/OfficeServer.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

using namespace velloran;

namespace {

const QString kOutputExists = QStringLiteral("%s已存在；要替换它，请加上 --overwrite");
const QString kStopped = QStringLiteral("已中止");

void printError(const QString &program, const QString &source, const QString &message)
{
    std::fprintf(stderr, "%s: %s: %s\n", program.toUtf8().constData(), source.toUtf8().constData(),
                 message.toUtf8().constData());
}

// Converts one pair; false with the message on standard error when it fails.
bool convertPair(const QString &program, const QString &source, const QString &output, bool overwrite)
{
    try {
        const auto askDelete = [&](const QString &) {
            if (!overwrite)
                throw AppError(formatMessage(kOutputExists, output));
            return true;
        };
        if (!CheckFileNames(source, output, askDelete))
            return false;
        RunConversion(source, output, [](bool) {});
        return true;
    } catch (const AppError &error) {
        printError(program, source, error.message());
    } catch (const std::exception &error) {
        printError(program, source, QString::fromLocal8Bit(error.what()));
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing the stamp needs Qt's fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();

    const auto request = cli::parseArguments(QGuiApplication::arguments().mid(1));
    if (!request) {
        std::fputs(cli::usageText(program).toUtf8().constData(), stderr);
        return cli::kExitUsage;
    }

    const cli::InterruptStop interrupt;
    SetProgressDisplayFactory([&interrupt](bool) -> std::unique_ptr<ProgressDisplay> {
        // A Ctrl-C that came before the job opened its progress still counts.
        if (interrupt.interrupted())
            RequestStop();
        return std::make_unique<cli::TerminalProgress>();
    });

    int status = cli::kExitConverted;
    try {
        office::bootstrapOfficeRuntime();
        for (const auto &[source, output] : request->pairs) {
            if (!convertPair(program, source, output, request->overwrite))
                status = cli::kExitFailed;
            if (interrupt.interrupted()) {
                printError(program, source, kStopped);
                status = cli::kExitFailed;
                break;
            }
        }
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s: %s\n", program.toUtf8().constData(), error.message().toUtf8().constData());
        status = cli::kExitFailed;
    }
    return status;
}

// velloran-convert: the conversion job for scripts and batch work.

#include "cli/BatchConverter.h"
#include "cli/CommandLine.h"
#include "platform/core/AppError.h"
#include "platform/core/ShownText.h"
#include "util/FileLocations.h"
#include "util/Files.h"
#include "util/Version.h"
#include "util/Translations.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <optional>

using namespace velloran;

namespace {

const QString kNoVersion = QStringLiteral("%s没有版本信息");

void printLine(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

int showVersion(const QString &program)
{
    // A missing version and an empty one end alike, with a note on standard error and status 1, so
    // standard output carries nothing but a real version line.
    const std::optional<QByteArray> version = ReadFileVersion(GetAppImage());
    if (!version || version->isEmpty()) {
        printLine(stderr, program + QStringLiteral(": ") + formatMessage(kNoVersion, GetAppPath()));
        return cli::kExitFailed;
    }
    printLine(stdout, program + QLatin1Char(' ') + QString::fromUtf8(*version));
    return cli::kExitConverted;
}

// A wrong call: the fault named, then the usage.
int refuseUsage(const QString &program, const AppError &error)
{
    printLine(stderr, program + QStringLiteral(": ") + error.message());
    std::fputs(cli::usageText(program).toUtf8().constData(), stderr);
    return cli::kExitUsage;
}

} // namespace

int main(int argc, char *argv[])
{
    // Taken before the first check, since refuseUsage needs the name for its message.
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    // Before Qt decodes them: a name that is not UTF-8 would be read, or
    // written, as another.
    try {
        RequireUtf8Arguments(argc, argv);
    } catch (const AppError &error) {
        return refuseUsage(program, error);
    }
    FillInHome();
    FillInRuntimeFolder();
    // Drawing the stamp needs Qt's fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so QT_QPA_PLATFORM has to be set by now; a value
    // the user gave is kept.
    QGuiApplication app(argc, argv);
    InstallQtTranslation(app);

    cli::ConvertRequest request;
    try {
        // Read from Qt rather than argv, because Qt has already removed the options it handles
        // itself, such as -platform; mid(1) drops the program name.
        request = cli::parseArguments(QGuiApplication::arguments().mid(1));
    } catch (const AppError &error) {
        return refuseUsage(program, error);
    }
    if (request.command == cli::Command::ShowHelp) {
        std::fputs(cli::usageText(program).toUtf8().constData(), stdout);
        return cli::kExitConverted;
    }
    if (request.command == cli::Command::ShowVersion)
        return showVersion(program);

    // The converter keeps a reference to request, so request is declared first and outlives it, as
    // app does.
    cli::BatchConverter converter(program, request);
    converter.start();
    // The status is settled when the loop ends; converter's destructor then ends the offices
    // before main returns.
    return QCoreApplication::exec();
}

#include "bench/ColdCommands.h"

#include "platform/core/AppError.h"
#include "platform/office/OfficeConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <chrono>

namespace velloran::bench {

namespace {

using namespace std::chrono_literals;

constexpr auto kCommandLimit = 180s;
const QString kOfficeLauncher = QStringLiteral(VELLORAN_OFFICE_PROGRAM_DIR "/soffice");
const QString kConvertProgram = QStringLiteral(VELLORAN_CONVERT_PROGRAM);
const QString kOfficeFolder = QStringLiteral("office-own");
const QString kCommandLineFolder = QStringLiteral("command-line");
const QString kOutputName = QStringLiteral("pictures.ppt");
// The office names its output after the deck.
const QString kPdfSuffix = QStringLiteral(".pdf");
const QString kCommandFailed = QStringLiteral("%s 失败");

// Folders of the command's own under root: temporary files, cache, settings
// and home.
QProcessEnvironment ownEnvironment(const QString &root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QDir dir(root);
    for (const char *name : {"TMPDIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
        const QString path = dir.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        // As the runtime folder must be; the others may be too.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(name), path);
    }
    return environment;
}

double timeCommand(const QString &program, const QStringList &arguments, const QString &root)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(ownEnvironment(root));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    process.start();
    const bool finished = process.waitForFinished(static_cast<int>(std::chrono::milliseconds(kCommandLimit).count()));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw AppError(formatMessage(kCommandFailed, program));
    return ms;
}

} // namespace

double timeOfficeConvertToPdf(const QString &deck, const QString &profile, const QString &folder)
{
    const QString root = QDir(folder).filePath(kOfficeFolder);
    const QString profileUrl = QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded);
    const QString pdf = QDir(root).filePath(QFileInfo(deck).completeBaseName() + kPdfSuffix);
    QFile::remove(pdf);
    const double ms = timeCommand(kOfficeLauncher,
                                  {QStringLiteral("-env:UserInstallation=") + profileUrl, QStringLiteral("--headless"),
                                   QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), root, deck},
                                  root);
    if (!QFileInfo(pdf).isFile())
        throw AppError(formatMessage(kCommandFailed, kOfficeLauncher));
    return ms;
}

double timeCommandLineConversion(const QString &deck, const QString &folder)
{
    // Its own cache folder gives it a profile, and so a pipe, of its own:
    // no other office can hand it a warm start.
    const QString root = QDir(folder).filePath(kCommandLineFolder);
    return timeCommand(kConvertProgram,
                       {QStringLiteral("--overwrite"), QStringLiteral("--"), deck, QDir(root).filePath(kOutputName)}, root);
}

} // namespace velloran::bench

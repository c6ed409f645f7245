#include "bench/ColdCommands.h"

#include "bench/Memory.h"
#include "platform/core/AppError.h"
#include "platform/office/OfficeConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>

namespace velloran::bench {

namespace {

using namespace std::chrono_literals;

// A command still running after this long is killed and reported as failed.
constexpr auto kCommandLimit = 180s;
// How often a running command is looked at.
constexpr auto kLookInterval = 50ms;
const QString kOfficeLauncher = QStringLiteral(VELLORAN_OFFICE_PROGRAM_DIR "/soffice");
const QString kConvertProgram = QStringLiteral(VELLORAN_CONVERT_PROGRAM);
const QString kOfficeFolder = QStringLiteral("office-own");
const QString kCommandLineFolder = QStringLiteral("command-line");
const QString kBatchFolder = QStringLiteral("batch");
const QString kBatchOutputPattern = QStringLiteral("pictures-%1.ppt");
const QString kOutputName = QStringLiteral("pictures.ppt");
// The office names its output after the deck.
const QString kPdfSuffix = QStringLiteral(".pdf");
const QString kCommandFailed = QStringLiteral("%s 失败：%s");
const QString kErrorsName = QStringLiteral("errors.txt");

// The processor time of every descendant this process has reaped, in ms: a
// command's offices are its children and are reaped by it, so their time
// counts in the command's once it has been reaped.
double reapedChildrenProcessorMs()
{
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval &time) { return time.tv_sec * 1000.0 + time.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

// Six variables of the inherited environment are replaced and the rest stay. Each folder is named
// after its variable in lower case: with root /tmp/a, TMPDIR becomes /tmp/a/tmpdir.
QProcessEnvironment commandEnvironment(const QString &root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QDir dir(root);
    for (const char *name : {"TMPDIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
        const QString path = dir.filePath(QString::fromLatin1(name).toLower());
        // This also creates root itself, which the error file and the outputs need. A folder that
        // already exists is kept with its contents.
        QDir().mkpath(path);
        // As the runtime folder must be; the others may be too.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(name), path);
    }
    return environment;
}

double timeCommand(const QString &program, const QStringList &arguments, const QString &root,
                   const std::function<void()> &whileRunning)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Must come before the start, because it creates the folder that the error file is opened in.
    process.setProcessEnvironment(commandEnvironment(root));
    process.setStandardOutputFile(QProcess::nullDevice());
    // What it says on failure is read once it has ended.
    const QString errors = QDir(root).filePath(kErrorsName);
    // The file is emptied at each start, so a failure message never quotes an earlier run.
    process.setStandardErrorFile(errors);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + kCommandLimit;
    process.start();
    // With a callback the wait is cut into steps of 50 ms; without one a single wait of 180000 ms
    // does. Either way the wait returns as soon as the process ends, so the step does not round
    // the time up.
    const auto interval = static_cast<int>(std::chrono::milliseconds(whileRunning ? kLookInterval : kCommandLimit).count());
    bool finished = false;
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        finished = process.waitForFinished(interval);
        if (!finished && whileRunning)
            whileRunning();
    }
    // Taken before the kill and the reading of errors, so neither counts.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    // Three cases fail: the time limit, a crash and an exit code other than 0.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QFile said(errors);
        const QString saidText = said.open(QIODevice::ReadOnly) ? QString::fromUtf8(said.readAll()).trimmed() : QString();
        throw AppError(formatMessage(kCommandFailed, {program, saidText}));
    }
    return ms;
}

double timeOfficeConvertToPdf(const QString &deck, const QString &profile, const QString &folder)
{
    const QString root = QDir(folder).filePath(kOfficeFolder);
    const QString profileUrl = QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded);
    // Only the last suffix is dropped: talk.v2.ppt is expected as talk.v2.pdf.
    const QString pdf = QDir(root).filePath(QFileInfo(deck).completeBaseName() + kPdfSuffix);
    // A PDF from an earlier run would satisfy the check below, so it goes first. The file must
    // exist afterwards because an exit code of 0 alone is not taken as proof of a conversion.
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

BatchRun timeCommandLineBatch(const QStringList &decks, int jobs, const QString &folder)
{
    const QString root = QDir(folder).filePath(kBatchFolder);
    QStringList arguments{QStringLiteral("--overwrite"), QStringLiteral("--jobs"), QString::number(jobs), QStringLiteral("--")};
    for (qsizetype i = 0; i < decks.size(); ++i)
        arguments << decks[i] << QDir(root).filePath(kBatchOutputPattern.arg(i + 1));
    BatchRun run;
    const double processorBefore = reapedChildrenProcessorMs();
    // The offices name their profiles under root on their command lines.
    run.ms = timeCommand(kConvertProgram, arguments, root, [&] {
        run.officesPeakMiB = std::max(run.officesPeakMiB, residentMiBOfProcessesMentioning(root));
    });
    run.processorMs = reapedChildrenProcessorMs() - processorBefore;
    return run;
}

} // namespace velloran::bench

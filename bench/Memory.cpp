/*
 * Reads resident and peak sizes from a process's status file under /proc, in MiB, and starts a new
 * peak by writing to its clear_refs. The functions taking a pid and those for the own process run
 * through the same helpers, which accept a number or "self" as the process.
 */
#include "bench/Memory.h"

#include "platform/core/KernelSizes.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace velloran::bench {

namespace {

const QByteArray kPeakField = "VmHWM";
const QByteArray kResidentField = "VmRSS";
// Written to clear_refs, it resets the high-water mark (Linux 4.0 and later).
const QByteArray kResetPeak = "5";
constexpr double kBytesPerMiB = 1024.0 * 1024.0;

QString procFile(const QString &process, const char *name)
{
    return QStringLiteral("/proc/%1/%2").arg(process, QLatin1String(name));
}

double statusFieldMiB(const QString &process, const QByteArray &field)
{
    return static_cast<double>(KernelSizes(procFile(process, "status")).value(field)) / kBytesPerMiB;
}

double peakOf(const QString &process)
{
    return statusFieldMiB(process, kPeakField);
}

void resetPeakOf(const QString &process)
{
    QFile clear(procFile(process, "clear_refs"));
    // If the file cannot be opened the old mark stays without notice, and the next peak still
    // covers the time before this call.
    if (clear.open(QIODevice::WriteOnly))
        clear.write(kResetPeak);
}

} // namespace

double peakResidentMiB(qint64 pid)
{
    return peakOf(QString::number(pid));
}

double residentMiBOfProcessesMentioning(const QString &text)
{
    const QByteArray marker = text.toUtf8();
    double total = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile commandLine(procFile(entry, "cmdline"));
        // Entries that are not processes have no cmdline and drop out here. The kernel separates
        // arguments by NUL bytes, so text is found only within one argument.
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(marker))
            total += statusFieldMiB(entry, kResidentField);
    }
    return total;
}

double ownPeakResidentMiB()
{
    return peakOf(QStringLiteral("self"));
}

void resetPeakResident(qint64 pid)
{
    resetPeakOf(QString::number(pid));
}

void resetOwnPeakResident()
{
    resetPeakOf(QStringLiteral("self"));
}

} // namespace velloran::bench

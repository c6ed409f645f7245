#include "bench/Memory.h"

#include <QFile>
#include <QString>

namespace velloran::bench {

namespace {

const QByteArray kPeakField = "VmHWM:";
// Written to clear_refs, it resets the high-water mark (Linux 4.0 and later).
const QByteArray kResetPeak = "5";
constexpr double kKiBPerMiB = 1024;

QString procFile(const QString &process, const char *name)
{
    return QStringLiteral("/proc/%1/%2").arg(process, QLatin1String(name));
}

double peakOf(const QString &process)
{
    QFile status(procFile(process, "status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(kPeakField))
            return line.mid(kPeakField.size()).trimmed().split(' ').value(0).toDouble() / kKiBPerMiB;
    }
    return 0;
}

void resetPeakOf(const QString &process)
{
    QFile clear(procFile(process, "clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write(kResetPeak);
}

} // namespace

double peakResidentMiB(qint64 pid)
{
    return peakOf(QString::number(pid));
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

/*
 * Reads the file whole and keeps the lines that consist of a name, a colon, a whole number and kB.
 */
#include "platform/core/KernelSizes.h"

#include <QFile>

namespace velloran {

namespace {

const QByteArray kKilobytes = QByteArrayLiteral("kB");
constexpr std::int64_t kBytesPerKilobyte = 1024;

} // namespace

QHash<QByteArray, std::int64_t> KernelSizes(const QString &procFile)
{
    QHash<QByteArray, std::int64_t> sizes;
    QFile file(procFile);
    // A pseudo-file: its size is unknown until it has been read.
    if (!file.open(QIODevice::ReadOnly))
        return sizes;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Tabs and runs of spaces fold into one space, so "VmData:   1234 kB" yields "1234" and
        // "kB", stored as 1263616. "Threads: 4" has no unit and is skipped.
        const QList<QByteArray> value = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const std::int64_t kilobytes = value.value(0).toLongLong(&ok);
        if (colon > 0 && ok && value.size() == 2 && value[1] == kKilobytes)
            sizes.insert(line.left(colon), kilobytes * kBytesPerKilobyte);
    }
    return sizes;
}

} // namespace velloran

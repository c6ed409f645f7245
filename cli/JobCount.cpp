#include "cli/JobCount.h"

#include "platform/office/OfficeConnection.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace velloran::cli {

namespace {

const QString kMemoryInfo = QStringLiteral("/proc/meminfo");
const QByteArray kAvailableField = "MemAvailable:";
constexpr std::int64_t kBytesPerKilobyte = 1024;

// What the kernel reckons can be had without swapping.
std::optional<std::int64_t> availableMemory()
{
    QFile info(kMemoryInfo);
    if (!info.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A pseudo-file: read line by line, its size is unknown.
    while (!info.atEnd()) {
        const QByteArray line = info.readLine();
        if (!line.startsWith(kAvailableField))
            continue;
        bool ok = false;
        const std::int64_t kilobytes = line.mid(kAvailableField.size()).simplified().split(' ').value(0).toLongLong(&ok);
        return ok ? std::optional(kilobytes * kBytesPerKilobyte) : std::nullopt;
    }
    return std::nullopt;
}

int jobsFor(int cores, std::optional<std::int64_t> availableMemory)
{
    int jobs = std::max(cores, 1);
    if (availableMemory)
        jobs = static_cast<int>(std::min<std::int64_t>(jobs, *availableMemory / office::kOfficeDataLimit));
    return std::max(jobs, 1);
}

} // namespace

int DefaultJobs()
{
    return jobsFor(QThread::idealThreadCount(), availableMemory());
}

} // namespace velloran::cli

/*
 * Takes the smaller of the core count and the number of offices that fit in available memory, but
 * at least one; without a memory figure the cores alone decide.
 */
#include "cli/JobCount.h"

#include "platform/core/KernelSizes.h"
#include "platform/office/OfficeConnection.h"

#include <QThread>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace velloran::cli {

namespace {

const QString kMemoryInfo = QStringLiteral("/proc/meminfo");
const QByteArray kAvailableField = "MemAvailable";

// What the kernel reckons can be had without swapping.
std::optional<std::int64_t> availableMemory()
{
    const QHash<QByteArray, std::int64_t> sizes = KernelSizes(kMemoryInfo);
    const auto available = sizes.constFind(kAvailableField);
    return available == sizes.constEnd() ? std::nullopt : std::optional(*available);
}

int jobsFor(int cores, std::optional<std::int64_t> availableMemory)
{
    int jobs = std::max(cores, 1);
    // The division rounds down: 8 cores with memory for 3.5 offices give 3 jobs. The minimum is
    // taken in 64 bits, so the cast cannot overflow.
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

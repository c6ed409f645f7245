#pragma once

// The sizes the kernel gives in its /proc files ("VmData:   1234 kB" in
// /proc/PID/status, "MemAvailable:  5678 kB" in /proc/meminfo).

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>

namespace velloran {

// Each field of the file that gives a size in kB, by its name without the
// colon, in bytes, from one reading; empty when the file cannot be read.
QHash<QByteArray, std::int64_t> KernelSizes(const QString &procFile);

} // namespace velloran

#pragma once

// Peak resident memory of a process, from the kernel's own high-water mark.

#include <QtGlobal>

namespace velloran::bench {

// The process's peak resident memory since it started or since the last
// reset, in MiB; 0 when the process cannot be read.
double peakResidentMiB(qint64 pid);
double ownPeakResidentMiB();

// Starts a new high-water mark at the current resident memory.
void resetPeakResident(qint64 pid);
void resetOwnPeakResident();

} // namespace velloran::bench

#pragma once

// Peak resident memory of a process, from the kernel's own high-water mark.

#include <QString>
#include <QtGlobal>

namespace velloran::bench {

// The process's peak resident memory since it started or since the last
// reset, in MiB; 0 when the process cannot be read.
double peakResidentMiB(qint64 pid);
double ownPeakResidentMiB();

// The resident memory of every live process whose command line holds text,
// together, in MiB: the offices started on profiles under a folder.
double residentMiBOfProcessesMentioning(const QString &text);

// Starts a new high-water mark at the current resident memory.
void resetPeakResident(qint64 pid);
void resetOwnPeakResident();

} // namespace velloran::bench

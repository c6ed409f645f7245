#pragma once

// The benchmark's one table, and how the numbers stand against the targets.

#include "bench/Results.h"

#include <QString>

namespace velloran::bench {

QString formatReport(const BenchResults &results);

} // namespace velloran::bench

#pragma once

// The cold start as a user meets it on the command line: the office's own
// one-shot conversion to PDF, and our command-line program, each a process
// of its own that starts an office and ends it again.

#include <QString>

namespace velloran::bench {

// Runs `soffice --headless --convert-to pdf deck` on the profile, with a
// temporary folder of its own under folder; the wall time in ms.
double timeOfficeConvertToPdf(const QString &deck, const QString &profile, const QString &folder);

// Runs velloran-convert on deck with its cache, settings and temporary
// folders under folder, so that it starts an office of its own, on a pipe of
// its own; the wall time in ms.
double timeCommandLineConversion(const QString &deck, const QString &folder);

} // namespace velloran::bench

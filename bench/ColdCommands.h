#pragma once

// The cold start as a user meets it on the command line: the office's own
// one-shot conversion to PDF, and our command-line program, each a process
// of its own that starts an office and ends it again.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace velloran::bench {

// This process's environment with the temporary, cache, settings and home
// folders of a command's own under root.
QProcessEnvironment commandEnvironment(const QString &root);

// Runs program with its folders under root and calls whileRunning now and
// then until it ends; the wall time in ms. Raises AppError when it fails.
double timeCommand(const QString &program, const QStringList &arguments, const QString &root,
                   const std::function<void()> &whileRunning = {});

// Runs `soffice --headless --convert-to pdf deck` on the profile, with a
// temporary folder of its own under folder; the wall time in ms.
double timeOfficeConvertToPdf(const QString &deck, const QString &profile, const QString &folder);

// Runs velloran-convert on deck with its cache, settings and temporary
// folders under folder, so that it starts an office of its own, on a pipe of
// its own; the wall time in ms.
double timeCommandLineConversion(const QString &deck, const QString &folder);

// A batch on the command line: its wall time in ms, the processor time it
// and its offices used, in ms, and the most resident memory its offices held
// together, in MiB.
struct BatchRun {
    double ms = 0;
    double processorMs = 0;
    double officesPeakMiB = 0;
};

// Runs velloran-convert on every deck, jobs pairs at once, with its folders
// under folder: the same each time, so that the offices' profiles, set up by
// the first run, are kept.
BatchRun timeCommandLineBatch(const QStringList &decks, int jobs, const QString &folder);

} // namespace velloran::bench

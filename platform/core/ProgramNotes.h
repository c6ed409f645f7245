#pragma once

// Lines for whoever reads the program's standard error (a script running
// the command line, the window's log). Each line leaves in one write, so
// that a reader never sees part of one, and lines of jobs or programs that
// share the stream never run into each other.

#include <QString>

namespace velloran {

// Writes line and a new line to standard error.
void PrintErrorLine(const QString &line);

// Writes "program: note" and a new line to standard error.
void PrintProgramNote(const QString &note);

} // namespace velloran

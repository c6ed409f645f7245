#pragma once

// A line for whoever reads the program's standard error (a script running
// the command line, the window's log): the program's name, then the note.

#include <QString>

namespace velloran {

// Writes "program: note" and a new line to standard error.
void PrintProgramNote(const QString &note);

} // namespace velloran

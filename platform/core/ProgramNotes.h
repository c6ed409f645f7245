#pragma once

// Lines for whoever reads the program's standard error (a script running
// the command line, the window's log). Each line leaves in one write, so
// that a reader never sees part of one, and lines of jobs or programs that
// share the stream never run into each other. A control character in a line
// (a name with a new line in it, say) is written escaped, so that a line
// stays one.

#include <QString>

namespace velloran {

// Writes line and a new line to standard error.
void PrintErrorLine(const QString &line);

// Writes "program: note" and a new line to standard error.
void PrintProgramNote(const QString &note);

// While one lives, the notes of its thread are dropped: around a call whose
// failure is dropped on purpose, so that no line tells of a failure that
// did not count.
class MutedProgramNotes {
public:
    MutedProgramNotes();
    ~MutedProgramNotes();
    MutedProgramNotes(const MutedProgramNotes &) = delete;
    MutedProgramNotes &operator=(const MutedProgramNotes &) = delete;
};

} // namespace velloran

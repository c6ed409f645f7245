#pragma once

// Looking at other processes from a test: whether one still runs, waiting
// for its end or for a signal to reach it, the offices serving a pipe and
// the pipe files killed offices leave behind.

#include <QString>
#include <QStringList>

#include <vector>

namespace velloran::test {

bool processAlive(qint64 pid);
// Waits, within a bound, until the process has ended.
bool waitUntilProcessEnded(qint64 pid);
// Whether the process has a handler of its own for the signal.
bool catchesSignal(qint64 pid, int signalNumber);
// Waits, within a bound, until no signal of that number is pending for the
// process: its handler has been called.
bool waitUntilSignalTaken(qint64 pid, int signalNumber);

// The offices serving the pipe; not the processes an office forks, which
// carry its command line for a moment.
std::vector<qint64> officesOnPipe(const QString &pipeName);
// The live processes whose command line holds text, such as the offices
// started on the profiles in a folder.
std::vector<qint64> processesMentioning(const QString &text);
// Where the office keeps the socket file of the pipe while it listens: an
// office of this process's user, or of the user named.
QString pipeFileOf(const QString &pipeName);
QString pipeFileOf(const QString &pipeName, uint user);
// The socket files of the user's office pipes.
QStringList pipeSocketsOf(uint user);
// The socket files the process has bound, such as an office's pipe files.
QStringList socketFilesOf(qint64 pid);
// The socket files of the user's office pipes that nobody listens on any
// more: those that offices killed by a test, or ended by a crash, could not
// remove. Without a user, this process's.
void removeStalePipeFiles(uint user);
void removeStalePipeFiles();

} // namespace velloran::test

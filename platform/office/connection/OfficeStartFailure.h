#pragma once

// Why an office this program started ended before it answered. One cause is
// known and named: the office reads the extension cache it shares with the
// whole machine at every start, and aborts when it may not. That cache is
// made by the first office ever started on the machine; made by root with a
// restrictive umask, it shuts every other user out.

#include <QString>

#include <optional>

namespace velloran::office::detail {

// The first of the office's shared extension folders, or of the folders
// above them, that this user may not read or enter; none when it may read
// them all, or they do not exist yet.
std::optional<QString> unreadableSharedFolder(const QString &officeProgram);

// Raises the failure of the office at officeProgram that ended on its own
// while starting, with its exit code (-1 for a signal): naming the folder
// it could not read, when that is why.
[[noreturn]] void raiseOfficeExited(const QString &officeProgram, int exitCode);

} // namespace velloran::office::detail

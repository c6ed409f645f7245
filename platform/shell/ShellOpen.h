#pragma once

// Opens a file with the program that the desktop associates with its content
// type, through GIO. The outcome is a result code in the manner of the
// Windows shell, so that callers can tell the user what went wrong: a value
// above kLastErrorCode means the program was started. The file name is handed
// to the program as an argument of its own, never through a shell.

#include <QString>

namespace velloran::shell {

inline constexpr int kOutOfResources = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;       // the file's folder is missing
inline constexpr int kAccessDenied = 5;
inline constexpr int kBadExecutableFormat = 11;
inline constexpr int kAssociationIncomplete = 27; // the associated program is unusable
inline constexpr int kNoAssociation = 31;
inline constexpr int kLastErrorCode = 32;
inline constexpr int kStarted = 42;
inline constexpr int kAssociated = 43;

// The verb that opens a file with its associated program; also taken when the
// verb is empty. No other verb is associated with any type here.
inline constexpr char kVerbOpen[] = "open";

int OpenWithAssociatedProgram(const QString &fileName, const QString &verb);

// The executable of the program that OpenWithAssociatedProgram would start
// for the file, as its desktop entry names it, in executable; kAssociated,
// or the failure OpenWithAssociatedProgram would report before starting it.
int AssociatedExecutable(const QString &fileName, const QString &verb, QString &executable);

constexpr bool succeeded(int result)
{
    return result > kLastErrorCode;
}

} // namespace velloran::shell

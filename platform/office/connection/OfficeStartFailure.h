#pragma once

// Why an office this program started ended before it answered, or under a
// call. One cause of an end at the start is known and named: the office reads the extension cache it shares with the
// whole machine at every start, and aborts when it may not. That cache is
// made by the first office ever started on the machine; made by root with a
// restrictive umask, it shuts every other user out.

#include "platform/office/connection/OfficeProcess.h"

#include <QString>

#include <cstdint>

#include <optional>

namespace velloran::office::detail {

// The first of the office's shared extension folders, or of the folders
// above them, that this user may not read or enter; none when it may read
// them all, or they do not exist yet.
std::optional<QString> unreadableSharedFolder(const QString &officeProgram);

// How an office of ours that was ended by signal ended, in the user's
// words: for the signals a lack of memory brings, that it ran out of it
// under dataLimit.
QString describeSignalEnd(int signal, std::int64_t dataLimit);

// Raises the failure of the office started on settings that ended on its
// own while starting: naming the folder it could not read or the full disk
// it could not write, when that is why, or the signal that ended it.
[[noreturn]] void raiseOfficeExited(const OfficeSettings &settings, const OfficeProcess &office);

} // namespace velloran::office::detail

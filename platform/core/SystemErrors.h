#pragma once

// The system's reasons for a failed file operation in the program's own
// words: the C library's texts follow the user's locale, and the program
// speaks Chinese whatever the locale is.

#include <QString>

#include <optional>

namespace velloran {

// The reason an errno value gives.
QString SystemErrorText(int error);

// ENOSPC or EDQUOT when the file system of the folder has (nearly) no room
// left for this user: what a write that failed there most likely met.
std::optional<int> SpaceShortage(const QString &folder);

} // namespace velloran

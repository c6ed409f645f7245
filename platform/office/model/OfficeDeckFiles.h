#pragma once

// Failures to open a deck that the layer finds itself, before the office
// sees the file.

#include <QString>

namespace velloran::office::detail {

// Raises the error of Presentations.Open for the file, with the description.
[[noreturn]] void raiseOpenError(const QString &fileName, const QString &description);

} // namespace velloran::office::detail

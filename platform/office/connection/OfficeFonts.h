#pragma once

// The fonts of the office this program starts: the environment that lets it
// see the program's font aliases also where they are not installed. The
// source also tells which families the office drew text with
// (Application::StartFontUseTracking).

#include "platform/office/OfficeConnection.h"

#include <QProcessEnvironment>

namespace velloran::office::detail {

// This process's environment, with fontconfig pointed at a configuration in
// the office's profile that adds the program's aliases to the system's,
// where the system's configuration lacks them.
QProcessEnvironment officeEnvironment(const OfficeSettings &settings);

} // namespace velloran::office::detail

#pragma once

// How a GIO or spawn failure becomes one of the result codes of ShellOpen.h.
// With Qt, include this only where QT_NO_KEYWORDS is defined: GIO uses
// "signals" as a name.

#include <gio/gio.h>

namespace velloran::shell {

int resultForError(const GError &error);

} // namespace velloran::shell

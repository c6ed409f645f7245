#pragma once

// Bringing another program's windows to the front, as a task bar does: the
// windows of an X display (an X session's, or the X server of a Wayland
// desktop) that name the process as theirs are activated through the window
// manager. A native Wayland client cannot be raised by another program.

#include <QtGlobal>

namespace velloran::shell {

// Whether a window of the process was found and asked to the front.
bool RaiseWindowsOf(qint64 pid);

} // namespace velloran::shell

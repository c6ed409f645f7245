#pragma once

// A job that ends while the user looks elsewhere says so: the main window
// asks for attention (an urgency hint on the task bar), and the desktop's
// notification service, where one runs, shows what was written. Nothing
// waits on that service.

#include <QString>

class QWidget;

namespace velloran {

// Whether the user is away from the window: it is minimised, or another
// program is active.
bool InBackground(const QWidget &window);

// Asks for attention for window.
void AlertFinishedJob(QWidget &window);

// One notification over the session bus with the headline and the output's
// file name; silent where there is no bus or no service on it.
void NotifyFinishedJob(const QString &headline, const QString &outputName);

} // namespace velloran

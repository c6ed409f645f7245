#pragma once

#include <QString>

namespace velloran {

// Asks a question in a box that is modal for the whole application, with OK
// and Cancel, the question icon and Cancel as the default. True only for OK;
// Cancel, Escape and closing the box answer false. Needs a QApplication.
bool AskYesNo(const QString &text, const QString &caption);

// Shows an error in a box that is modal for the whole application, with the
// error icon and OK.
void ShowErrorBox(const QString &caption, const QString &text);

} // namespace velloran

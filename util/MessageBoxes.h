#pragma once

#include <QString>

class QWidget;

namespace velloran {

// The boxes stand over the window of owner (null: over no window, for a
// program without one) and are modal for the whole application.

// Asks a question with OK and Cancel, the question icon and Cancel as the
// default. True only for OK; Cancel, Escape and closing the box answer false.
// Needs a QApplication.
bool AskYesNo(const QString &text, const QString &caption, QWidget *owner);

// Shows an error with the error icon and OK.
void ShowErrorBox(const QString &caption, const QString &text, QWidget *owner);

} // namespace velloran

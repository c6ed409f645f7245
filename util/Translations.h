#pragma once

// The texts Qt draws itself (standard buttons, file dialogs) in Simplified
// Chinese, like the program's own.

class QCoreApplication;

namespace velloran {

// Loads Qt's own Simplified Chinese translation and installs it for app.
// Without the translation installed on the system, Qt's texts stay English.
void InstallQtTranslation(QCoreApplication &app);

} // namespace velloran

#pragma once

// What the whole application shares: its title, its icon and the one handler
// behind every command, which shows an error that leaves a command and lets
// the program go on. No exception ever reaches Qt's event loop.

#include <QString>

#include <functional>

class QApplication;
class QWidget;

namespace velloran {

// The text of the taskbar button and the caption of the error boxes.
inline constexpr char kApplicationTitle[] = "Velloran";
inline constexpr char kApplicationIcon[] = ":/icons/velloran.png";

// Names the application, gives it its icon, which its windows show, Qt's
// own texts in Chinese, the window font's family and the icon theme's
// message box icons.
void PrepareApplication(QApplication &app);

// The message, followed by "." when its last byte (UTF-8) sorts after ".".
QString ErrorBoxText(const QString &message);

// The error box: over owner's window, modal for the whole application,
// captioned with the title.
void ShowError(const QString &message, QWidget *owner);

// Runs a command of owner's window; an error that leaves it is shown by
// ShowError over that window.
void runCommand(QWidget *owner, const std::function<void()> &command) noexcept;

} // namespace velloran

/*
 * Turns the result code of a desktop open into a message box. ShellOpen stays silent on success
 * and hands a failed code to ShowShellOpenError, which a caller that found a failure by its own
 * means, as HelpViewer does, can also call directly.
 */
#include "util/Shell.h"

#include "platform/shell/ShellOpen.h"
#include "util/MessageBoxes.h"

namespace velloran {

QString ShellOpenErrorText(int result)
{
    switch (result) {
    case shell::kOutOfResources:
        return QString::fromUtf8(kShellOutOfResources);
    case shell::kFileNotFound:
        return QString::fromUtf8(kShellFileNotFound);
    case shell::kPathNotFound:
        return QString::fromUtf8(kShellPathNotFound);
    case shell::kBadExecutableFormat:
        return QString::fromUtf8(kShellBadFormat);
    case shell::kAssociationIncomplete:
        return QString::fromUtf8(kShellAssociationIncomplete);
    // A code without a text of its own gets the general one, so the box is never blank.
    default:
        return QString::fromUtf8(kShellRunFailed);
    }
}

void ShowShellOpenError(const QString &fileName, int result, QWidget *owner)
{
    ShowErrorBox(QString::fromUtf8(kOpenFileCaption) + fileName, ShellOpenErrorText(result), owner);
}

void ShellOpen(const QString &fileName, const QString &verb, QWidget *owner)
{
    const int result = shell::OpenWithAssociatedProgram(fileName, verb);
    if (!shell::succeeded(result))
        ShowShellOpenError(fileName, result, owner);
}

} // namespace velloran

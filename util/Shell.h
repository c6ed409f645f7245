#pragma once

// The shell helpers behind the main window's commands. Each reports its own
// failures in a message box and never raises.

#include <QString>

class QWidget;

namespace velloran {

inline constexpr char kOpenFileCaption[] = "打开文件";
inline constexpr char kShellOutOfResources[] = "操作系统内存资源不足！";
inline constexpr char kShellFileNotFound[] = "文件找不到！";
inline constexpr char kShellPathNotFound[] = "路径找不到！";
inline constexpr char kShellBadFormat[] = "文件执行格式错误，不能打开！";
inline constexpr char kShellAssociationIncomplete[] = "文件名错误！";
inline constexpr char kShellRunFailed[] = "文件运行错误！";

// Opens the file with the program associated with it. On failure shows an
// error box over owner, captioned kOpenFileCaption followed by the file name.
void ShellOpen(const QString &fileName, const QString &verb, QWidget *owner);

// The box ShellOpen shows for a failed result code.
void ShowShellOpenError(const QString &fileName, int result, QWidget *owner);

// The message ShellOpen shows for a failed result code.
QString ShellOpenErrorText(int result);

} // namespace velloran

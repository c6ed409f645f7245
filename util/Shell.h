#pragma once

// The shell helpers behind the main window's commands. Each reports its own
// failures in a message box and never raises.

#include <QByteArray>
#include <QString>

#include <optional>

namespace velloran {

inline constexpr char kOpenFileCaption[] = "打开文件";
inline constexpr char kShellOutOfResources[] = "操作系统内存资源不足！";
inline constexpr char kShellFileNotFound[] = "文件找不到！";
inline constexpr char kShellPathNotFound[] = "路径找不到！";
inline constexpr char kShellBadFormat[] = "文件执行格式错误，不能打开！";
inline constexpr char kShellAssociationIncomplete[] = "文件名错误！";
inline constexpr char kShellRunFailed[] = "文件运行错误！";

inline constexpr char kVersionErrorCaption[] = "错误";
inline constexpr char kVersionErrorFirstLine[] = "获取产品信息时遇到致命错误，请尝试重新启动软件。";
inline constexpr char kVersionErrorSecondLine[] = "若仍未能解决问题，请联系产品服务人员。";
// The two lines are joined by a carriage return alone.
inline constexpr char kVersionErrorLineBreak[] = "\r";

// Opens the file with the program associated with it. On failure shows an
// error box captioned kOpenFileCaption followed by the file name.
void ShellOpen(const QString &fileName, const QString &verb);

// The message ShellOpen shows for a failed result code.
QString ShellOpenErrorText(int result);

// The file's whole "FileVersion" from the program's string table; none when
// the file has no version information, empty when the table or key is missing.
std::optional<QByteArray> ReadFileVersion(const QString &fileName);

// The file's "FileVersion" from the program's string table, cut after the
// first dot and the byte that follows it. A file without version information
// shows an error box and gives an empty text; a missing table or key gives an
// empty text silently.
QString GetVersionString(const QString &fileName);

// The cut: the bytes up to and including the first ".", and one more; the
// first byte alone when there is no ".".
QByteArray ShortenVersion(const QByteArray &version);

} // namespace velloran

#pragma once

// The program's version as the window's caption and the command line show it,
// read from the version information embedded in a program file.

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace velloran {

inline constexpr char kVersionErrorCaption[] = "错误";
inline constexpr char kVersionErrorFirstLine[] = "获取产品信息时遇到致命错误，请尝试重新启动软件。";
inline constexpr char kVersionErrorSecondLine[] = "若仍未能解决问题，请联系产品服务人员。";
// The two lines are joined by a carriage return alone.
inline constexpr char kVersionErrorLineBreak[] = "\r";

// The file's whole "FileVersion" from the program's string table; none when
// the file has no version information, empty when the table or key is missing.
std::optional<QByteArray> ReadFileVersion(const QString &fileName);

// The file's "FileVersion" from the program's string table, cut after the
// first dot and the byte that follows it. A file without version information
// shows an error box over boxOwner and gives an empty text; a missing table
// or key gives an empty text silently.
QString GetVersionString(const QString &fileName, QWidget *boxOwner);

// The cut: the bytes up to and including the first ".", and one more; the
// first byte alone when there is no ".".
QByteArray ShortenVersion(const QByteArray &version);

} // namespace velloran

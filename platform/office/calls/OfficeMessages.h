#pragma once

// The office layer's texts. Each "%s" takes a name or the office's own
// description of a failure, in order.

#include <QString>

#include <cstdint>

namespace velloran::office::messages {

// A size as the messages give it: whole mebibytes.
QString Mebibytes(std::uint64_t bytes);

inline const QString ConnectFailed = QStringLiteral("无法连接办公套件：%s");
inline const QString OfficeMissing = QStringLiteral("找不到办公套件程序 \"%s\"，请安装 LibreOffice Impress");
inline const QString OfficeStartFailed = QStringLiteral("无法启动办公套件 \"%s\"：%s");
inline const QString OfficeExited = QStringLiteral("办公套件启动后意外退出（退出码 %s）");
inline const QString SharedFolderUnreadable
    = QStringLiteral("办公套件启动后意外退出：本用户无法读取或进入它与所有用户共用的文件夹 \"%s\"，请管理员允许所有用户读取和进入该文件夹");
inline const QString OfficeNoAnswer = QStringLiteral("办公套件在 %s 秒内没有应答");
inline const QString ProfileFailed = QStringLiteral("无法创建办公套件的配置文件夹 \"%s\"");
inline const QString TempFolderFailed = QStringLiteral("无法清空或创建办公套件的临时文件夹 \"%s\"");
inline const QString NoSpaceIn = QStringLiteral("磁盘空间不足：文件夹 \"%s\" 所在的磁盘已写满");
// How an office of ours ended under a signal. The kernel's out-of-memory
// killer sends SIGKILL; an allocation refused under the office's data limit
// aborts it, as its crash handler ends every crash.
inline const QString OfficeEndedBySignal = QStringLiteral("办公套件被信号 %s（%s）结束");
inline const QString OfficeKilled
    = QStringLiteral("办公套件被信号 %s 结束，多半是内存用尽：每个办公套件最多可用 %s MiB，系统内存不足时内核也会结束它");
inline const QString OfficeAborted = QStringLiteral("办公套件异常中止（信号 %s）：它崩溃了，或是内存用尽（每个办公套件最多可用 %s MiB）");
inline const QString OfficeMemoryRefused = QStringLiteral("办公套件的内存不够用（每个办公套件最多可用 %s MiB）");
inline const QString NotConnected = QStringLiteral("尚未连接办公套件");

// How a new presentation, not yet saved, is named in messages.
inline const QString Untitled = QStringLiteral("新演示文稿");

inline const QString OpenFailed = QStringLiteral("无法打开演示文稿 \"%s\"：%s");
inline const QString CreateFailed = QStringLiteral("无法新建演示文稿：%s");
inline const QString SaveFailed = QStringLiteral("无法保存演示文稿 \"%s\"：%s");
inline const QString CloseFailed = QStringLiteral("无法关闭演示文稿 \"%s\"：%s");
inline const QString SlidesFailed = QStringLiteral("无法读取演示文稿 \"%s\" 的幻灯片：%s");
inline const QString PageSetupFailed = QStringLiteral("无法读取或设置演示文稿 \"%s\" 的幻灯片大小：%s");
inline const QString SlideAddFailed = QStringLiteral("无法在演示文稿 \"%s\" 中添加幻灯片：%s");
inline const QString ExportFailed = QStringLiteral("无法将幻灯片导出为图片 \"%s\"：%s");
inline const QString ShapesFailed = QStringLiteral("无法读取幻灯片上的形状：%s");
inline const QString FontsFailed = QStringLiteral("无法得知办公套件绘制文字所用的字体：%s");
inline const QString ShapeNotFound = QStringLiteral("幻灯片上没有名为 \"%s\" 的形状");
inline const QString ShapeDeleteFailed = QStringLiteral("无法删除形状 \"%s\"：%s");
inline const QString SlidePropertyFailed = QStringLiteral("无法设置幻灯片的属性：%s");
inline const QString BackgroundFailed = QStringLiteral("无法设置幻灯片的背景：%s");
inline const QString PictureFailed = QStringLiteral("无法将图片 \"%s\" 设为幻灯片背景：%s");

// Descriptions of failures that the layer finds itself.
inline const QString FileMissing = QStringLiteral("文件不存在");
inline const QString IsFolder = QStringLiteral("这是一个文件夹，不是文件");
inline const QString FileEmpty = QStringLiteral("文件是空的");
// Names what the file is instead, from the kinds below.
inline const QString NotDeckFile = QStringLiteral("这不是演示文稿文件，而是%s");
inline const QString FifoKind = QStringLiteral("命名管道");
inline const QString DeviceKind = QStringLiteral("设备文件");
inline const QString SocketKind = QStringLiteral("套接字");
inline const QString UnpacksTooLarge = QStringLiteral("其中压缩的内容解压后共 %s MiB，超过上限 %s MiB");
inline const QString EntryTooDense = QStringLiteral("其中一项解压后有 %s MiB，是压缩后的 %s 倍，超过上限 %s 倍");
inline const QString NotPresentation = QStringLiteral("文件不是演示文稿");
inline const QString PasswordProtected = QStringLiteral("演示文稿有密码保护");
inline const QString Unreadable = QStringLiteral("办公套件无法读取该文件");
inline const QString FolderMissing = QStringLiteral("文件夹 \"%s\" 不存在");
inline const QString NotWritten = QStringLiteral("办公套件没有写出文件");
inline const QString DiskFull = QStringLiteral("磁盘空间不足");
inline const QString WriteRefused = QStringLiteral("无法写入文件");
inline const QString AccessDenied = QStringLiteral("没有访问权限");
inline const QString IoFailed = QStringLiteral("办公套件读写文件出错（错误码 %s）");
inline const QString OfficeGone = QStringLiteral("办公套件已退出或连接已断开");
inline const QString OfficeFailed = QStringLiteral("办公套件内部出错（详情见标准错误输出）");
// The line on standard error that keeps the office's own words of a failure
// beside the message the user saw.
inline const QString OfficeTextLogged = QStringLiteral("办公套件原文：%s（%s）");
inline const QString OfficeHungEnded = QStringLiteral("办公套件没有响应（等了 %s 秒），已将它结束");
inline const QString OfficeCrashedEnded = QStringLiteral("办公套件崩溃后停住了，已将它结束");
inline const QString OfficeHungLeft = QStringLiteral("办公套件没有响应（等了 %s 秒）；它不是本程序启动的，没有结束它");
inline const QString ObjectClosed = QStringLiteral("演示文稿或其中的对象已经关闭");
inline const QString IndexOutOfRange = QStringLiteral("序号 %s 超出范围（共 %s 个）");
inline const QString InsertFirstUnsupported = QStringLiteral("办公套件只能在已有幻灯片之后插入新幻灯片");
inline const QString LayoutUnsupported = QStringLiteral("不支持版式 %s");
inline const QString FormatUnsupported = QStringLiteral("不支持文件格式 %s");
inline const QString PictureFormatUnsupported = QStringLiteral("不支持图片格式 \"%s\"");
inline const QString PictureSizeInvalid = QStringLiteral("图片尺寸 %s × %s 无效");
inline const QString TransparencyOutOfRange = QStringLiteral("透明度 %s 不在 0 到 1 之间");
inline const QString PictureUnreadable = QStringLiteral("办公套件无法读取该图片");

} // namespace velloran::office::messages

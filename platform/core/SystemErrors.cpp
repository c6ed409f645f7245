#include "platform/core/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <array>
#include <cerrno>
#include <sys/statvfs.h>

namespace velloran {

namespace {

struct ErrorText {
    int error;
    const char16_t *text;
};

constexpr std::array kErrorTexts{
    ErrorText{ENOENT, u"文件或文件夹不存在"},
    ErrorText{EACCES, u"没有访问权限"},
    ErrorText{EPERM, u"不允许这样操作"},
    ErrorText{ENOSPC, u"磁盘空间不足"},
    ErrorText{EDQUOT, u"超出了磁盘配额"},
    ErrorText{EROFS, u"文件系统是只读的"},
    ErrorText{EISDIR, u"这是一个文件夹，不是文件"},
    ErrorText{ENOTDIR, u"路径中有一部分不是文件夹"},
    ErrorText{ENAMETOOLONG, u"文件名太长"},
    ErrorText{EEXIST, u"文件已存在"},
    ErrorText{EXDEV, u"不能跨文件系统移动文件"},
    ErrorText{EBUSY, u"文件正被使用"},
    ErrorText{ETXTBSY, u"文件正被使用"},
    ErrorText{ELOOP, u"符号链接太多，形成了循环"},
    ErrorText{EIO, u"磁盘读写出错"},
    ErrorText{EMFILE, u"打开的文件太多"},
    ErrorText{ENFILE, u"打开的文件太多"},
    ErrorText{ENOMEM, u"内存不足"},
};
const QString kOtherError = QStringLiteral("系统错误（错误码 %1）");

// Less room than this, and a failed write most likely ran out of it: a few
// times a picture deck of ten slides, which the office writes twice (first
// a copy of its own).
constexpr qint64 kLowSpaceBytes = 16LL * 1024 * 1024;
// A write of this size tells a quota from room on the disk.
constexpr qint64 kProbeBytes = 64 * 1024;

std::optional<int> probeWrite(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".space-XXXXXX")));
    if (!probe.open())
        return std::nullopt;
    const QByteArray block(kProbeBytes, '\0');
    errno = 0;
    if (probe.write(block) == kProbeBytes && probe.flush())
        return std::nullopt;
    if (errno == ENOSPC || errno == EDQUOT)
        return errno;
    return std::nullopt;
}

} // namespace

QString SystemErrorText(int error)
{
    for (const ErrorText &known : kErrorTexts) {
        if (known.error == error)
            return QString::fromUtf16(known.text);
    }
    return kOtherError.arg(error);
}

std::optional<int> SpaceShortage(const QString &folder)
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0 || (disk.f_flag & ST_RDONLY) != 0)
        return std::nullopt;
    if (static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize) < kLowSpaceBytes)
        return ENOSPC;
    return probeWrite(folder);
}

} // namespace velloran

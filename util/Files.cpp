#include "util/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <exception>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloran {

namespace {

constexpr QChar kSeparator = QLatin1Char('/');
constexpr QChar kHiddenMark = QLatin1Char('.');

// Every entry, hidden and special ones and broken links included.
constexpr QDir::Filters kEveryEntry =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Upper case for the letters a to z only, as file name extensions are compared.
QString asciiUpper(QString text)
{
    for (QChar &c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return text;
}

bool endsWithExtension(const QString &path, const QString &ext)
{
    return asciiUpper(path.right(ext.size())) == asciiUpper(ext);
}

// The read-only attribute is the owner's write bit.
void clearReadOnly(const QString &file)
{
    const QFileDevice::Permissions permissions = QFile::permissions(file);
    if (!permissions.testFlag(QFileDevice::WriteOwner))
        QFile::setPermissions(file, permissions | QFileDevice::WriteOwner);
}

bool isRealFolder(const QFileInfo &info)
{
    return info.isDir() && !info.isSymLink();
}

// Immutable or append-only, which stops root too. A file whose attributes
// cannot be read (no right to open it, a file system without them) counts as
// neither: the rename itself will tell.
bool hasFixedAttribute(const QByteArray &name)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// In a sticky folder only the owner of a file, the folder's owner or root
// may take the file's name.
bool stickyFolderForbids(const struct stat &folder, const struct stat &file)
{
    const uid_t user = ::geteuid();
    return (folder.st_mode & S_ISVTX) != 0 && user != 0 && user != folder.st_uid && user != file.st_uid;
}

} // namespace

QString WithSeparator(const QString &folder)
{
    return folder.endsWith(kSeparator) ? folder : folder + kSeparator;
}

bool IsReadOnly(const QString &name)
{
    return !QFileInfo(name).permission(QFileDevice::WriteOwner);
}

bool CanBeReplaced(const QString &name)
{
    const QByteArray file = QFile::encodeName(name);
    const QByteArray folder = QFile::encodeName(QFileInfo(name).absolutePath());
    struct stat fileStatus {};
    struct stat folderStatus {};
    if (::lstat(file.constData(), &fileStatus) != 0 || ::stat(folder.constData(), &folderStatus) != 0)
        return false;
    return ::access(folder.constData(), W_OK | X_OK) == 0 && !stickyFolderForbids(folderStatus, fileStatus)
        && !hasFixedAttribute(file);
}

namespace {

// The kernel's own link to the image, so that no application object is
// needed; opening it opens the image even where its path leads nowhere.
const QString kOwnImage = QStringLiteral("/proc/self/exe");

} // namespace

QString GetAppPath()
{
    return QFileInfo(kOwnImage).canonicalFilePath();
}

QString GetAppImage()
{
    return kOwnImage;
}

QString GetAppDir()
{
    const QString path = GetAppPath();
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ChangeFileExt(const QString &name, const QString &ext)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (dot > slash)
        return name.left(dot) + ext;
    return name + ext;
}

void FindFilesByExt(const QString &folder, QStringList &list, const QString &ext, bool recurse)
{
    const QString base = WithSeparator(folder);
    QDirIterator entries(base, kEveryEntry);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (!name.startsWith(kHiddenMark)) {
            const QString path = base + name;
            if (recurse && isRealFolder(entries.fileInfo()))
                FindFilesByExt(path, list, ext, recurse);
            if (endsWithExtension(path, ext))
                list.append(path);
        }
    }
}

int DeleteFolderTree(const QString &folder)
{
    // Without a trailing separator and with "." and ".." taken as written, the
    // name's last component is looked at itself: a link there is not followed.
    const QString name = QDir::cleanPath(folder);
    const QFileInfo info(name);
    if (info.isSymLink()) {
        QFile::remove(name);
        return 0;
    }
    if (!info.isDir())
        return 0;
    try {
        const QString base = WithSeparator(name);
        QDirIterator entries(base, kEveryEntry);
        while (entries.hasNext()) {
            entries.next();
            const QFileInfo info = entries.fileInfo();
            const QString path = base + entries.fileName();
            if (isRealFolder(info)) {
                if (DeleteFolderTree(path) == -1)
                    break;
                continue;
            }
            // A link's permissions are its target's: only a file of our own is changed.
            if (!info.isSymLink())
                clearReadOnly(path);
            if (!QFile::remove(path))
                break;
        }
        QDir().rmdir(base);
        return 0;
    } catch (const std::exception &) {
        return -1;
    }
}

} // namespace velloran

#include "platform/core/FileLock.h"

#include "platform/core/FileDescriptor.h"
#include "platform/core/PrivateFiles.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace velloran {

namespace {

// What a holder writes into the file: "velloran <pid>\n".
const QByteArray kContentPrefix = QByteArrayLiteral("velloran ");
const QRegularExpression kHolderContent(QStringLiteral(R"(^velloran \d+\n$)"));
// Longer than any content a holder writes.
constexpr qsizetype kContentLimit = 64;
// Never blocks on a FIFO, never follows a link.
constexpr int kOpenFlags = O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool holdsHolderContent(int fd)
{
    QByteArray content(kContentLimit, '\0');
    const ssize_t length = ::pread(fd, content.data(), content.size(), 0);
    if (length <= 0)
        return false;
    content.truncate(length);
    return kHolderContent.match(QString::fromLatin1(content)).hasMatch();
}

void writeHolderContent(int fd)
{
    const QByteArray content = kContentPrefix + QByteArray::number(::getpid()) + '\n';
    if (::ftruncate(fd, 0) == 0)
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, content.constData(), content.size(), 0);
}

} // namespace

FileLock::FileLock(QString path) : path_(std::move(path)) {}

FileLock::~FileLock()
{
    release();
}

FileLock::Attempt FileLock::fail()
{
    error_ = errno;
    return Attempt::Failed;
}

FileLock::Attempt FileLock::tryLock()
{
    if (isLocked())
        return Attempt::Locked;
    const QByteArray name = QFile::encodeName(path_);
    for (;;) {
        bool created = false;
        int fd = ::open(name.constData(), kOpenFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(name.constData(), kOpenFlags | O_CREAT | O_EXCL, kPrivateFileMode);
            if (fd < 0 && errno == EEXIST)
                continue;
            created = fd >= 0;
        }
        if (fd < 0 && errno != ELOOP)
            return fail();
        FileDescriptor file(fd);
        struct stat opened {};
        if (fd >= 0 && ::fstat(fd, &opened) != 0)
            return fail();
        // A link, or a file that is also known by another name, would carry
        // what this lock writes elsewhere: its name is taken back.
        if (fd < 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1) {
            if (::unlink(name.constData()) != 0 && errno != ENOENT)
                return fail();
            tookOver_ = true;
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return errno == EWOULDBLOCK ? Attempt::Busy : fail();
        // The holder before removed the file as it let go: this lock is then
        // on a file that nobody else will open.
        struct stat named {};
        if (::stat(name.constData(), &named) != 0 || !sameFile(named, opened))
            continue;
        if (!created && !holdsHolderContent(fd))
            tookOver_ = true;
        ::fchmod(fd, kPrivateFileMode);
        writeHolderContent(fd);
        file_ = std::move(file);
        return Attempt::Locked;
    }
}

bool FileLock::abandoned(int descriptor)
{
    struct stat opened {};
    return ::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1
        && opened.st_uid == ::geteuid() && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0
        && holdsHolderContent(descriptor);
}

void FileLock::release()
{
    if (!isLocked())
        return;
    // Removed while still held, so that nobody takes a lock on it meanwhile
    // that a new file of the same name would not know of.
    ::unlink(QFile::encodeName(path_).constData());
    file_ = FileDescriptor();
}

} // namespace velloran

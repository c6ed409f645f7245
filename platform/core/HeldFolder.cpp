#include "platform/core/HeldFolder.h"

#include "platform/core/FileDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velloran {

namespace {

constexpr char kLockName[] = ".lock";
const QString kPlaceholder = QStringLiteral("XXXXXX");
// What QTemporaryDir puts in the placeholder's place.
const QString kPlaceholderPattern = QStringLiteral("[A-Za-z0-9]{6}");
// A link is neither opened nor followed.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Open for writing, which an exclusive lock over NFS needs.
constexpr int kLockFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

struct CloseListing {
    void operator()(DIR *listing) const { ::closedir(listing); }
};

const QString &templateFor(const QString &templatePath)
{
    RemoveAbandonedFolders(templatePath);
    return templatePath;
}

// The names of the entries in the folder open as folder, read before any is
// removed.
std::vector<std::string> entriesOf(int folder)
{
    std::vector<std::string> names;
    const int listed = ::dup(folder);
    if (listed < 0)
        return names;
    const std::unique_ptr<DIR, CloseListing> listing(::fdopendir(listed));
    if (!listing) {
        ::close(listed);
        return names;
    }
    while (const dirent *entry = ::readdir(listing.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    return names;
}

// Everything in the folder: a link goes itself, a folder with its contents.
void removeContents(int folder)
{
    for (const std::string &name : entriesOf(folder)) {
        if (::unlinkat(folder, name.c_str(), 0) == 0 || errno != EISDIR)
            continue;
        const FileDescriptor inner(::openat(folder, name.c_str(), kFolderFlags));
        if (inner.valid())
            removeContents(inner.get());
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

void removeIfAbandoned(int parent, const std::string &name)
{
    const FileDescriptor folder(::openat(parent, name.c_str(), kFolderFlags));
    struct stat status {};
    if (!folder.valid() || ::fstat(folder.get(), &status) != 0 || status.st_uid != ::geteuid())
        return;
    // Kept while the folder goes, so that no other run takes it meanwhile.
    const FileDescriptor lock(::openat(folder.get(), kLockName, kLockFlags));
    if (!lock.valid() || !FileLock::abandoned(lock.get()))
        return;
    removeContents(folder.get());
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

} // namespace

HeldFolder::HeldFolder(const QString &templatePath)
    : folder_(templateFor(templatePath)), lock_(folder_.filePath(QLatin1String(kLockName)))
{
    if (!folder_.isValid()) {
        error_ = errno;
        return;
    }
    const FileLock::Attempt attempt = lock_.tryLock();
    if (attempt == FileLock::Attempt::Failed)
        error_ = lock_.error();
    else if (attempt == FileLock::Attempt::Busy)
        error_ = EWOULDBLOCK;
}

void RemoveAbandonedFolders(const QString &templatePath)
{
    const QFileInfo place(templatePath);
    const FileDescriptor parent(::open(QFile::encodeName(place.absolutePath()).constData(), kFolderFlags));
    if (!parent.valid())
        return;
    const QString prefix = place.fileName().chopped(kPlaceholder.size());
    const QRegularExpression ours(QLatin1Char('^') + QRegularExpression::escape(prefix) + kPlaceholderPattern
                                  + QLatin1Char('$'));
    for (const std::string &name : entriesOf(parent.get())) {
        if (ours.match(QFile::decodeName(name.c_str())).hasMatch())
            removeIfAbandoned(parent.get(), name);
    }
}

} // namespace velloran

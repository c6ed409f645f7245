#include "platform/office/connection/OfficeStartFailure.h"

#include "platform/core/AppError.h"
#include "platform/core/SystemErrors.h"
#include "platform/office/calls/OfficeMessages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velloran::office::detail {

namespace {

// The shared extension cache, from the office's program folder; an
// installation may keep it elsewhere behind a link (Debian: /var/spool).
const QString kSharedCache = QStringLiteral("/../share/uno_packages/cache");
const QString kRoot = QStringLiteral("/");

QString sharedCacheFolder(const QString &officeProgram)
{
    const QFileInfo cache(QFileInfo(officeProgram).absolutePath() + kSharedCache);
    return QDir::cleanPath(cache.isSymLink() ? cache.symLinkTarget() : cache.absoluteFilePath());
}

// The folders from the root down to folder, then those below it.
QStringList foldersThrough(const QString &folder)
{
    QStringList folders;
    for (QString path = folder; path != kRoot; path = QFileInfo(path).path())
        folders.prepend(path);
    QDirIterator below(folder, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (below.hasNext())
        folders << below.next();
    return folders;
}

// A folder that is missing counts as readable: the office makes it.
bool refused(const QString &folder)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), R_OK | X_OK, AT_EACCESS) != 0 && errno == EACCES;
}

} // namespace

std::optional<QString> unreadableSharedFolder(const QString &officeProgram)
{
    for (const QString &folder : foldersThrough(sharedCacheFolder(officeProgram))) {
        if (refused(folder))
            return folder;
    }
    return std::nullopt;
}

QString describeSignalEnd(int signal, std::int64_t dataLimit)
{
    const QString name = QStringLiteral("SIG") + QString::fromLatin1(::sigabbrev_np(signal));
    const QString limit = messages::Mebibytes(static_cast<std::uint64_t>(dataLimit));
    if (signal == SIGKILL)
        return formatMessage(messages::OfficeKilled, {name, limit});
    if (signal == SIGABRT)
        return formatMessage(messages::OfficeAborted, {name, limit});
    return formatMessage(messages::OfficeEndedBySignal, {name, QString::fromLocal8Bit(::sigdescr_np(signal))});
}

void raiseOfficeExited(const OfficeSettings &settings, const OfficeProcess &office)
{
    if (const std::optional<QString> folder = unreadableSharedFolder(settings.officeProgram))
        throw AppError(formatMessage(messages::SharedFolderUnreadable, {*folder}));
    if (const std::optional<int> signal = office.endSignal())
        throw AppError(describeSignalEnd(*signal, office.dataLimit()));
    // The office gives up, with a code of its own, when it cannot write its
    // profile or its temporary files.
    for (const QString &folder : {settings.profileDir, officeTempFolder(settings)}) {
        if (SpaceShortage(folder))
            throw AppError(formatMessage(messages::NoSpaceIn, {folder}));
    }
    throw AppError(formatMessage(messages::OfficeExited, {QString::number(office.exitCode())}));
}

} // namespace velloran::office::detail

/*
 * Chooses the folders the program reads and writes, from the environment, the user's account and
 * what is writable. The two FillIn functions change the process environment itself, and the later
 * lookups, Qt's included, read it from there. HOME therefore has to be filled in first: the
 * program's own runtime folder lies under the cache folder, which may be derived from HOME. The
 * locations kept for the whole process are worked out once, at their first use.
 */
#include "util/FileLocations.h"

#include "platform/core/PrivateFiles.h"
#include "util/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloran {

namespace {

const QString kProgramFolderName = QStringLiteral("velloran/");
const QString kCacheVariable = QStringLiteral("XDG_CACHE_HOME");
const QString kConfigVariable = QStringLiteral("XDG_CONFIG_HOME");
constexpr char kRuntimeVariable[] = "XDG_RUNTIME_DIR";
constexpr char kHomeVariableName[] = "HOME";
const QString kHomeVariable = QString::fromLatin1(kHomeVariableName);
const QString kDefaultCache = QStringLiteral("/.cache/");
const QString kDefaultConfig = QStringLiteral("/.config/");
const QString kInstalledDataFolder = QStringLiteral(VELLORAN_DATA_FROM_PROGRAM);
const QString kHelpFileExt = QStringLiteral(".chm");
constexpr uid_t kRootUser = 0;
const QString kOwnRuntimeFolder = QStringLiteral("runtime");
// Leaves out the file type and the set-id and sticky bits, so that only the rwx bits are compared.
constexpr mode_t kPermissionBits = 0777;

// An XDG base folder: the variable when it holds an absolute path (the
// standard says to ignore a relative one), else its default under HOME.
QString xdgBase(const QProcessEnvironment &environment, const QString &variable, const QString &fallback)
{
    // An unset variable gives an empty string, which is not absolute either: with HOME=/home/u,
    // both an unset XDG_CACHE_HOME and one set to "cache" give /home/u/.cache/.
    const QString value = environment.value(variable);
    if (QFileInfo(value).isAbsolute())
        return WithSeparator(value);
    return environment.value(kHomeVariable) + fallback;
}

// As Qt takes it: a folder, not a link, the user's and for the user alone.
bool usableRuntimeFolder(const QString &folder)
{
    // lstat does not follow a link, so a link to a good folder fails S_ISDIR and is refused.
    struct stat status {};
    return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &status) == 0
        && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & kPermissionBits) == kPrivateFolderMode;
}

QString ownRuntimeFolder()
{
    return ProgramCacheFolder() + kOwnRuntimeFolder;
}

} // namespace

void FillInHome()
{
    if (!qEnvironmentVariableIsEmpty(kHomeVariableName))
        return;
    // The record belongs to the C library and a later call may overwrite it; qputenv copies the
    // string, so nothing points into it afterwards.
    const passwd *user = ::getpwuid(::geteuid());
    if (user && user->pw_dir && *user->pw_dir)
        qputenv(kHomeVariableName, user->pw_dir);
}

void FillInRuntimeFolder()
{
    if (usableRuntimeFolder(qEnvironmentVariable(kRuntimeVariable)))
        return;
    const QString own = ownRuntimeFolder();
    // Checked again once made, so the variable is set only to a folder that passes the same test
    // as an inherited one; otherwise it stays as it was.
    if (MakePrivateFolder(own) && usableRuntimeFolder(own))
        qputenv(kRuntimeVariable, QFile::encodeName(own));
}

bool IsWritableFolder(const QString &folder)
{
    return !IsReadOnly(folder) && ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

FileLocations LocateFiles(const QString &appDir, const QProcessEnvironment &environment)
{
    // Root may write every folder, the system's own included: that it can
    // write the program's folder says nothing about whose folder it is.
    if (::geteuid() != kRootUser && IsWritableFolder(appDir))
        return {appDir, appDir};
    // With HOME=/root and neither variable set, root gets /root/.cache/velloran/ and
    // /root/.config/velloran/, even where the program's folder is writable.
    return {xdgBase(environment, kCacheVariable, kDefaultCache) + kProgramFolderName,
            xdgBase(environment, kConfigVariable, kDefaultConfig) + kProgramFolderName};
}

QString ProposedOutputFolder(const QString &sourceFolder)
{
    for (const QString &folder : {sourceFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                  QDir::homePath()}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && IsWritableFolder(folder))
            return folder;
    }
    // With no writable candidate the source's folder is still proposed, so a caller can't take the
    // result as writable.
    return sourceFolder;
}

QString ProgramCacheFolder()
{
    return WithSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)) + kProgramFolderName;
}

QString RuntimeFolder()
{
    // Neither a display nor a bus listens in the program's own.
    const QString folder = qEnvironmentVariable(kRuntimeVariable);
    // Compares with the path that FillInRuntimeFolder sets, so both must take it from
    // ownRuntimeFolder. Empty means that no session folder was given.
    return folder == ownRuntimeFolder() ? QString() : folder;
}

const FileLocations &AppFileLocations()
{
    // Initialised once, even with several threads calling; changes to the environment after the
    // first call have no effect here.
    static const FileLocations locations = LocateFiles(GetAppDir(), QProcessEnvironment::systemEnvironment());
    return locations;
}

QString HelpFileFor(const QString &programPath)
{
    const QString beside = ChangeFileExt(programPath, kHelpFileExt);
    if (QFileInfo::exists(beside))
        return beside;
    const QFileInfo besideInfo(beside);
    const QString installed = WithSeparator(besideInfo.path()) + kInstalledDataFolder + besideInfo.fileName();
    // When neither file exists the path beside the program is returned, so the result may name a
    // missing file.
    return QFileInfo::exists(installed) ? QDir::cleanPath(installed) : beside;
}

} // namespace velloran

#include "util/FileLocations.h"

#include "util/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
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

// An XDG base folder: the variable when it holds an absolute path (the
// standard says to ignore a relative one), else its default under HOME.
QString xdgBase(const QProcessEnvironment &environment, const QString &variable, const QString &fallback)
{
    const QString value = environment.value(variable);
    if (QFileInfo(value).isAbsolute())
        return WithSeparator(value);
    return environment.value(kHomeVariable) + fallback;
}

} // namespace

void FillInHome()
{
    if (!qEnvironmentVariableIsEmpty(kHomeVariableName))
        return;
    const passwd *user = ::getpwuid(::geteuid());
    if (user && user->pw_dir && *user->pw_dir)
        qputenv(kHomeVariableName, user->pw_dir);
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
    return sourceFolder;
}

QString ProgramCacheFolder()
{
    return WithSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)) + kProgramFolderName;
}

QString RuntimeFolder()
{
    return qEnvironmentVariable(kRuntimeVariable);
}

const FileLocations &AppFileLocations()
{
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
    return QFileInfo::exists(installed) ? QDir::cleanPath(installed) : beside;
}

} // namespace velloran

/*
 * Sets up a private desktop below a folder of the test's choice, so that opening a text or help
 * file starts a script that records the call. Programs, desktop entries and default choices are
 * written first; then the XDG variables are pointed at them, which affects this process and those
 * it starts later. The paths a test needs are kept in one shared object that desktopEnvironment
 * hands out, so the setup has to run before they are used.
 */
#include "tests/shell/DesktopEnvironment.h"

#include "tests/shell/ElfFiles.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace velloran::test {
namespace {

constexpr char kSystemMimeDatabase[] = "/usr/share/mime";
constexpr char kDesktopFileName[] = "velloran-test-viewer.desktop";
constexpr char kHelpDesktopFileName[] = "velloran-test-help-viewer.desktop";
constexpr char kRealHelpViewer[] = "/usr/bin/xchm";

DesktopEnvironment environment;

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create " + path.toStdString());
}

// A script of the test's own, with a desktop entry that opens the content
// type with it.
void installProgram(const QString &dataHome, const QString &program, const QString &script, const char *desktopFile,
                    const char *contentType)
{
    writeFile(program, script.toUtf8());
    // The desktop entry runs the script directly, so it needs the execute permission.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QString's arg fills in only numbered places, so %f survives for the program that launches
    // the entry, which replaces it with the file to open.
    writeFile(dataHome + QStringLiteral("/applications/") + QLatin1String(desktopFile),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Velloran test program\n"
                             "Exec=%1 %f\nMimeType=%2;\nNoDisplay=true\n")
                  .arg(program, QLatin1String(contentType))
                  .toUtf8());
}

} // namespace

// The root must not have been used for this before: QFile::link doesn't replace an existing link,
// so a second run on the same folder throws.
void setUpDesktopEnvironment(const QString &root)
{
    environment.root = root;
    environment.markerFile = root + QStringLiteral("/opened-file");
    const QString dataHome = root + QStringLiteral("/data");
    const QString configHome = root + QStringLiteral("/config");
    const QString dataDirs = root + QStringLiteral("/system-data");
    const QString configDirs = root + QStringLiteral("/system-config");
    for (const QString &folder : {dataHome + QStringLiteral("/applications"), configHome, dataDirs, configDirs})
        makeFolder(folder);
    // The content types still come from the system's database.
    if (!QFile::link(QLatin1String(kSystemMimeDatabase), dataDirs + QStringLiteral("/mime")))
        throw std::runtime_error("cannot link the MIME database");

    // Writes its first argument to the marker in one step, so that the test
    // never reads half of it.
    installProgram(dataHome, root + QStringLiteral("/viewer.sh"),
                   QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n")
                       .arg(environment.markerFile),
                   kDesktopFileName, "text/plain");

    environment.helpStarts = root + QStringLiteral("/help-starts");
    environment.helpHold = root + QStringLiteral("/help-hold");
    environment.realHelpViewer = root + QStringLiteral("/real-help-viewer");
    makeFolder(root + QStringLiteral("/bin"));
    // If real-help-viewer exists, the script turns into the real program, called by its full path
    // because the script is named xchm too. Otherwise it appends the file and the configuration
    // folder it was given to help-starts, then reads a line from help-hold. With a FIFO there, the
    // script stays alive until a line arrives or the writing end closes.
    installProgram(dataHome, root + QStringLiteral("/bin/xchm"),
                   QStringLiteral("#!/bin/sh\n"
                                  "[ -e '%1' ] && exec %2 \"$@\"\n"
                                  "printf '%s %s\\n' \"$1\" \"$XDG_CONFIG_HOME\" >> '%3'\n"
                                  "read line < '%4'\n")
                       .arg(environment.realHelpViewer, QLatin1String(kRealHelpViewer), environment.helpStarts,
                            environment.helpHold),
                   kHelpDesktopFileName, "application/vnd.ms-htmlhelp");

    // The defaults name desktop files, so these names must match the ones installed under the data
    // folder's applications.
    writeFile(configHome + QStringLiteral("/mimeapps.list"),
              QStringLiteral("[Default Applications]\ntext/plain=%1\napplication/vnd.ms-htmlhelp=%2\n")
                  .arg(QLatin1String(kDesktopFileName), QLatin1String(kHelpDesktopFileName))
                  .toUtf8());

    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    // Replaces the system's folders, so programs installed there don't compete for the two content
    // types.
    qputenv("XDG_DATA_DIRS", dataDirs.toUtf8());
    qputenv("XDG_CONFIG_DIRS", configDirs.toUtf8());
    // With a desktop named here, a mimeapps.list specific to that desktop could take precedence
    // over the one written above.
    qunsetenv("XDG_CURRENT_DESKTOP");
    // Keeps GIO on its built-in local file access instead of the gvfs services.
    qputenv("GIO_USE_VFS", "local");
}

const DesktopEnvironment &desktopEnvironment()
{
    return environment;
}

} // namespace velloran::test

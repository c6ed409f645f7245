#pragma once

// Where the program keeps the files it writes. Beside itself when its folder
// can be written by its user; an installed program's folder cannot be, and
// then the user's own XDG base folders take them, as they always do for
// root. Decided once per process.

#include <QProcessEnvironment>
#include <QString>

namespace velloran {

struct FileLocations {
    // The folder that holds the work folder and its lock, ending in "/".
    QString workBase;
    // The folder of the settings file, ending in "/".
    QString settingsBase;
};

// Sets HOME from the user's entry in the password database when the
// program was started without it (env -i, some service managers), as a
// login would have: the per-user folders, the office's profile among them,
// are found from it. Call first, before anything reads the environment.
void FillInHome();

// Points XDG_RUNTIME_DIR at a private folder of the program's own in its
// cache folder when the session gives none that is the user's alone (a
// service manager, su, env -i): Qt would otherwise warn of it and make one
// in the temporary folder that stays there. Call after FillInHome, before Qt.
void FillInRuntimeFolder();

// Writable as the program will try it: the owner's write bit (which counts
// also for root) and the system's own access check.
bool IsWritableFolder(const QString &folder);

// The locations for a program in appDir run by this process's effective
// user, with the XDG variables and HOME taken from environment.
FileLocations LocateFiles(const QString &appDir, const QProcessEnvironment &environment);

// Where an output is proposed for a source in sourceFolder: there when the
// user may write it, else the user's documents folder, else the home folder;
// the source's folder when none of them can be written.
QString ProposedOutputFolder(const QString &sourceFolder);

// The program's folder in the user's cache folder, ending in "/": the
// office's profile and the help viewer's log live there.
QString ProgramCacheFolder();

// The session's runtime folder (XDG_RUNTIME_DIR), where the display's and
// the session bus's sockets are; empty when the session has none, also when
// the program's own stands in for it.
QString RuntimeFolder();

// The running program's locations, decided at the first call.
const FileLocations &AppFileLocations();

// The help file of the program at programPath: beside it, else in the
// installed data folder (<prefix>/share/velloran for <prefix>/bin); the place
// beside it when neither holds it, so that opening it reports the missing file.
QString HelpFileFor(const QString &programPath);

} // namespace velloran

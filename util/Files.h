#pragma once

#include <QString>
#include <QStringList>

namespace velloran {

// The folder name ending in "/".
QString WithSeparator(const QString &folder);

// Read-only as the file's attribute: the owner's write bit is missing, which
// counts whoever runs the program, root too.
bool IsReadOnly(const QString &name);

// Whether a new file may take this one's place by a rename: its folder can
// be written and searched, the file is neither immutable nor append-only, and
// a folder with the sticky bit lets this user remove it.
bool CanBeReplaced(const QString &name);

// The full path of the running executable; empty when it has none that
// can be named here (replaced or removed by an upgrade while it runs, or
// outside the root of a private mount namespace).
QString GetAppPath();

// A name that opens the running executable's own file in every case, to read
// what it carries (its version information).
QString GetAppImage();

// The folder of the running executable, always ending in "/".
QString GetAppDir();

// The name with its extension replaced by ext (given with its dot), or ext
// appended when the last path component has no ".".
QString ChangeFileExt(const QString &name, const QString &ext);

// Appends folder + name for every entry of the folder, file or folder alike,
// whose path ends in ext (given with its dot), compared in upper case for the
// letters a to z; entries whose names begin with "." are skipped. With recurse,
// a sub-folder's matches come just before the sub-folder's own entry; linked
// folders are not entered, so a link cannot loop. Entries come in the order
// the file system lists them.
void FindFilesByExt(const QString &folder, QStringList &list, const QString &ext, bool recurse);

// Deletes the folder with everything in it; a file without the owner's write
// bit gets it first. Symbolic links are removed as links and never followed,
// also a link that the folder's own name ends in, however it is written (with
// or without a trailing "/", through "." or ".."): these are taken as written.
// A file that cannot be deleted ends the work in its folder, which then stays;
// nothing is reported. 0, or -1 when an error was raised on the way.
int DeleteFolderTree(const QString &folder);

} // namespace velloran

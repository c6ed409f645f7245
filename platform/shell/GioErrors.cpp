/*
 * Sorts a GError first by domain and then by code into the result codes of ShellOpen.h. Codes are
 * numbered separately in each domain, so a code means nothing until its domain is known. Whatever
 * is not listed ends as kNoAssociation, so each outcome here is a failure in the sense of
 * succeeded().
 */
#include "platform/shell/GioErrors.h"

#include "platform/shell/ShellOpen.h"

namespace velloran::shell {
namespace {

int resultForSpawnError(int code)
{
    switch (code) {
    case G_SPAWN_ERROR_NOMEM:
    case G_SPAWN_ERROR_TOO_BIG:
    case G_SPAWN_ERROR_MFILE:
    case G_SPAWN_ERROR_NFILE:
    case G_SPAWN_ERROR_FORK:
        return kOutOfResources;
    // The program is there, but the system cannot run it as an executable.
    case G_SPAWN_ERROR_NOEXEC:
    case G_SPAWN_ERROR_LIBBAD:
    case G_SPAWN_ERROR_ISDIR:
        return kBadExecutableFormat;
    case G_SPAWN_ERROR_NOENT:
    case G_SPAWN_ERROR_NOTDIR:
    case G_SPAWN_ERROR_LOOP:
    case G_SPAWN_ERROR_NAMETOOLONG:
        // The association names a program that is not there.
        return kAssociationIncomplete;
    case G_SPAWN_ERROR_ACCES:
    case G_SPAWN_ERROR_PERM:
    case G_SPAWN_ERROR_TXTBUSY:
        return kAccessDenied;
    default:
        return kNoAssociation;
    }
}

int resultForIoError(int code)
{
    switch (code) {
    case G_IO_ERROR_NOT_FOUND:
        return kFileNotFound;
    case G_IO_ERROR_PERMISSION_DENIED:
        return kAccessDenied;
    case G_IO_ERROR_NO_SPACE:
    case G_IO_ERROR_TOO_MANY_OPEN_FILES:
        return kOutOfResources;
    // A name the file system cannot hold cannot belong to an existing file, so it counts as not
    // found.
    case G_IO_ERROR_INVALID_FILENAME:
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return kFileNotFound;
    default:
        return kNoAssociation;
    }
}

} // namespace

int resultForError(const GError &error)
{
    if (error.domain == G_SPAWN_ERROR)
        return resultForSpawnError(error.code);
    if (error.domain == G_IO_ERROR)
        return resultForIoError(error.code);
    // A desktop file whose Exec line cannot be parsed.
    if (error.domain == G_SHELL_ERROR)
        return kAssociationIncomplete;
    return kNoAssociation;
}

} // namespace velloran::shell

/*
 * Both public functions look up the default program for a file's content type through findProgram;
 * one launches it, the other only reports its executable. Failures before the launch therefore
 * come out alike from both. GIO objects, lists and errors are held by unique_ptr types with
 * matching release functions, so the early returns free them. The program pointer is set only when
 * succeeded() holds for findProgram's result.
 */
#include "platform/shell/ShellOpen.h"

#include "platform/shell/GioErrors.h"

#include <QFile>

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace velloran::shell {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};
// Frees the list cells only, since launch() puts a GFile in the list that its caller still owns.
struct GListFree {
    void operator()(GList *list) const { g_list_free(list); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GListPtr = std::unique_ptr<GList, GListFree>;

// Receives a GError from a GIO call and owns it afterwards.
class ErrorSlot {
public:
    // GIO expects the error pointer to be null before a call, so a slot must be emptied with
    // take() before it is used again.
    GError **out() { return &raw_; }
    GErrorPtr take() { return GErrorPtr(std::exchange(raw_, nullptr)); }
    ~ErrorSlot() { take(); }

private:
    GError *raw_ = nullptr;
};

bool isOpenVerb(const QString &verb)
{
    return verb.isEmpty() || verb.compare(QLatin1String(kVerbOpen), Qt::CaseInsensitive) == 0;
}

// Tells a missing file from a missing folder, as the Windows shell does.
int resultForMissing(GFile *file)
{
    // With /a/b missing, /a/b/c.txt gives kPathNotFound; with /a/b present, kFileNotFound. The
    // root has no parent and takes the second way.
    const GObjectPtr<GFile> parent(g_file_get_parent(file));
    if (parent && !g_file_query_exists(parent.get(), nullptr))
        return kPathNotFound;
    return kFileNotFound;
}

int launch(GAppInfo *program, GFile *file)
{
    const GListPtr files(g_list_append(nullptr, file));
    ErrorSlot error;
    if (g_app_info_launch(program, files.get(), nullptr, error.out()))
        return kStarted;
    const GErrorPtr failure = error.take();
    return failure ? resultForError(*failure) : kNoAssociation;
}

// The program associated with the file, in program; kAssociated or why
// there is none.
int findProgram(GFile *file, const QString &verb, GObjectPtr<GAppInfo> &program)
{
    ErrorSlot error;
    const GObjectPtr<GFileInfo> info(
        g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, error.out()));
    if (!info) {
        const GErrorPtr failure = error.take();
        if (!failure || g_error_matches(failure.get(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
            return resultForMissing(file);
        return resultForError(*failure);
    }
    // Checked after the query, so that a missing file is reported as missing whatever the verb.
    if (!isOpenVerb(verb))
        return kNoAssociation;

    // The string belongs to info, which must live until the lookup below is done.
    const char *contentType = g_file_info_get_content_type(info.get());
    if (!contentType)
        return kNoAssociation;
    // FALSE also admits programs that take local paths but no URIs.
    program.reset(g_app_info_get_default_for_type(contentType, FALSE));
    return program ? kAssociated : kNoAssociation;
}

GObjectPtr<GFile> fileFor(const QString &fileName)
{
    return GObjectPtr<GFile>(g_file_new_for_path(QFile::encodeName(fileName).constData()));
}

} // namespace

int OpenWithAssociatedProgram(const QString &fileName, const QString &verb)
{
    if (fileName.isEmpty())
        return kFileNotFound;
    const GObjectPtr<GFile> file = fileFor(fileName);
    GObjectPtr<GAppInfo> program;
    const int found = findProgram(file.get(), verb, program);
    if (!succeeded(found))
        return found;
    return launch(program.get(), file.get());
}

int AssociatedExecutable(const QString &fileName, const QString &verb, QString &executable)
{
    if (fileName.isEmpty())
        return kFileNotFound;
    GObjectPtr<GAppInfo> program;
    const int found = findProgram(fileFor(fileName).get(), verb, program);
    // On failure executable keeps its former contents.
    if (succeeded(found))
        executable = QFile::decodeName(g_app_info_get_executable(program.get()));
    return found;
}

} // namespace velloran::shell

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

} // namespace

int OpenWithAssociatedProgram(const QString &fileName, const QString &verb)
{
    if (fileName.isEmpty())
        return kFileNotFound;
    const GObjectPtr<GFile> file(g_file_new_for_path(QFile::encodeName(fileName).constData()));

    ErrorSlot error;
    const GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                       G_FILE_QUERY_INFO_NONE, nullptr, error.out()));
    if (!info) {
        const GErrorPtr failure = error.take();
        if (!failure || g_error_matches(failure.get(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
            return resultForMissing(file.get());
        return resultForError(*failure);
    }
    if (!isOpenVerb(verb))
        return kNoAssociation;

    const char *contentType = g_file_info_get_content_type(info.get());
    if (!contentType)
        return kNoAssociation;
    const GObjectPtr<GAppInfo> program(g_app_info_get_default_for_type(contentType, FALSE));
    if (!program)
        return kNoAssociation;
    return launch(program.get(), file.get());
}

} // namespace velloran::shell

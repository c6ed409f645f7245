/*
 * Searches a drag's URLs for a local file and accepts the event only when that gives a name.
 */
#include "app/FileDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace velloran {

QString DraggedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    // Remote URLs are skipped, so one listed first does not hide a file.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

bool AcceptFileDrag(QDropEvent *event)
{
    if (DraggedFile(event->mimeData()).isEmpty())
        return false;
    event->acceptProposedAction();
    return true;
}

} // namespace velloran

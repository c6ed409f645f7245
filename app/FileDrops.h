#pragma once

// Files dragged onto the main window from a file manager.

#include <QString>

class QDropEvent;
class QMimeData;

namespace velloran {

// The local file a drag carries (the first, when a file manager drags
// several); empty for anything else, which the boxes take as text.
QString DraggedFile(const QMimeData *data);

// Takes a drag that carries a file; true when it did.
bool AcceptFileDrag(QDropEvent *event);

} // namespace velloran

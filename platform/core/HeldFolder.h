#pragma once

// A private temporary folder that its process holds while the folder lives:
// a lock file inside it (FileLock), which the kernel lets go of when the
// process dies, however it dies. A folder left behind by a killed process is
// so told from one in use, and the next folder made from the same template
// removes it.

#include "platform/core/FileLock.h"

#include <QString>
#include <QTemporaryDir>

namespace velloran {

class HeldFolder {
public:
    // templatePath as QTemporaryDir takes it, ending in XXXXXX. The folders
    // of the same template that their holders left behind go first.
    explicit HeldFolder(const QString &templatePath);

    bool isValid() const { return error_ == 0; }
    // The errno of a folder that could not be made or held.
    int error() const { return error_; }
    QString filePath(const QString &name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    // Let go of before the folder is removed.
    FileLock lock_;
    int error_ = 0;
};

// Removes the folders that HeldFolders of templatePath left behind: this
// user's, whose lock nobody holds. Folders of other users, folders without
// such a lock and links are left alone; no link is followed.
void RemoveAbandonedFolders(const QString &templatePath);

} // namespace velloran

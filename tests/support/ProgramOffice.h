#pragma once

// The office that a window program started by a test starts for itself: the
// pipe it names from its cache folder and its user, and the moment it
// listens on it.

#include "platform/office/OfficeConnection.h"
#include "tests/support/EventWait.h"
#include "tests/support/Processes.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include <unistd.h>

namespace velloran::test {

inline QString pipeNameFor(const QProcessEnvironment &environment, uint user = ::getuid())
{
    static const QString kCacheVariable = QStringLiteral("XDG_CACHE_HOME");
    const QByteArray cacheVariable = kCacheVariable.toLatin1();
    const QByteArray saved = qgetenv(cacheVariable.constData());
    qputenv(cacheVariable.constData(), environment.value(kCacheVariable).toLocal8Bit());
    QString pipeName = office::defaultOfficeSettings().pipeName;
    qputenv(cacheVariable.constData(), saved);
    const QString thisUser = QString::number(::getuid());
    return pipeName.replace(pipeName.indexOf(thisUser), thisUser.size(), QString::number(user));
}

// Waits until the office listens on the pipe: its socket file appears. The
// office has bound its other pipe files by then.
inline bool waitForPipeFile(const QString &pipeFile)
{
    QFileSystemWatcher folder({QFileInfo(pipeFile).absolutePath()});
    QSignalSpy changed(&folder, &QFileSystemWatcher::directoryChanged);
    while (!QFileInfo::exists(pipeFile)) {
        if (!changed.wait(kEventWaitMs))
            return false;
    }
    return true;
}

} // namespace velloran::test

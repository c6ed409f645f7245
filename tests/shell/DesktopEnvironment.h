#pragma once

// A desktop of the test's own: XDG folders in a temporary folder, holding one
// associated program for plain text (a script that records the file it was
// given) and the system's MIME database, and nothing else. Set up in main,
// before GIO reads its environment.

#include <QString>

namespace velloran::test {

struct DesktopEnvironment {
    QString root;
    QString markerFile; // written by the associated program: the path it got
    // Help files go to a stand-in named as the CHM viewer: it appends the
    // file it got and its configuration folder to helpStarts and waits on
    // helpHold (a named pipe the test creates) until it is ended. With
    // realHelpViewer present it is the real viewer instead.
    QString helpStarts;
    QString helpHold;
    QString realHelpViewer;
};

// Creates the folders and sets XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_DATA_DIRS
// and XDG_CONFIG_DIRS for this process.
void setUpDesktopEnvironment(const QString &root);

const DesktopEnvironment &desktopEnvironment();

} // namespace velloran::test

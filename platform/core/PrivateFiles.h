#pragma once

// What the program makes for itself (its cache and settings folders, the
// work folder, the slide pictures, the lock and the settings file) is its
// user's alone, whatever the umask: other users on the machine may read
// neither the pictures of a running job nor the names in the settings. The
// decks the user asks for get the modes the user's umask gives.

#include <QFileDevice>
#include <QString>

#include <sys/types.h>

namespace velloran {

inline constexpr mode_t kPrivateFolderMode = 0700;
inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr QFileDevice::Permissions kPrivateFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// What the user's own files get from their umask.
inline constexpr mode_t kNewFileMode = 0666;

// Makes the folder and every missing folder above it, each new one private.
// A folder that exists already keeps its mode. False when it cannot be made.
bool MakePrivateFolder(const QString &folder);

// The process's file mode creation mask, as the kernel reports it; it is
// read without changing it, so that no other thread sees it change.
mode_t CurrentUmask();

// The mode a new file of the user's gets: kNewFileMode less the umask.
mode_t UserFileMode();

} // namespace velloran

#pragma once

// A lock on a file, held by the kernel (flock) for as long as its holder
// lives: a holder that dies never blocks anyone, whatever the file holds.
// While held, the file names the holder's process for whoever looks; a file
// that is not of that kind (garbage, empty, a link, another program's
// format) is taken over by the next one to lock it, which then says so.

#include "platform/core/FileDescriptor.h"

#include <QString>

namespace velloran {

class FileLock {
public:
    enum class Attempt {
        Locked, // this object holds the lock now
        Busy,   // a live process holds it
        Failed, // the file cannot be made or opened: error() says why
    };

    explicit FileLock(QString path);
    // Lets go: removes the file, then unlocks.
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // One try, without waiting.
    Attempt tryLock();
    bool isLocked() const { return file_.valid(); }
    // Whether the file found was not one that a holder of this kind wrote.
    bool tookOver() const { return tookOver_; }
    // The errno of a failed attempt.
    int error() const { return error_; }
    const QString &path() const { return path_; }

    // Whether the open file is a lock of this kind, of this user's, that its
    // holder wrote and nobody holds now: the holder died, or is letting go.
    // Takes the lock through descriptor to see; it is kept until that closes.
    static bool abandoned(int descriptor);

private:
    Attempt fail();
    void release();

    QString path_;
    FileDescriptor file_;
    bool tookOver_ = false;
    int error_ = 0;
};

} // namespace velloran

#pragma once

// A lock on a file, held by the kernel (flock) for as long as its holder
// lives: a holder that dies never blocks anyone, whatever the file holds.
// While held, the file names the holder's process for whoever looks; a file
// that is not of that kind (garbage, empty, a link, another program's
// format) is taken over by the next one to lock it, which then says so.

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
    bool isLocked() const { return fd_ >= 0; }
    // Whether the file found was not one that a holder of this kind wrote.
    bool tookOver() const { return tookOver_; }
    // The errno of a failed attempt.
    int error() const { return error_; }
    const QString &path() const { return path_; }

private:
    Attempt fail();
    void release();

    QString path_;
    int fd_ = -1;
    bool tookOver_ = false;
    int error_ = 0;
};

} // namespace velloran

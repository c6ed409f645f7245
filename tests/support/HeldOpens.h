#pragma once

// Holds other processes at the moment they open a file: each open of a file
// in a marked folder waits, inside the kernel, until the test has looked at
// it. What must happen at an exact point of another program's work (a kill
// while the office writes, a Ctrl-C while a slide is built) then happens
// there, not a little before or after. Needs fanotify's permission events,
// which are root's.

#include <QString>

#include <functional>
#include <thread>

namespace velloran::test {

class HeldOpens {
public:
    // Runs on the watching thread for each open, while the opener waits.
    using OnOpen = std::function<void(qint64 opener, const QString &path, HeldOpens &watch)>;

    explicit HeldOpens(OnOpen onOpen);
    ~HeldOpens();
    HeldOpens(const HeldOpens &) = delete;
    HeldOpens &operator=(const HeldOpens &) = delete;

    // Whether this machine lets a test hold other processes' opens; errno
    // tells why not.
    static bool possible();
    // Holds the opens of the folder's files and sub-folders, and of the
    // folder itself, from now on; callable from onOpen. False, with errno
    // set, when the folder cannot be marked.
    bool mark(const QString &folder);
    // Holds every open on the file system mounted at mountPoint, however
    // deep: for a small file system of the test's own, where files appear
    // in folders nobody can mark ahead.
    bool markMount(const QString &mountPoint);

private:
    void watch();

    OnOpen onOpen_;
    int notify_;
    int stop_;
    std::thread watcher_;
};

} // namespace velloran::test

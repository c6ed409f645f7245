/*
 * A fanotify group holds other processes' opens, and one thread answers them. Marks choose which
 * opens are held; for each, the thread runs the callback while the opener sleeps in the kernel,
 * then allows the open. The callback gets this object, so it can add marks as new folders appear.
 * The destructor wakes the thread through an eventfd and joins it before closing either
 * descriptor.
 */
#include "tests/support/HeldOpens.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

namespace velloran::test {

namespace {

constexpr int kEventsAtOnce = 16;
// Non-blocking: an event poll announced can be gone by the read, as the
// kernel takes back the event of an opener killed while it waits.
constexpr unsigned kNotifyFlags = FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK;

QString pathOf(int fd)
{
    // Reads the link without opening its target, so it raises no event of its own.
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

} // namespace

HeldOpens::HeldOpens(OnOpen onOpen)
    : onOpen_(std::move(onOpen)), notify_(::fanotify_init(kNotifyFlags, O_RDONLY)), stop_(::eventfd(0, EFD_CLOEXEC))
{
    // Started last, when the descriptors the thread polls exist; if either failed, no thread runs
    // and the destructor has nothing to join.
    if (notify_ >= 0 && stop_ >= 0)
        watcher_ = std::thread([this] { watch(); });
}

HeldOpens::~HeldOpens()
{
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
        watcher_.join();
    }
    // Closing the group lets every open still held go on.
    for (const int fd : {notify_, stop_}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool HeldOpens::possible()
{
    const int probe = ::fanotify_init(kNotifyFlags, O_RDONLY);
    if (probe < 0)
        return false;
    ::close(probe);
    return true;
}

bool HeldOpens::mark(const QString &folder)
{
    // FAN_EVENT_ON_CHILD reaches direct children only: marking /a holds the open of /a/b, but
    // /a/b/c needs a mark on /a/b.
    return notify_ >= 0
        && ::fanotify_mark(notify_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD | FAN_ONDIR, AT_FDCWD,
                           QFile::encodeName(folder).constData()) == 0;
}

bool HeldOpens::markMount(const QString &mountPoint)
{
    return notify_ >= 0
        && ::fanotify_mark(notify_, FAN_MARK_ADD | FAN_MARK_MOUNT, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD,
                           QFile::encodeName(mountPoint).constData()) == 0;
}

void HeldOpens::watch()
{
    for (;;) {
        pollfd waits[] = {{notify_, POLLIN, 0}, {stop_, POLLIN, 0}};
        const int ready = ::poll(waits, 2, -1);
        // A signal the test catches can land on this thread.
        if (ready < 0 && errno == EINTR)
            continue;
        // Stop wins over opens still pending; closing the group releases those.
        if (ready <= 0 || (waits[1].revents & POLLIN) || !(waits[0].revents & POLLIN))
            return;
        fanotify_event_metadata events[kEventsAtOnce];
        ssize_t length = ::read(notify_, events, sizeof events);
        if (length < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (length < 0)
            return;
        for (const fanotify_event_metadata *event = events; FAN_EVENT_OK(event, length); event = FAN_EVENT_NEXT(event, length)) {
            // The callback must not open a marked file itself: that open would wait for an answer
            // only this thread gives.
            onOpen_(event->pid, pathOf(event->fd), *this);
            // The kernel matches the answer to its event by descriptor number, so the answer goes
            // out before the close.
            const fanotify_response answer{event->fd, FAN_ALLOW};
            [[maybe_unused]] const ssize_t answered = ::write(notify_, &answer, sizeof answer);
            ::close(event->fd);
        }
    }
}

} // namespace velloran::test

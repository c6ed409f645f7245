#pragma once

// Marks where work passes from one thread to another through Qt's event
// queues and thread ends. Qt's own locks are not built for ThreadSanitizer,
// which would otherwise take each hand-over for a race; everything the
// sender did before handOff is seen by the receiver after takeOver. In other
// builds these are nothing.

#if defined(__SANITIZE_THREAD__)
#define VELLORAN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELLORAN_THREAD_SANITIZER 1
#endif
#endif

#ifdef VELLORAN_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

#include <QObject>

#include <functional>

namespace velloran {

// On the sending thread, before the hand-over, for the receiver of token.
inline void handOff([[maybe_unused]] const void *token)
{
#ifdef VELLORAN_THREAD_SANITIZER
    __tsan_release(const_cast<void *>(token));
#endif
}

// On the receiving thread, once it has what was handed off for token.
inline void takeOver([[maybe_unused]] const void *token)
{
#ifdef VELLORAN_THREAD_SANITIZER
    __tsan_acquire(const_cast<void *>(token));
#endif
}

// Runs work queued from other threads in its own thread's event loop. The
// work is wrapped before the hand-off and taken over before anything of it is
// read: Qt's own queued calls write their captures after the sender could
// mark the hand-off, and are read before the receiver could take it over.
class HandOffReceiver : public QObject {
public:
    using QObject::QObject;

    // From any thread: runs work on this object's thread, after what was
    // queued before it.
    void queue(std::function<void()> work);

protected:
    bool event(QEvent *event) override;
};

} // namespace velloran

/*
 * Move-only wrapper in which a negative value means that nothing is owned, so empty and moved-from
 * objects close nothing.
 */
#pragma once

// A file descriptor with one owner, which closes it.

#include <unistd.h>

#include <utility>

namespace velloran {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor()
    {
        if (valid())
            ::close(descriptor_);
    }
    FileDescriptor(FileDescriptor &&other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        // The temporary takes over the other's descriptor, swaps it in and closes the old one as
        // it goes. Moving an object onto itself gives it its own descriptor back.
        FileDescriptor(std::move(other)).swap(*this);
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    bool valid() const { return descriptor_ >= 0; }
    int get() const { return descriptor_; }

private:
    void swap(FileDescriptor &other) noexcept { std::swap(descriptor_, other.descriptor_); }

    int descriptor_ = -1;
};

} // namespace velloran

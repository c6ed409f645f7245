// Feeds damaged zip files to the reader of their central directory: every
// input must give an answer or none, with no crash, leak or sanitizer report,
// and no read outside the file.
#include "platform/formats/ZipDirectory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto readAt = [data, size](std::uint64_t offset, std::span<std::uint8_t> into) {
        if (offset > size || into.size() > size - offset)
            return false;
        std::memcpy(into.data(), data + offset, into.size());
        return true;
    };
    velloran::formats::ReadZipUnpacking(size, readAt);
    return 0;
}

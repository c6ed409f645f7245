/*
 * Adds up what a zip's compressed entries unpack to from the records at the file's end, without
 * reading any entry's data. The end record is searched for backwards; it or the zip64 record gives
 * the directory's range, which is checked against the end record before a cursor walks it entry by
 * entry. One entry that does not parse voids the whole result, so the caller gets totals over all
 * the entries counted, or none.
 */
#include "platform/formats/ZipDirectory.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace velloran::formats {

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;

// Sizes of the fixed parts only; names, extra fields and comments of variable length follow them.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kMostCommentSize = 0xFFFF;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kEntrySize = 46;
constexpr std::size_t kExtraHeaderSize = 4;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kStoredMethod = 0;

// A 16- or 32-bit field of this value is kept in the zip64 records.
constexpr std::uint16_t kZip64Short = 0xFFFF;
constexpr std::uint32_t kZip64Long = 0xFFFFFFFF;

// Read so, a directory of many small entries costs few calls.
constexpr std::size_t kReadChunk = 64 * 1024;

// Builds the number from its highest byte down, whatever the machine's byte order: the bytes 50 4b
// 03 04 give 0x04034b50. Bounds are not checked here, so the caller must know that the bytes are
// there.
template <typename Number>
Number little(std::span<const std::uint8_t> bytes, std::size_t at)
{
    Number value = 0;
    for (std::size_t i = sizeof(Number); i-- > 0;)
        value = static_cast<Number>((value << 8) | bytes[at + i]);
    return value;
}

// The central directory, read forward in chunks, never beyond its end.
class DirectoryCursor {
public:
    DirectoryCursor(const ReadAt &readAt, std::uint64_t start, std::uint64_t end)
        : readAt_(readAt), position_(start), end_(end) {}

    // The next size bytes, or none past the directory's end.
    std::optional<std::span<const std::uint8_t>> take(std::size_t size)
    {
        // position_ never passes end_, so this subtraction cannot wrap, while position_ + size
        // could.
        if (size > end_ - position_)
            return std::nullopt;
        if (size == 0)
            return std::span<const std::uint8_t>();
        if (position_ < bufferStart_ || position_ + size > bufferStart_ + buffer_.size()) {
            // At least what is asked for, at most what the directory has left. The new chunk
            // starts at position_, so a record cut by the old chunk's end is read again whole.
            const std::uint64_t length = std::min<std::uint64_t>(std::max(size, kReadChunk), end_ - position_);
            buffer_.resize(static_cast<std::size_t>(length));
            bufferStart_ = position_;
            if (!readAt_(position_, buffer_)) {
                // Left filled, the buffer would pass for the directory's bytes in a later take.
                buffer_.clear();
                return std::nullopt;
            }
        }
        const auto from = static_cast<std::size_t>(position_ - bufferStart_);
        position_ += size;
        // Points into buffer_, so it holds only until a take that reads a new chunk: callers read
        // their fields before they take again.
        return std::span<const std::uint8_t>(buffer_).subspan(from, size);
    }

private:
    const ReadAt &readAt_;
    std::uint64_t position_;
    const std::uint64_t end_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bufferStart_ = 0;
};

struct Directory {
    std::uint64_t entries = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The end record's offset: the last signature whose comment fits the file.
std::optional<std::uint64_t> findEnd(std::uint64_t fileSize, const ReadAt &readAt, std::vector<std::uint8_t> &tail)
{
    if (fileSize < kEndSize)
        return std::nullopt;
    // The comment's length has 16 bits, so the record starts at most 22 + 65535 bytes before the
    // end of the file.
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, kEndSize + kMostCommentSize);
    tail.resize(static_cast<std::size_t>(tailSize));
    const std::uint64_t tailStart = fileSize - tailSize;
    if (!readAt(tailStart, tail))
        return std::nullopt;
    // Starts at the last place where a whole record fits: in a tail of 100 bytes the first one
    // tried is 78.
    for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        if (little<std::uint32_t>(tail, at) == kEndSignature
            && at + kEndSize + little<std::uint16_t>(tail, at + 20) <= tail.size())
            return tailStart + at;
    }
    return std::nullopt;
}

std::optional<Directory> readZip64Directory(std::uint64_t endOffset, const ReadAt &readAt)
{
    if (endOffset < kZip64LocatorSize)
        return std::nullopt;
    std::array<std::uint8_t, kZip64LocatorSize> locator{};
    // The locator lies directly before the end record; a count of more than one disk is refused.
    if (!readAt(endOffset - kZip64LocatorSize, locator) || little<std::uint32_t>(locator, 0) != kZip64LocatorSignature
        || little<std::uint32_t>(locator, 16) > 1)
        return std::nullopt;
    const auto recordOffset = little<std::uint64_t>(locator, 8);
    std::array<std::uint8_t, kZip64EndSize> record{};
    if (recordOffset > endOffset - kZip64LocatorSize || !readAt(recordOffset, record)
        || little<std::uint32_t>(record, 0) != kZip64EndSignature || little<std::uint32_t>(record, 16) != 0
        || little<std::uint32_t>(record, 20) != 0)
        return std::nullopt;
    // The record keeps the size (at 40) before the offset (at 48), the reverse of Directory's
    // order.
    return Directory{little<std::uint64_t>(record, 32), little<std::uint64_t>(record, 48), little<std::uint64_t>(record, 40)};
}

std::optional<Directory> readDirectory(std::uint64_t fileSize, const ReadAt &readAt)
{
    std::vector<std::uint8_t> tail;
    const std::optional<std::uint64_t> endOffset = findEnd(fileSize, readAt, tail);
    if (!endOffset)
        return std::nullopt;
    // From an offset in the file back to an index in tail, which holds the file's last bytes.
    const std::span<const std::uint8_t> end = std::span<const std::uint8_t>(tail).subspan(
        static_cast<std::size_t>(*endOffset - (fileSize - tail.size())), kEndSize);
    const auto disk = little<std::uint16_t>(end, 4);
    const auto directoryDisk = little<std::uint16_t>(end, 6);
    const auto entries = little<std::uint16_t>(end, 10);
    const auto size = little<std::uint32_t>(end, 12);
    const auto offset = little<std::uint32_t>(end, 16);
    std::optional<Directory> directory;
    // One marker is enough to take all three values from the zip64 record; without a valid one
    // there is no directory.
    if (entries == kZip64Short || size == kZip64Long || offset == kZip64Long)
        directory = readZip64Directory(*endOffset, readAt);
    else if (disk == 0 && directoryDisk == 0 && little<std::uint16_t>(end, 8) == entries)
        directory = Directory{entries, offset, size};
    // The directory lies before the record that ends it.
    if (!directory || directory->offset > *endOffset || directory->size > *endOffset - directory->offset)
        return std::nullopt;
    // The range lies within the file here, so the caller's offset + size cannot overflow.
    return directory;
}

// The sizes kept in an entry's zip64 extra field, in its order, for those
// fields whose own value says so.
bool readZip64Sizes(std::span<const std::uint8_t> extra, ZipEntrySizes &sizes)
{
    const bool unpackedThere = sizes.unpacked == kZip64Long;
    const bool packedThere = sizes.packed == kZip64Long;
    // One to three bytes left at the end are too few for a header and are ignored.
    for (std::size_t at = 0; at + kExtraHeaderSize <= extra.size();) {
        const auto id = little<std::uint16_t>(extra, at);
        const auto length = little<std::uint16_t>(extra, at + 2);
        const std::size_t data = at + kExtraHeaderSize;
        if (data + length > extra.size())
            return false;
        if (id == kZip64ExtraId) {
            // Only marked sizes are present, the unpacked one first: if just the packed size is
            // marked, it is the first 8 bytes.
            const std::size_t needed = (unpackedThere ? 8 : 0) + (packedThere ? 8 : 0);
            if (length < needed)
                return false;
            std::size_t field = data;
            if (unpackedThere) {
                sizes.unpacked = little<std::uint64_t>(extra, field);
                field += 8;
            }
            if (packedThere)
                sizes.packed = little<std::uint64_t>(extra, field);
            return true;
        }
        at = data + length;
    }
    // No zip64 field was found: the sizes stand only if neither was a marker.
    return !unpackedThere && !packedThere;
}

// Dividing rounds down, hence the - 1: for 67108864 bytes unpacked the limit is 335544, so an
// entry packed to 335544 bytes is too dense and one of 335545 is not. The size test comes first
// and keeps the - 1 from wrapping at 0.
bool isTooDense(const ZipEntrySizes &sizes)
{
    // More than kMostRatio times the packed size, without overflow.
    return sizes.unpacked >= kLargeEntryBytes && sizes.packed <= (sizes.unpacked - 1) / kMostRatio;
}

// Adds the entry at the cursor; false when it is not one.
bool addEntry(DirectoryCursor &cursor, ZipUnpacking &unpacking)
{
    const auto header = cursor.take(kEntrySize);
    if (!header || little<std::uint32_t>(*header, 0) != kEntrySignature)
        return false;
    const auto method = little<std::uint16_t>(*header, 10);
    ZipEntrySizes sizes{little<std::uint32_t>(*header, 20), little<std::uint32_t>(*header, 24)};
    const auto nameLength = little<std::uint16_t>(*header, 28);
    const auto extraLength = little<std::uint16_t>(*header, 30);
    const auto commentLength = little<std::uint16_t>(*header, 32);
    // Name, extra field and comment follow the header in this order; each must be taken, used or
    // not, to bring the cursor to the next header.
    if (!cursor.take(nameLength))
        return false;
    const auto extra = cursor.take(extraLength);
    if (!extra || !readZip64Sizes(*extra, sizes) || !cursor.take(commentLength))
        return false;
    if (method == kStoredMethod)
        return true;
    // Stays at the largest value instead of wrapping, since a wrapped total would look small to
    // IsTooLarge.
    unpacking.compressedUnpacked
        = sizes.unpacked > std::numeric_limits<std::uint64_t>::max() - unpacking.compressedUnpacked
        ? std::numeric_limits<std::uint64_t>::max()
        : unpacking.compressedUnpacked + sizes.unpacked;
    if (!unpacking.tooDense && isTooDense(sizes))
        unpacking.tooDense = sizes;
    return true;
}

} // namespace

// The length is tested first because little does not check it. An archive without entries begins
// with its end record and gives false.
bool HasZipSignature(std::span<const std::uint8_t> start)
{
    return start.size() >= kZipSignatureSize && little<std::uint32_t>(start, 0) == kLocalHeaderSignature;
}

std::optional<ZipUnpacking> ReadZipUnpacking(std::uint64_t fileSize, const ReadAt &readAt)
{
    const std::optional<Directory> directory = readDirectory(fileSize, readAt);
    if (!directory)
        return std::nullopt;
    DirectoryCursor cursor(readAt, directory->offset, directory->offset + directory->size);
    ZipUnpacking unpacking;
    // The count is only the file's claim: if it exceeds what the directory holds, the first take
    // past the end stops the loop with none.
    for (std::uint64_t entry = 0; entry < directory->entries; ++entry) {
        if (!addEntry(cursor, unpacking))
            return std::nullopt;
    }
    return unpacking;
}

} // namespace velloran::formats

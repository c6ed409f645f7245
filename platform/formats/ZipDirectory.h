#pragma once

// What a zip-based deck (.pptx, .odp, .ppsx, .potx, ...) would unpack to, as
// its central directory says, read before the office opens it: the office
// unpacks every part in memory, and a deck of a few megabytes whose pictures
// unpack to gigabytes held it at 11 GB for minutes. No Qt and no office: the
// reader is handed a way to read the file's bytes.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace velloran::formats {

inline constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
// The most that the compressed entries of a deck may unpack to in all. Real
// decks hold their pictures and media as pictures already compressed (at
// about 1:1) or stored; their XML is small. Stored entries unpack to their
// own size, which the file already holds, and are not counted.
inline constexpr std::uint64_t kMostUnpackedBytes = 1024 * kMebibyte;
// One compressed entry at least this large ...
inline constexpr std::uint64_t kLargeEntryBytes = 64 * kMebibyte;
// ... may unpack to at most this many times its packed size. Deflated XML and
// uncompressed pictures reach 10 to 50; a run of zeros reaches about 1000.
inline constexpr std::uint64_t kMostRatio = 200;

// Reads into.size() bytes at offset; false when they cannot all be read.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> into)>;

// Whether the bytes begin as a zip file does (a local file header).
bool HasZipSignature(std::span<const std::uint8_t> start);

inline constexpr std::size_t kZipSignatureSize = 4;

struct ZipEntrySizes {
    std::uint64_t packed = 0;
    std::uint64_t unpacked = 0;
};

struct ZipUnpacking {
    // What the compressed entries unpack to, in all.
    std::uint64_t compressedUnpacked = 0;
    // The first large compressed entry that unpacks beyond the ratio.
    std::optional<ZipEntrySizes> tooDense;
};

// From the central directory of a zip file of fileSize bytes (zip64 too);
// none when there is no directory the reader can make sense of (damaged, or
// spread over several disks), which is left to the office's own error.
std::optional<ZipUnpacking> ReadZipUnpacking(std::uint64_t fileSize, const ReadAt &readAt);

// Whether a deck that unpacks so is refused.
inline bool IsTooLarge(const ZipUnpacking &unpacking)
{
    return unpacking.compressedUnpacked > kMostUnpackedBytes;
}
inline bool IsTooDense(const ZipUnpacking &unpacking)
{
    return unpacking.tooDense.has_value();
}

} // namespace velloran::formats

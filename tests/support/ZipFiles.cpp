/*
 * Builds a zip archive in memory and can write it to disk. For each part zipFile appends a local
 * header, the name and the packed data to the file, and collects the matching directory entry in a
 * second buffer, because the directory follows the last part. In zip64 form a record and its
 * locator come next, then the end record and the comment. Declared sizes go into the directory
 * alone, so that it can contradict the local headers and the data.
 */
#include "tests/support/ZipFiles.h"

#include "tests/support/LittleEndian.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace velloran::test {

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kVersion = 45;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// All ones here, or in the 16-bit count below, tell a reader to take the value from the zip64
// fields instead.
constexpr std::uint32_t kInZip64 = 0xFFFFFFFF;
constexpr std::uint16_t kCountInZip64 = 0xFFFF;
// The record gives its length without its signature and the length field itself: 56 - 4 - 8 = 44.
constexpr std::uint64_t kZip64EndRecordRest = 44;
constexpr std::size_t kZeroChunk = 1 << 20;

struct Packed {
    QByteArray data;
    std::uint32_t crc = 0;
    std::uint16_t method = kStored;
    std::uint64_t unpacked = 0;
};

// Feeds one buffer of zeros to zlib again and again, so memory grows with the packed result and
// not with count. For 2.5 MiB the chunks are 1, 1 and 0.5 MiB; the last brings left to 0 and goes
// in with Z_FINISH.
Packed deflatedZeros(std::uint64_t count)
{
    z_stream stream{};
    // Negative window bits give raw deflate data without zlib's own header and checksum, as a zip
    // entry holds it.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    const std::vector<Bytef> zeros(kZeroChunk, 0);
    std::vector<Bytef> out(kZeroChunk);
    Packed packed{{}, static_cast<std::uint32_t>(crc32(0, nullptr, 0)), kDeflated, count};
    for (std::uint64_t left = count;;) {
        const auto chunk = static_cast<uInt>(std::min<std::uint64_t>(left, kZeroChunk));
        left -= chunk;
        packed.crc = static_cast<std::uint32_t>(crc32(packed.crc, zeros.data(), chunk));
        stream.next_in = const_cast<Bytef *>(zeros.data());
        stream.avail_in = chunk;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        // A full output buffer may mean that more is waiting, so deflate is called until it leaves
        // room; by then the chunk is consumed.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            result = deflate(&stream, flush);
            packed.data.append(reinterpret_cast<const char *>(out.data()), static_cast<qsizetype>(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH) {
            // Freed before the result is checked, so that the throw does not leave zlib's state
            // allocated.
            deflateEnd(&stream);
            if (result != Z_STREAM_END)
                throw std::runtime_error("deflate");
            return packed;
        }
    }
}

// zeros wins over data when both are set. Stored data is its own packed form, so its two sizes are
// equal; the checksum covers the unpacked bytes either way.
Packed pack(const ZipPart &part)
{
    if (part.zeros > 0)
        return deflatedZeros(part.zeros);
    const auto *bytes = reinterpret_cast<const Bytef *>(part.data.constData());
    return {part.data, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(part.data.size()))), kStored,
            static_cast<std::uint64_t>(part.data.size())};
}

void appendShort(QByteArray &bytes, std::uint16_t value) { appendLittleEndian(bytes, value); }
void appendLong(QByteArray &bytes, std::uint32_t value) { appendLittleEndian(bytes, value); }
void appendLongLong(QByteArray &bytes, std::uint64_t value) { appendLittleEndian(bytes, value); }

// The fields up to the sizes, shared by the local header and the entry.
void appendCommon(QByteArray &bytes, std::uint16_t method, std::uint32_t crc)
{
    appendShort(bytes, kVersion);
    appendShort(bytes, 0); // flags
    appendShort(bytes, method);
    appendShort(bytes, 0); // time
    // Day 1 plus month 1 shifted left by five, 1 + 32 = 0x21; the year bits are 0 for 1980.
    appendShort(bytes, 0x21); // date: 1980-01-01
    appendLong(bytes, crc);
}

std::uint32_t shortForm(std::uint64_t value, bool zip64)
{
    return zip64 ? kInZip64 : static_cast<std::uint32_t>(value);
}

} // namespace

QByteArray zipFile(const std::vector<ZipPart> &parts, const ZipLayout &layout)
{
    QByteArray file;
    QByteArray directory;
    for (const ZipPart &part : parts) {
        const Packed packed = pack(part);
        const std::uint64_t offset = static_cast<std::uint64_t>(file.size());
        const std::uint64_t unpacked = part.declaredUnpacked.value_or(packed.unpacked);
        const std::uint64_t packedSize = part.declaredPacked.value_or(static_cast<std::uint64_t>(packed.data.size()));
        // Changes the method named in both headers but not the data, which stays as pack made it.
        const std::uint16_t method = part.declaredDeflated ? kDeflated : packed.method;

        appendLong(file, kLocalHeaderSignature);
        appendCommon(file, method, packed.crc);
        appendLong(file, static_cast<std::uint32_t>(packed.data.size()));
        appendLong(file, static_cast<std::uint32_t>(packed.unpacked));
        appendShort(file, static_cast<std::uint16_t>(part.name.size()));
        appendShort(file, 0);
        file += part.name + packed.data;

        QByteArray extra;
        if (layout.zip64) {
            appendShort(extra, kZip64ExtraId);
            // Three values of eight bytes in the order the format fixes, unpacked size first; the
            // entry's own fields put the packed size first.
            appendShort(extra, 24);
            appendLongLong(extra, unpacked);
            appendLongLong(extra, packedSize);
            appendLongLong(extra, offset);
        }
        appendLong(directory, kEntrySignature);
        appendShort(directory, kVersion); // made by
        appendCommon(directory, method, packed.crc);
        appendLong(directory, shortForm(packedSize, layout.zip64));
        appendLong(directory, shortForm(unpacked, layout.zip64));
        appendShort(directory, static_cast<std::uint16_t>(part.name.size()));
        appendShort(directory, static_cast<std::uint16_t>(extra.size()));
        appendShort(directory, 0); // comment
        appendShort(directory, 0); // disk
        appendShort(directory, 0); // internal attributes
        appendLong(directory, 0);  // external attributes
        appendLong(directory, shortForm(offset, layout.zip64));
        directory += part.name + extra;
    }
    const auto directoryOffset = static_cast<std::uint64_t>(file.size());
    file += directory;
    const auto count = static_cast<std::uint64_t>(parts.size());
    if (layout.zip64) {
        // The locator points back to this position, so it is taken before the record is appended.
        const auto recordOffset = static_cast<std::uint64_t>(file.size());
        appendLong(file, kZip64EndSignature);
        appendLongLong(file, kZip64EndRecordRest);
        appendShort(file, kVersion);
        appendShort(file, kVersion);
        appendLong(file, 0);
        appendLong(file, 0);
        appendLongLong(file, count);
        appendLongLong(file, count);
        appendLongLong(file, static_cast<std::uint64_t>(directory.size()));
        appendLongLong(file, directoryOffset);
        appendLong(file, kZip64LocatorSignature);
        appendLong(file, 0);
        appendLongLong(file, recordOffset);
        appendLong(file, 1);
    }
    appendLong(file, kEndSignature);
    appendShort(file, 0);
    appendShort(file, 0);
    appendShort(file, layout.zip64 ? kCountInZip64 : static_cast<std::uint16_t>(count));
    appendShort(file, layout.zip64 ? kCountInZip64 : static_cast<std::uint16_t>(count));
    appendLong(file, shortForm(static_cast<std::uint64_t>(directory.size()), layout.zip64));
    appendLong(file, shortForm(directoryOffset, layout.zip64));
    appendShort(file, static_cast<std::uint16_t>(layout.comment.size()));
    file += layout.comment;
    return file;
}

// Replaces any earlier content. The flush counts too, as buffered bytes may fail to reach the file
// only there; an exception from deflating passes to the caller.
bool writeZipFile(const QString &fileName, const std::vector<ZipPart> &parts, const ZipLayout &layout)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(zipFile(parts, layout)) >= 0 && file.flush();
}

} // namespace velloran::test

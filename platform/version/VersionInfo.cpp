/*
 * Locates one named section in an ELF file, reads it and walks the tree of nodes inside. The size
 * and copy functions share readVersionSection, which opens the file afresh on each call;
 * VerQueryValue works on bytes in memory alone. A caller asks for the size, has a buffer of that
 * size filled and then queries it. Offsets and sizes taken from the file are checked against the
 * bytes at hand before use. The spans handed out point into the caller's block, which must outlive
 * them.
 */
#include "platform/version/VersionInfo.h"

#include "platform/version/VersionResource.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace velloran::version {
namespace {

// ELF identification and header layout, for both classes.
constexpr unsigned char kElfMagic[] = {0x7F, 'E', 'L', 'F'};
constexpr std::size_t kIdentSize = 16;
constexpr std::size_t kIdentClass = 4;
constexpr std::size_t kIdentData = 5;
constexpr unsigned char kClass32 = 1;
constexpr unsigned char kClass64 = 2;
constexpr unsigned char kDataLittle = 1;
constexpr unsigned char kDataBig = 2;
// A section of this type occupies no bytes in the file, so its offset and size give nothing to
// read.
constexpr std::uint32_t kSectionNoBits = 8;
// The section name table is read whole; a bigger one is taken as damage.
constexpr std::uint64_t kMaxNameTableSize = 16 * 1024 * 1024;
// Likewise the section header table.
constexpr std::uint64_t kMaxSectionTableSize = 16 * 1024 * 1024;

// Holds the positions that differ between the two ELF classes, so that one set of reading code
// serves both.
struct ElfLayout {
    std::size_t headerSize;
    std::size_t shoff, shentsize, shnum, shstrndx; // offsets in the file header
    std::size_t sectionHeaderSize;
    std::size_t shName, shType, shOffset, shSize; // offsets in a section header
    std::size_t wordSize;                          // of addresses and offsets
};

// Values follow the member order of ElfLayout. The last one, 4 or 8, is the width read for the
// table offset and for a section's offset and size; a section's name and type take four bytes in
// both classes.
constexpr ElfLayout kLayout32{52, 0x20, 0x2E, 0x30, 0x32, 40, 0, 4, 16, 20, 4};
constexpr ElfLayout kLayout64{64, 0x28, 0x3A, 0x3C, 0x3E, 64, 0, 4, 24, 32, 8};

struct Section {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Decodes unsigned integers of the file's byte order from bounded bytes.
class Decoder {
public:
    Decoder(const QByteArray &bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    std::optional<std::uint64_t> read(std::size_t offset, std::size_t width) const
    {
        // The offset is tested first so that the subtraction cannot wrap. In 64 bytes, a width of
        // 2 just fits at offset 0x3E and fails at 0x3F.
        if (offset > static_cast<std::size_t>(bytes_.size()) || width > bytes_.size() - offset)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            // Visits the most significant byte first: the little-endian bytes 34 12 are taken as
            // 12, then 34, and give 0x1234.
            const std::size_t at = bigEndian_ ? offset + i : offset + width - 1 - i;
            value = (value << 8) | static_cast<unsigned char>(bytes_[static_cast<qsizetype>(at)]);
        }
        return value;
    }

private:
    // Only a reference, so the array must outlive the decoder, as header and table do in
    // findInSectionTable.
    const QByteArray &bytes_;
    bool bigEndian_;
};

std::optional<QByteArray> readAt(QFile &file, std::uint64_t offset, std::uint64_t size)
{
    const auto fileSize = static_cast<std::uint64_t>(file.size());
    // Subtracts instead of adding, because offset + size could wrap with 64-bit values from the
    // file. Passing this test also bounds the read by the real file size.
    if (offset > fileSize || size > fileSize - offset)
        return std::nullopt;
    if (!file.seek(static_cast<qint64>(offset)))
        return std::nullopt;
    QByteArray bytes = file.read(static_cast<qint64>(size));
    // A short read counts as failure, so callers may rely on having exactly size bytes.
    if (static_cast<std::uint64_t>(bytes.size()) != size)
        return std::nullopt;
    return bytes;
}

// The section kSectionName of an ELF file, located by its header.
class ElfSectionFinder {
public:
    explicit ElfSectionFinder(QFile &file) : file_(file) {}

    std::optional<Section> find()
    {
        const std::optional<QByteArray> ident = readAt(file_, 0, kIdentSize);
        // A file under 16 bytes stops here, which keeps the comparison and the two at() calls
        // below in range.
        if (!ident || std::memcmp(ident->constData(), kElfMagic, sizeof kElfMagic) != 0)
            return std::nullopt;
        const auto elfClass = static_cast<unsigned char>(ident->at(kIdentClass));
        const auto data = static_cast<unsigned char>(ident->at(kIdentData));
        if ((elfClass != kClass32 && elfClass != kClass64) || (data != kDataLittle && data != kDataBig))
            return std::nullopt;
        // Both members must be set before findInSectionTable, which dereferences layout_.
        layout_ = elfClass == kClass64 ? &kLayout64 : &kLayout32;
        bigEndian_ = data == kDataBig;
        return findInSectionTable();
    }

private:
    std::optional<Section> findInSectionTable()
    {
        const std::optional<QByteArray> header = readAt(file_, 0, layout_->headerSize);
        if (!header)
            return std::nullopt;
        const Decoder d(*header, bigEndian_);
        const auto shoff = d.read(layout_->shoff, layout_->wordSize);
        const auto shentsize = d.read(layout_->shentsize, 2);
        const auto shnum = d.read(layout_->shnum, 2);
        const auto shstrndx = d.read(layout_->shstrndx, 2);
        if (!shoff || !shentsize || !shnum || !shstrndx)
            return std::nullopt;
        // Entries may be larger than the known header, and the loop then steps by the file's own
        // entry size. Requiring shstrndx below shnum refuses an empty table and makes the later
        // index valid. The product of two 16-bit values cannot overflow 64 bits; 65535 entries of
        // 64 bytes make 4194240, well under the limit.
        if (*shentsize < layout_->sectionHeaderSize || *shstrndx >= *shnum
            || *shnum * *shentsize > kMaxSectionTableSize)
            return std::nullopt;
        const std::optional<QByteArray> table = readAt(file_, *shoff, *shnum * *shentsize);
        if (!table)
            return std::nullopt;
        const Decoder t(*table, bigEndian_);

        std::vector<Section> sections;
        for (std::uint64_t i = 0; i < *shnum; ++i) {
            const std::optional<Section> s = section(t, i * *shentsize);
            if (!s)
                return std::nullopt;
            sections.push_back(*s);
        }
        const Section &names = sections[*shstrndx];
        if (names.type == kSectionNoBits || names.size > kMaxNameTableSize)
            return std::nullopt;
        const std::optional<QByteArray> nameTable = readAt(file_, names.offset, names.size);
        if (!nameTable)
            return std::nullopt;

        // The first section of that name decides; if it has no bytes in the file, no later one is
        // tried.
        const auto named = std::find_if(sections.begin(), sections.end(), [&](const Section &s) {
            return nameAt(*nameTable, s.name) == std::string_view(kSectionName);
        });
        if (named == sections.end() || named->type == kSectionNoBits)
            return std::nullopt;
        return *named;
    }

    std::optional<Section> section(const Decoder &t, std::uint64_t at) const
    {
        const auto name = t.read(at + layout_->shName, 4);
        const auto type = t.read(at + layout_->shType, 4);
        const auto offset = t.read(at + layout_->shOffset, layout_->wordSize);
        const auto size = t.read(at + layout_->shSize, layout_->wordSize);
        if (!name || !type || !offset || !size)
            return std::nullopt;
        return Section{static_cast<std::uint32_t>(*name), static_cast<std::uint32_t>(*type), *offset, *size};
    }

    // The zero-terminated name at offset; empty when it runs off the table.
    static std::string_view nameAt(const QByteArray &table, std::uint32_t offset)
    {
        // The offset is checked before a pointer is formed from it, and the search for the zero
        // byte stops at the table's end. An empty result cannot equal kSectionName, so a bad name
        // offset only rules out its own section.
        if (offset >= static_cast<std::uint64_t>(table.size()))
            return {};
        const char *begin = table.constData() + offset;
        const void *end = std::memchr(begin, 0, static_cast<std::size_t>(table.size()) - offset);
        if (!end)
            return {};
        return {begin, static_cast<std::size_t>(static_cast<const char *>(end) - begin)};
    }

    QFile &file_;
    const ElfLayout *layout_ = nullptr;
    bool bigEndian_ = false;
};

std::optional<QByteArray> readVersionSection(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<Section> section = ElfSectionFinder(file).find();
    // An empty section counts as none. The upper bound is applied before the read allocates
    // memory, and it also makes the 32-bit cast in GetFileVersionInfoSize exact.
    if (!section || section->size == 0 || section->size > kMaxVersionInfoSize)
        return std::nullopt;
    return readAt(file, section->offset, section->size);
}

// One node of the block, checked against the bytes that hold it.
struct Node {
    // The key leaves out its zero byte. Key, value and children are views into the block, and size
    // is the distance to the next sibling.
    std::string_view key;
    std::span<const std::byte> value;
    std::span<const std::byte> children;
    std::size_t size = 0;
};

std::uint32_t readLe(std::span<const std::byte> bytes, std::size_t offset, std::size_t width)
{
    std::uint32_t value = 0;
    // Testing before decrementing lets the unsigned index run down to 0. The range is not checked
    // here; parseNode first makes sure of the whole header.
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | std::to_integer<std::uint32_t>(bytes[offset + i]);
    return value;
}

std::optional<Node> parseNode(std::span<const std::byte> bytes)
{
    if (bytes.size() < kNodeHeaderSize)
        return std::nullopt;
    const std::size_t size = readLe(bytes, 0, 4);
    const std::size_t valueSize = readLe(bytes, 4, 4);
    // Bytes 8 and 9, the value type, are passed over: the value is handed out as raw bytes either
    // way.
    const std::size_t keySize = readLe(bytes, 10, 2);
    // Each test relies on those before it, so no subtraction wraps. A node of size 30 with an
    // 8-byte key has 30 - 12 - 8 = 10 bytes left for value and children, so a valueSize of 11 is
    // refused.
    if (size > bytes.size() || size <= kNodeHeaderSize || keySize == 0 || keySize > size - kNodeHeaderSize
        || valueSize > size - kNodeHeaderSize - keySize)
        return std::nullopt;
    const auto key = bytes.subspan(kNodeHeaderSize, keySize);
    if (key.back() != std::byte{0})
        return std::nullopt;
    const std::size_t valueOffset = kNodeHeaderSize + keySize;
    return Node{std::string_view(reinterpret_cast<const char *>(key.data()), keySize - 1),
                bytes.subspan(valueOffset, valueSize),
                bytes.subspan(valueOffset + valueSize, size - valueOffset - valueSize), size};
}

// Folds only A to Z, whatever the locale; other bytes, UTF-8 sequences among them, must match
// exactly.
bool sameKey(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

std::optional<Node> findChild(const Node &parent, std::string_view key)
{
    std::span<const std::byte> rest = parent.children;
    // A parsed child is longer than its header, so rest shrinks each round and the loop ends. A
    // malformed child ends the search, as its size is needed to reach the next sibling.
    while (!rest.empty()) {
        const std::optional<Node> child = parseNode(rest);
        if (!child)
            return std::nullopt;
        if (sameKey(child->key, key))
            return child;
        rest = rest.subspan(child->size);
    }
    return std::nullopt;
}

} // namespace

std::uint32_t GetFileVersionInfoSize(const QString &fileName)
{
    const std::optional<QByteArray> block = readVersionSection(fileName);
    return block ? static_cast<std::uint32_t>(block->size()) : 0;
}

bool GetFileVersionInfo(const QString &fileName, std::span<std::byte> buffer)
{
    // Cleared before the read, so a failure leaves zeros and not old contents.
    std::fill(buffer.begin(), buffer.end(), std::byte{0});
    const std::optional<QByteArray> block = readVersionSection(fileName);
    if (!block)
        return false;
    // The file has been read anew, so the block may differ in size from the one measured earlier;
    // the smaller size limits the copy.
    const auto count = std::min(buffer.size(), static_cast<std::size_t>(block->size()));
    std::memcpy(buffer.data(), block->constData(), count);
    return true;
}

std::optional<std::span<const std::byte>> VerQueryValue(std::span<const std::byte> block,
                                                        std::string_view subBlock)
{
    // Bytes after the root node are accepted, so a buffer with zero fill behind the block still
    // parses. The root key, unlike the keys below it, must match in case.
    std::optional<Node> node = parseNode(block);
    if (!node || node->key != kRootKey)
        return std::nullopt;
    while (!subBlock.empty()) {
        const std::size_t separator = subBlock.find('\\');
        const std::string_view key = subBlock.substr(0, separator);
        // Without a separator the position is npos, and npos + 1 would wrap to 0 and yield the
        // same key again.
        subBlock = separator == std::string_view::npos ? std::string_view() : subBlock.substr(separator + 1);
        // A leading separator yields an empty key, which is skipped. So "\" alone stays at the
        // root, while "\StringFileInfo\080403A8\FileVersion" goes down three levels.
        if (key.empty())
            continue;
        node = findChild(*node, key);
        if (!node)
            return std::nullopt;
    }
    // A node without a value gives an empty span, which is distinct from nullopt for a missing
    // path.
    return node->value;
}

} // namespace velloran::version

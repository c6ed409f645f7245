/*
 * Builds whole ELF files in memory, tells where their fields lie so that single ones can be
 * overwritten, and writes bytes to disk. makeElf lays out header space, section contents, name
 * table, padding and section header table, and fills in the header last, once the table's place is
 * known. elfOffsets reads that place back out of the finished bytes, so it needs the layout the
 * file was made with.
 */
#include "tests/shell/ElfFiles.h"

#include <QFile>

#include <stdexcept>

namespace velloran::test {
namespace {

constexpr std::size_t kHeaderSize64 = 64;
constexpr std::size_t kHeaderSize32 = 52;
constexpr std::size_t kSectionHeaderSize64 = 64;
constexpr std::size_t kSectionHeaderSize32 = 40;
constexpr std::uint32_t kProgBits = 1;
constexpr std::uint32_t kStrTab = 3;
constexpr std::uint32_t kNoBits = 8;

class Bytes {
public:
    explicit Bytes(bool bigEndian) : bigEndian_(bigEndian) {}

    // Appends the low width bytes of value. For 0x0102 and width 2 the shifts are 8 then 0 in
    // big-endian order, giving 01 02, and 0 then 8 otherwise, giving 02 01.
    void put(std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i) {
            const int shift = bigEndian_ ? (width - 1 - i) * 8 : i * 8;
            data_.append(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    void append(const QByteArray &bytes) { data_.append(bytes); }
    void padTo(qsizetype size) { data_.append(QByteArray(size - data_.size(), '\0')); }
    qsizetype size() const { return data_.size(); }
    QByteArray take() { return data_; }

private:
    bool bigEndian_;
    QByteArray data_;
};

} // namespace

QByteArray makeElf(const std::vector<ElfSection> &sections, ElfLayoutChoice layout)
{
    const int word = layout.is64 ? 8 : 4;
    const std::size_t headerSize = layout.is64 ? kHeaderSize64 : kHeaderSize32;
    const std::size_t sectionHeaderSize = layout.is64 ? kSectionHeaderSize64 : kSectionHeaderSize32;

    // Section 0 is the null section; the name table comes last.
    QByteArray names("\0", 1);
    std::vector<std::uint32_t> nameOffsets;
    // Offsets are taken before each name is added. The leading zero byte is the null section's
    // empty name, so a lone .text gets offset 1 and .shstrtab offset 7.
    for (const ElfSection &s : sections) {
        nameOffsets.push_back(static_cast<std::uint32_t>(names.size()));
        names += s.name + '\0';
    }
    const auto shstrtabName = static_cast<std::uint32_t>(names.size());
    names += QByteArray(".shstrtab") + '\0';

    Bytes body(layout.bigEndian);
    body.padTo(static_cast<qsizetype>(headerSize));
    std::vector<std::uint64_t> offsets;
    for (const ElfSection &s : sections) {
        // A section without bytes in the file still gets an offset, which whatever follows it then
        // shares.
        offsets.push_back(static_cast<std::uint64_t>(body.size()));
        if (!s.noBits)
            body.append(s.contents);
    }
    const auto namesOffset = static_cast<std::uint64_t>(body.size());
    body.append(names);
    // Rounds the table's start up to a multiple of 8: a body of 101 bytes grows to 104.
    body.padTo((body.size() + 7) / 8 * 8);
    const auto shoff = static_cast<std::uint64_t>(body.size());
    // The two extra headers are the null section and the name table, whose index is therefore
    // count - 1.
    const std::size_t count = sections.size() + 2;

    const auto sectionHeader = [&](std::uint32_t name, std::uint32_t type, std::uint64_t offset, std::uint64_t size) {
        body.put(name, 4);
        body.put(type, 4);
        body.put(0, word);      // flags
        body.put(0, word);      // address
        body.put(offset, word);
        body.put(size, word);
        body.put(0, 4);         // link
        body.put(0, 4);         // info
        body.put(1, word);      // alignment
        body.put(0, word);      // entry size
    };
    sectionHeader(0, 0, 0, 0);
    for (std::size_t i = 0; i < sections.size(); ++i)
        sectionHeader(nameOffsets[i], sections[i].noBits ? kNoBits : kProgBits, offsets[i],
                      static_cast<std::uint64_t>(sections[i].contents.size()));
    sectionHeader(shstrtabName, kStrTab, namesOffset, static_cast<std::uint64_t>(names.size()));

    QByteArray file = body.take();
    Bytes header(layout.bigEndian);
    header.append(QByteArray("\x7f" "ELF", 4));
    header.append(QByteArray(1, layout.is64 ? 2 : 1));
    header.append(QByteArray(1, layout.bigEndian ? 2 : 1));
    header.append(QByteArray(1, 1)); // version
    header.padTo(16);
    header.put(2, 2);                // executable
    header.put(layout.is64 ? 62 : 3, 2);
    header.put(1, 4);
    header.put(0, word);             // entry
    header.put(0, word);             // program headers
    header.put(shoff, word);
    header.put(0, 4);                // flags
    header.put(headerSize, 2);
    header.put(0, 2);
    header.put(0, 2);
    header.put(sectionHeaderSize, 2);
    header.put(count, 2);
    header.put(count - 1, 2);
    const QByteArray head = header.take();
    // The fields must add up to the space kept at the start, 64 or 52 bytes; otherwise replace
    // would change the file's length and every offset computed above would be off.
    if (static_cast<std::size_t>(head.size()) != headerSize)
        throw std::logic_error("ELF header size");
    file.replace(0, head.size(), head);
    return file;
}

ElfOffsets elfOffsets(const QByteArray &elf, ElfLayoutChoice layout)
{
    ElfOffsets o{};
    const bool is64 = layout.is64;
    o.shoff = is64 ? 0x28 : 0x20;
    o.shnum = is64 ? 0x3C : 0x30;
    o.shstrndx = is64 ? 0x3E : 0x32;
    o.sectionHeaderSize = is64 ? kSectionHeaderSize64 : kSectionHeaderSize32;
    o.shOffsetField = is64 ? 24 : 16;
    o.shSizeField = is64 ? 32 : 20;
    std::uint64_t shoff = 0;
    const int width = is64 ? 8 : 4;
    // Takes the most significant byte first in either order: the big-endian field is read
    // forwards, the little-endian one from its last byte back.
    for (int i = 0; i < width; ++i) {
        const int at = layout.bigEndian ? i : width - 1 - i;
        shoff = (shoff << 8) | static_cast<unsigned char>(elf[static_cast<qsizetype>(o.shoff) + at]);
    }
    o.sectionTable = shoff;
    return o;
}

// Replaces the content of an existing file. Throws on failure, so a test does not go on with a
// missing or partial file.
void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

} // namespace velloran::test

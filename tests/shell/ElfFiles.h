#pragma once

// Small ELF files made by the tests: a header, the sections given, a section
// name table and the section header table, in either class and byte order.

#include <QByteArray>
#include <QString>

#include <vector>

namespace velloran::test {

struct ElfSection {
    QByteArray name;
    QByteArray contents;
    bool noBits = false; // occupies no bytes in the file, like .bss
};

struct ElfLayoutChoice {
    bool is64 = true;
    bool bigEndian = false;
};

QByteArray makeElf(const std::vector<ElfSection> &sections, ElfLayoutChoice layout = {});

// Offsets into a file made by makeElf, for tests that damage it.
struct ElfOffsets {
    std::size_t shoff;     // of the e_shoff field
    std::size_t shnum;     // of the e_shnum field
    std::size_t shstrndx;  // of the e_shstrndx field
    std::size_t sectionTable;
    std::size_t sectionHeaderSize;
    std::size_t shOffsetField; // within a section header
    std::size_t shSizeField;
};
ElfOffsets elfOffsets(const QByteArray &elf, ElfLayoutChoice layout = {});

void writeFile(const QString &fileName, const QByteArray &bytes);

} // namespace velloran::test

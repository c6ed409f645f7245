/*
 * Checks the reading of version information from a section of an ELF file, from the raw block up
 * to the short version shown in a caption. The helpers encode a block, wrap it in a small ELF file
 * in a temporary folder and read it back: first its size, then its bytes, then a value by its
 * path. Later tests damage the file's headers or the block itself and expect no value, or at least
 * none outside the buffer. Tests of GetVersionString also watch for message boxes, since a file
 * without a block raises one and a block without the wanted value does not.
 */
#include "tests/shell/ElfFiles.h"
#include "tests/support/ModalCatcher.h"

#include "platform/version/ProgramVersion.h"
#include "platform/version/VersionInfo.h"
#include "platform/version/VersionResource.h"
#include "util/Files.h"
#include "util/Version.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace velloran {
namespace {

using test::ElfLayoutChoice;
using test::ElfSection;

const QByteArray kSectionName(version::kSectionName);

// Encodes a block with one string table under tableKey. The translation stays 0804 03A8 whatever
// the key is, so a block made with another key has a table that its translation does not name. The
// resource refers to the local arrays, so it has to be encoded before they go out of scope; the
// returned array owns a copy of the bytes.
QByteArray block(std::string_view tableKey, std::string_view fileVersion)
{
    const version::VersionString strings[] = {{"ProductName", "Test"}, {"FileVersion", fileVersion}};
    const version::StringTable tables[] = {{tableKey, strings}};
    const version::Translation translations[] = {{0x0804, 0x03A8}};
    const version::VersionResource resource{{{1, 2, 3, 4}, {1, 2, 3, 4}}, tables, translations};
    const std::vector<unsigned char> bytes = version::encode(resource);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A block whose table has the key that the caption's lookup asks for, so that a test varies
// nothing but the version text.
QByteArray programBlock(std::string_view fileVersion)
{
    return block(version::kProgramStringTable, fileVersion);
}

// Asks for the size first, because the reader fills just the buffer it is given. The check is an
// EXPECT since GoogleTest's ASSERT macros cannot be used in a function that returns a value.
std::vector<std::byte> readBlock(const QString &fileName)
{
    std::vector<std::byte> bytes(version::GetFileVersionInfoSize(fileName));
    EXPECT_TRUE(version::GetFileVersionInfo(fileName, bytes));
    return bytes;
}

// Copies the value out, as the reader's result points into bytes. A missing value gives nullopt,
// which stays distinct from a value that is present but empty.
std::optional<QByteArray> query(const std::vector<std::byte> &bytes, std::string_view path)
{
    const auto value = version::VerQueryValue(bytes, path);
    if (!value)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(value->data()), static_cast<qsizetype>(value->size()));
}

// Stored strings include their closing zero byte, so the length is one more than strlen gives:
// "9.8" is four bytes, and an empty string is one zero byte rather than nothing.
QByteArray text(const char *value)
{
    return QByteArray(value, static_cast<qsizetype>(std::strlen(value) + 1));
}

// The aliases of this class further down give their tests suite names of their own while sharing
// these helpers.
class VersionFiles : public testing::Test {
protected:
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir_.filePath(name);
        test::writeFile(path, bytes);
        return path;
    }

    // The block sits between two other sections, so the reader has to find it by name and not by
    // its place.
    QString elfWithBlock(const QString &name, const QByteArray &versionBlock, ElfLayoutChoice layout = {})
    {
        return file(name, test::makeElf({{".text", QByteArray(40, '\x90')}, {kSectionName, versionBlock},
                                         {".data", QByteArray("data")}},
                                        layout));
    }

    QTemporaryDir dir_;
};

// The block the build put into this very program.
TEST(ProgramVersionInfo, ProgramFileCarriesTheWholeVersionInformation)
{
    const std::vector<std::byte> bytes = readBlock(GetAppPath());
    ASSERT_FALSE(bytes.empty());

    const std::string table = "\\StringFileInfo\\" + std::string(version::kProgramStringTable) + "\\";
    // Taken from the constant the build uses, so the test does not repeat the publisher's name.
    const QByteArray publisher = text(version::kPublisher.data());
    const struct {
        const char *key;
        QByteArray value;
    } strings[] = {
        {"FileVersion", text("1.1.0.0")},   {"ProductVersion", text("1.1.0.0")}, {"ProductName", text("Velloran")},
        {"CompanyName", publisher},         {"Comments", publisher},             {"FileDescription", text("")},
        {"InternalName", text("")},         {"LegalCopyright", text("")},        {"LegalTrademarks", text("")},
        {"OriginalFilename", text("")},     {"PrivateBuild", text("")},          {"SpecialBuild", text("")},
    };
    for (const auto &s : strings)
        EXPECT_EQ(query(bytes, table + s.key), s.value) << s.key;
    // Without this, an empty publisher would match itself above and pass unnoticed.
    EXPECT_FALSE(publisher.startsWith('\0'));

    // Two 16-bit numbers, low byte first: 0x0804 is stored as 04 08 and 0x03A8 as A8 03.
    EXPECT_EQ(query(bytes, "\\VarFileInfo\\Translation"), QByteArray("\x04\x08\xA8\x03", 4));

    // The path with nothing but the separator asks for the root's value, the fixed part with the
    // numeric versions.
    const auto fixed = query(bytes, "\\");
    ASSERT_TRUE(fixed);
    ASSERT_EQ(fixed->size(), static_cast<qsizetype>(version::kFixedPartSize));
    const QByteArray versions("\x01\0\x01\0\0\0\0\0", 8);
    EXPECT_EQ(fixed->mid(8, 8), versions) << "file version";
    EXPECT_EQ(fixed->mid(16, 8), versions) << "product version";
    EXPECT_EQ(fixed->mid(24, 8), QByteArray(8, '\0')) << "no file flags";
    EXPECT_EQ(fixed->mid(36, 4), QByteArray("\x01\0\0\0", 4)) << "an application";
}

TEST(ProgramVersionInfo, CaptionVersionOfTheProgramFileWithoutAnyBox)
{
    // The catcher also closes a box that should not have come, so a failure is reported instead of
    // blocking the run.
    test::MessageBoxCatcher catcher;
    EXPECT_EQ(GetVersionString(GetAppPath(), nullptr), QStringLiteral("1.1"));
    EXPECT_TRUE(catcher.boxes().empty());
}

using VersionStringWithoutInformation = VersionFiles;

TEST_F(VersionStringWithoutInformation, ShowsTheErrorBoxAndGivesAnEmptyText)
{
    // Besides files that are no ELF, or cannot be read as files at all, three ELF files count as
    // having no information: one without the section, one whose section takes up no bytes in the
    // file although it was given a block, and one whose section is empty.
    const QString cases[] = {
        file(QStringLiteral("notes.txt"), "no version here"),
        dir_.filePath(QStringLiteral("missing.exe")),
        dir_.path(),
        file(QStringLiteral("empty.bin"), QByteArray()),
        file(QStringLiteral("plain.elf"), test::makeElf({{".text", QByteArray(16, '\xC3')}})),
        file(QStringLiteral("nobits.elf"), test::makeElf({{kSectionName, programBlock("1.1.0.0"), true}})),
        file(QStringLiteral("empty-section.elf"), test::makeElf({{kSectionName, QByteArray()}})),
    };
    const QString expectedText = QStringLiteral("获取产品信息时遇到致命错误，请尝试重新启动软件。\r"
                                                "若仍未能解决问题，请联系产品服务人员。");
    for (const QString &fileName : cases) {
        // A new catcher for each file, so the count of one applies to that file alone.
        test::MessageBoxCatcher catcher;
        EXPECT_EQ(GetVersionString(fileName, nullptr), QString()) << fileName.toStdString();
        ASSERT_EQ(catcher.boxes().size(), 1u) << fileName.toStdString();
        const test::CapturedBox &box = catcher.boxes().front();
        EXPECT_EQ(box.caption, QStringLiteral("错误"));
        EXPECT_EQ(box.text, expectedText);
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

using VersionStringOfOtherTables = VersionFiles;

// Version information is there, but not what the caption asks for: silence.
TEST_F(VersionStringOfOtherTables, GiveAnEmptyTextWithoutBox)
{
    // The first two blocks differ from the wanted key in its first or its second half. In the
    // third, the misspelt key is as long as the real one, so the lengths stored in the block still
    // hold and only the name fails to match. The last section is not empty, so even unreadable
    // contents count as information being there.
    const QString cases[] = {
        elfWithBlock(QStringLiteral("english.elf"), block("040904B0", "1.1.0.0")),
        elfWithBlock(QStringLiteral("other-code-page.elf"), block("080404B0", "1.1.0.0")),
        file(QStringLiteral("no-file-version.elf"),
             test::makeElf({{kSectionName, block(version::kProgramStringTable, "1.1.0.0")
                                               .replace("FileVersion", "FileVersiom")}})),
        file(QStringLiteral("garbage-section.elf"), test::makeElf({{kSectionName, QByteArray(64, '\x5A')}})),
    };
    for (const QString &fileName : cases) {
        test::MessageBoxCatcher catcher;
        EXPECT_EQ(GetVersionString(fileName, nullptr), QString()) << fileName.toStdString();
        EXPECT_TRUE(catcher.boxes().empty()) << fileName.toStdString();
    }
}

using VersionStringCut = VersionFiles;

TEST_F(VersionStringCut, KeepsTheTextUpToTheFirstDotAndOneByteMore)
{
    const struct {
        const char *fileVersion;
        const char *expected;
    } cases[] = {
        {"1.1.0.0", "1.1"}, {"2.15.3.0", "2.1"}, {"10.2", "10.2"}, {"7", "7"}, {"", ""},
        {"12", "1"},        {"3.", "3."},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString fileName = elfWithBlock(QStringLiteral("cut%1.elf").arg(n++), programBlock(c.fileVersion));
        test::MessageBoxCatcher catcher;
        EXPECT_EQ(GetVersionString(fileName, nullptr), QString::fromUtf8(c.expected)) << c.fileVersion;
        EXPECT_TRUE(catcher.boxes().empty());
    }
}

// The character used here takes three bytes in UTF-8. The cut may therefore fall inside it and
// leave a lone byte that is no valid text.
TEST(ShortenVersion, CountsBytesNotCharacters)
{
    EXPECT_EQ(ShortenVersion(QByteArray("1.1.0.0")), QByteArray("1.1"));
    EXPECT_EQ(ShortenVersion(QByteArray("版1")), QByteArray("版").left(1)) << "no dot: the first byte only";
    EXPECT_EQ(ShortenVersion(QByteArray("1.版")), QByteArray("1.") + QByteArray("版").left(1));
}

using VersionInfoReader = VersionFiles;

TEST_F(VersionInfoReader, FindsTheBlockInEitherElfClassAndByteOrder)
{
    // The pairs are the 64-bit flag and the big-endian flag. Only the ELF headers change with
    // them; the block is expected back byte for byte the same in all four.
    const ElfLayoutChoice layouts[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    for (const ElfLayoutChoice &layout : layouts) {
        const QByteArray expected = programBlock("4.5.6.7");
        const QString fileName = elfWithBlock(QStringLiteral("layout.elf"), expected, layout);
        // The size has to be right before the comparison below, which covers just as many bytes as
        // were read.
        ASSERT_EQ(version::GetFileVersionInfoSize(fileName), static_cast<std::uint32_t>(expected.size()))
            << layout.is64 << layout.bigEndian;
        const std::vector<std::byte> bytes = readBlock(fileName);
        EXPECT_EQ(std::memcmp(bytes.data(), expected.constData(), bytes.size()), 0);
        EXPECT_EQ(GetVersionString(fileName, nullptr), QStringLiteral("4.5"));
    }
}

TEST_F(VersionInfoReader, KeysCompareWithoutCaseAndLeadingSeparatorIsOptional)
{
    const std::vector<std::byte> bytes = readBlock(elfWithBlock(QStringLiteral("v.elf"), programBlock("9.8")));
    EXPECT_EQ(query(bytes, "\\stringfileinfo\\080403a8\\FILEVERSION"), text("9.8"));
    EXPECT_EQ(query(bytes, "StringFileInfo\\080403A8\\FileVersion"), text("9.8"));
    // A key must match in full, so a longer name with the same start finds nothing. A string has
    // no children either, so a path that goes on below one fails as well.
    EXPECT_EQ(query(bytes, "\\StringFileInfo\\080403A8\\FileVersionX"), std::nullopt);
    EXPECT_EQ(query(bytes, "\\StringFileInfo\\080403A8\\FileVersion\\deeper"), std::nullopt);
}

TEST_F(VersionInfoReader, ASmallerBufferTakesTheStartOfTheBlock)
{
    const QByteArray whole = programBlock("1.1.0.0");
    const QString fileName = elfWithBlock(QStringLiteral("v.elf"), whole);
    // The filler would show up in the comparison if the reader left part of the buffer unwritten.
    std::vector<std::byte> half(static_cast<std::size_t>(whole.size() / 2), std::byte{0x77});
    ASSERT_TRUE(version::GetFileVersionInfo(fileName, half));
    EXPECT_EQ(std::memcmp(half.data(), whole.constData(), half.size()), 0);
    // The copy succeeded, but a cut block must not yield a value, as its stored lengths now reach
    // past the buffer.
    EXPECT_EQ(query(half, "\\StringFileInfo\\080403A8\\FileVersion"), std::nullopt);
}

// Damage to the places the reader trusts least: each gives "no version
// information", never a read outside the file.
TEST_F(VersionInfoReader, DamagedSectionHeadersGiveNoVersionInformation)
{
    const QByteArray good = test::makeElf({{kSectionName, programBlock("1.1.0.0")}});
    const test::ElfOffsets o = test::elfOffsets(good);
    // Section 0 is the empty entry that ELF requires, the version section is 1, and the name table
    // that makeElf adds is 2.
    const std::size_t versionHeader = o.sectionTable + o.sectionHeaderSize; // section 1
    const std::size_t namesHeader = o.sectionTable + 2 * o.sectionHeaderSize;
    // Overwrites as many bytes as it is given, so the file keeps its length and the other fields
    // their places.
    const auto patched = [&](std::size_t at, const QByteArray &bytes) {
        QByteArray damaged = good;
        damaged.replace(static_cast<qsizetype>(at), bytes.size(), bytes);
        return damaged;
    };
    // Fills a whole 64-bit field with the largest value. Adding a size to such an offset would
    // wrap round to a small number, so a plain check of the sum would let it through.
    const QByteArray ones8(8, '\xFF');
    // The numbers are written low byte first, like the file. The bytes 03 00 are index 3, one past
    // the last of the three sections, and FFFFFF7F is 0x7FFFFFFF, written over the name offset
    // that opens a section header. The oversized section is just one byte above the limit, so it
    // tests the limit itself.
    const struct {
        const char *what;
        QByteArray file;
    } cases[] = {
        {"table beyond the end", patched(o.shoff, ones8)},
        {"table partly beyond the end", patched(o.shoff, QByteArray::fromHex("F0FFFFFF00000000"))},
        {"too many sections", patched(o.shnum, QByteArray::fromHex("FFFF"))},
        {"no sections", patched(o.shnum, QByteArray::fromHex("0000"))},
        {"name table index out of range", patched(o.shstrndx, QByteArray::fromHex("0300"))},
        {"name table beyond the end", patched(namesHeader + o.shOffsetField, ones8)},
        {"huge name table", patched(namesHeader + o.shSizeField, ones8)},
        {"name offset beyond the table", patched(versionHeader, QByteArray::fromHex("FFFFFF7F"))},
        {"section beyond the end", patched(versionHeader + o.shOffsetField, ones8)},
        {"huge section", patched(versionHeader + o.shSizeField, ones8)},
        {"section bigger than any block",
         test::makeElf({{kSectionName, QByteArray(version::kMaxVersionInfoSize + 1, 'v')}})},
        {"unknown class", patched(4, QByteArray::fromHex("07"))},
        {"unknown byte order", patched(5, QByteArray::fromHex("07"))},
        {"cut within the header", good.left(30)},
        {"cut before the section table", good.left(static_cast<qsizetype>(o.sectionTable + 10))},
    };
    for (const auto &c : cases) {
        const QString fileName = file(QStringLiteral("damaged.elf"), c.file);
        EXPECT_EQ(version::GetFileVersionInfoSize(fileName), 0u) << c.what;
        // The buffer has room, so a refusal can come only from the file and not from a size of
        // zero.
        std::vector<std::byte> buffer(16);
        EXPECT_FALSE(version::GetFileVersionInfo(fileName, buffer)) << c.what;
    }
}

// Every cut and every byte set to 0xFF or 0x00 in turn: the reader either
// finds a block or reports none, and never reads outside its bytes (the
// sanitizer build checks that).
TEST_F(VersionInfoReader, SurvivesEveryTruncationAndByteDamage)
{
    const QByteArray good = test::makeElf({{kSectionName, programBlock("1.1.0.0")}});
    const QString fileName = dir_.filePath(QStringLiteral("fuzzed.elf"));
    // The reader's answers are ignored, as either one is allowed. A damaged length may change the
    // size reported, so the limit on it is checked too. A failed ASSERT leaves just this lambda,
    // and the loops carry on with the next input.
    const auto exercise = [&](const QByteArray &bytes) {
        test::writeFile(fileName, bytes);
        std::vector<std::byte> buffer(version::GetFileVersionInfoSize(fileName));
        version::GetFileVersionInfo(fileName, buffer);
        query(buffer, "\\StringFileInfo\\080403A8\\FileVersion");
        ASSERT_LE(buffer.size(), version::kMaxVersionInfoSize);
    };
    // Stops one short of the full length, so each file here really is cut; the first one is empty.
    for (qsizetype length = 0; length < good.size(); ++length)
        exercise(good.left(length));
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (const char value : {'\xFF', '\0'}) {
            QByteArray damaged = good;
            damaged[at] = value;
            exercise(damaged);
        }
    }
}

// The block itself, damaged node by node.
TEST(VersionBlock, DamagedNodesGiveNoValueAndNeverOverrun)
{
    const QByteArray good = programBlock("1.1.0.0");
    const std::string path = "\\StringFileInfo\\080403A8\\FileVersion";
    // Includes the full length, the one case that must give the value. This shows that the empty
    // answers before it come from the cut and not from a wrong path.
    for (qsizetype length = 0; length <= good.size(); ++length) {
        // A copy of exactly that length, so that an overrun leaves the allocation.
        const std::vector<std::byte> bytes(reinterpret_cast<const std::byte *>(good.constData()),
                                           reinterpret_cast<const std::byte *>(good.constData()) + length);
        const auto value = query(bytes, path);
        if (length < good.size())
            EXPECT_EQ(value, std::nullopt) << length;
        else
            EXPECT_EQ(value, text("1.1.0.0"));
    }
    for (qsizetype at = 0; at < good.size(); ++at) {
        // 0xFF makes a stored length far too large, while 0 and 1 make it too small to cover its
        // own node, where a careless walk could stand still or step backwards.
        for (const unsigned char value : {0xFFu, 0x00u, 0x01u}) {
            std::vector<std::byte> bytes(static_cast<std::size_t>(good.size()));
            std::memcpy(bytes.data(), good.constData(), bytes.size());
            bytes[static_cast<std::size_t>(at)] = std::byte{value};
            const auto result = version::VerQueryValue(bytes, path);
            // Damage to a byte that the lookup does not depend on still gives a value, so no
            // particular answer is expected, only one that lies within the buffer.
            if (result) {
                EXPECT_GE(result->data(), bytes.data());
                // The end may equal the buffer's end, since a value can run up to its last byte.
                EXPECT_LE(result->data() + result->size(), bytes.data() + bytes.size());
            }
        }
    }
}

} // namespace
} // namespace velloran

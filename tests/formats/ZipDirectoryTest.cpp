// What the reader of a zip's central directory makes of directories of each
// kind, and where its bounds refuse a deck: read from zips written here.

#include "platform/formats/ZipDirectory.h"
#include "tests/support/ZipFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace velloran;
using formats::kMebibyte;

namespace {

// Builds small zips in memory whose directories may claim sizes of gigabytes, and passes their
// bytes through a bounded read callback to the reader. What the reader returns is folded into one
// verdict, while an empty optional stands apart from the verdicts: it means the directory could
// not be read at all. One test probes both sides of each bound, one damages a good zip field by
// field, and the last uses parts whose sizes are real.
constexpr std::uint64_t kGibibyte = 1024 * kMebibyte;

std::optional<formats::ZipUnpacking> unpackingOf(const QByteArray &file)
{
    return formats::ReadZipUnpacking(static_cast<std::uint64_t>(file.size()), [&file](std::uint64_t offset, std::span<std::uint8_t> into) {
        // The offset is checked first because the subtraction is unsigned: with 100 bytes, offset
        // 101 would wrap to a huge remainder. Offset 96 leaves 4, so a read of 8 fails.
        if (offset > static_cast<std::uint64_t>(file.size()) || into.size() > file.size() - offset)
            return false;
        std::memcpy(into.data(), file.constData() + offset, into.size());
        return true;
    });
}

// A part whose directory entry declares it deflated, with these sizes.
test::ZipPart declared(const char *name, std::uint64_t unpacked, std::uint64_t packed)
{
    // The body is a single byte; the sizes below are only claims, so a case of gigabytes costs
    // next to no memory.
    test::ZipPart part{name, "x"};
    part.declaredUnpacked = unpacked;
    part.declaredPacked = packed;
    part.declaredDeflated = true;
    return part;
}

// A part with equal sizes and no deflated mark.
test::ZipPart stored(const char *name, std::uint64_t declaredSize)
{
    test::ZipPart part{name, "video"};
    part.declaredUnpacked = declaredSize;
    part.declaredPacked = declaredSize;
    return part;
}

// The parts all share one name, so the sums hold only if entries are counted one by one and not by
// name.
std::vector<test::ZipPart> many(std::size_t count, std::uint64_t unpacked, std::uint64_t packed)
{
    std::vector<test::ZipPart> parts;
    for (std::size_t i = 0; i < count; ++i)
        parts.push_back(declared("ppt/media/image.bmp", unpacked, packed));
    return parts;
}

enum class Verdict { Accepted, TooLarge, TooDense };

// Size is asked before ratio, so a deck beyond both bounds counts as too large.
Verdict verdictOf(const formats::ZipUnpacking &unpacking)
{
    if (formats::IsTooLarge(unpacking))
        return Verdict::TooLarge;
    return formats::IsTooDense(unpacking) ? Verdict::TooDense : Verdict::Accepted;
}

TEST(ZipDirectoryTest, BoundsRefuseWhatWouldUnpackBeyondThem)
{
    // Taken from the reader's constants, so the cases stay on the edge if these change. The
    // division below rounds up: 1001 bytes at a ratio of 100 would need 11, since 10 would already
    // exceed it.
    const std::uint64_t large = formats::kLargeEntryBytes;
    // The least a large part may be packed in.
    const std::uint64_t atRatio = (large + formats::kMostRatio - 1) / formats::kMostRatio;
    // Sixteen parts of 64 MiB make exactly 1 GiB and pass; a seventeenth makes 1088 MiB and does
    // not. The 5 GiB part needs zip64, as a 32-bit size field ends just below 4 GiB.
    const struct {
        const char *label;
        std::vector<test::ZipPart> parts;
        test::ZipLayout layout;
        Verdict verdict;
    } cases[] = {
        {"small parts", {test::ZipPart{"content.xml", "<x/>"}, test::ZipPart{"mimetype", "application/zip"}}, {}, Verdict::Accepted},
        {"a deck's XML at its usual ratio", {declared("ppt/slides/slide1.xml", 40 * kMebibyte, 2 * kMebibyte)}, {}, Verdict::Accepted},
        {"all of the bound", many(16, kGibibyte / 16, kGibibyte / 16 / 50), {}, Verdict::Accepted},
        {"beyond the bound in all", many(17, kGibibyte / 16, kGibibyte / 16 / 50), {}, Verdict::TooLarge},
        {"stored videos count at their own size", {stored("ppt/media/a.mp4", 3 * kGibibyte), stored("ppt/media/b.mp4", 3 * kGibibyte)}, {}, Verdict::Accepted},
        {"a large part at the ratio", {declared("a.bmp", large, atRatio)}, {}, Verdict::Accepted},
        {"a large part beyond the ratio", {declared("a.bmp", large, atRatio - 1)}, {}, Verdict::TooDense},
        {"a large part packed in nothing", {declared("a.bmp", large, 0)}, {}, Verdict::TooDense},
        {"a smaller part beyond the ratio", {declared("a.bmp", large - 1, 1)}, {}, Verdict::Accepted},
        {"zip64, small", {test::ZipPart{"content.xml", "<x/>"}}, {true, {}}, Verdict::Accepted},
        {"zip64, beyond the bound", {declared("a.bmp", 5 * kGibibyte, kGibibyte / 10)}, {true, {}}, Verdict::TooLarge},
        {"zip64, beyond the ratio", {declared("a.bmp", 100 * kMebibyte, kMebibyte / 10)}, {true, {}}, Verdict::TooDense},
        {"with a comment", {declared("a.bmp", 2 * kGibibyte, kGibibyte)}, {false, "a comment"}, Verdict::TooLarge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray file = test::zipFile(c.parts, c.layout);
        EXPECT_TRUE(formats::HasZipSignature(std::span(reinterpret_cast<const std::uint8_t *>(file.constData()), 4)));
        const std::optional<formats::ZipUnpacking> unpacking = unpackingOf(file);
        ASSERT_TRUE(unpacking);
        EXPECT_EQ(verdictOf(*unpacking), c.verdict);
    }
}

// What the reader cannot make sense of is the office's to refuse.
TEST(ZipDirectoryTest, DamagedDirectoriesAreNotGuessedAt)
{
    const QByteArray whole = test::zipFile(many(3, 2 * kGibibyte, kMebibyte));
    // Without this, the refusals below could come from the zip itself and not from the damage.
    ASSERT_TRUE(unpackingOf(whole));
    const qsizetype end = whole.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_GT(end, 0);
    // Overwrites a copy with as many bytes as it removes, so every other offset stays valid.
    const auto withField = [&](qsizetype at, const QByteArray &value) { return QByteArray(whole).replace(at, value.size(), value); };
    const struct {
        const char *label;
        // Byte strings holding zeros carry an explicit length, or they would end at the first
        // zero. The entry count becomes 9 where there are 3.
        QByteArray file;
    } cases[] = {
        {"no end record", whole.left(end)},
        {"cut in the end record", whole.left(whole.size() - 4)},
        {"directory cut short", whole.left(end - 10) + whole.mid(end)},
        {"more entries than the directory holds", withField(end + 8, QByteArray("\x09\x00\x09\x00", 4))},
        {"directory beyond the end record", withField(end + 16, QByteArray("\xFF\xFF\xFF\x7F", 4))},
        {"another disk", withField(end + 4, QByteArray("\x01\x00", 2))},
        {"an entry's signature damaged", QByteArray(whole).replace(QByteArray("PK\x01\x02", 4), QByteArray("PK\x01\x09", 4))},
        {"not a zip", QByteArray(100, 'x')},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(unpackingOf(c.file));
    }
    EXPECT_FALSE(formats::HasZipSignature(std::span(reinterpret_cast<const std::uint8_t *>("\xD0\xCF\x11\xE0"), 4)));
}

// A real bomb: runs of zeros, deflated; its directory tells the truth.
TEST(ZipDirectoryTest, RealBombIsRefusedAndRealPartsPass)
{
    test::ZipPart bomb{"ppt/media/image1.png"};
    // Far below 1 GiB, so only the ratio can refuse it.
    bomb.zeros = 80 * kMebibyte;
    test::ZipPart text{"ppt/slides/slide1.xml", QByteArray(4096, 'a')};
    const QByteArray file = test::zipFile({text, bomb});
    // Shows that the zeros really were deflated: 80 MiB in under 200 KiB is a ratio above 400.
    EXPECT_LT(file.size(), 200 * 1024);
    const std::optional<formats::ZipUnpacking> unpacking = unpackingOf(file);
    ASSERT_TRUE(unpacking);
    EXPECT_EQ(verdictOf(*unpacking), Verdict::TooDense);
    // The 4096 bytes of the text part are not in this sum.
    EXPECT_EQ(unpacking->compressedUnpacked, 80 * kMebibyte);
}

} // namespace

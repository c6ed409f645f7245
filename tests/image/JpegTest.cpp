/*
 * Writes pictures with WriteJpegFile, reads them back with ReadJpegFile, and checks the files' own
 * bytes as well as the pixels. layoutOf walks the header segments and hands quantization tables to
 * readQuantTables, so encoding settings are checked without a decoder. Pixels are compared through
 * largestChannelDifference with a tolerance, since JPEG is lossy. The error tests expect an
 * AppError that carries the file name, and the fixture gives each test a temporary folder of its
 * own.
 */
#include "ImageTestSupport.h"

#include "platform/core/AppError.h"
#include "platform/jpeg/Jpeg.h"

#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace velloran::test {
namespace {

using jpeg::MaxQuality;
using jpeg::ReadJpegFile;
using jpeg::WriteJpegFile;

// What the markers before the first scan say about how a file was encoded.
struct JpegLayout {
    bool baseline = false;
    bool progressive = false;
    int components = 0;
    int quantTables = 0;
    // Starts true and can only turn false, so a file without any table also leaves it true; check
    // quantTables along with it.
    bool everyQuantStepIsOne = true;
};

constexpr uchar kMarkerStart = 0xFF;
constexpr uchar kBaselineFrame = 0xC0;
constexpr uchar kProgressiveFrame = 0xC2;
constexpr uchar kQuantTables = 0xDB;
constexpr uchar kStartOfScan = 0xDA;
constexpr int kQuantEntries = 64;

// The cast matters where char is signed: 0xFF would otherwise come back as -1 and match no marker.
int byteAt(const QByteArray &bytes, qsizetype i)
{
    return static_cast<uchar>(bytes.at(i));
}

// One segment may hold several tables, each a header byte followed by 64 entries. A non-zero high
// half of the header byte means two-byte entries, so a 130-byte segment holds two one-byte tables
// of 65 bytes each. The segment must hold whole tables, since byteAt does not check the range.
void readQuantTables(const QByteArray &segment, JpegLayout &layout)
{
    qsizetype at = 0;
    while (at < segment.size()) {
        const int entryBytes = (byteAt(segment, at) >> 4) ? 2 : 1;
        ++at;
        for (int i = 0; i < kQuantEntries; ++i, at += entryBytes) {
            const int step = entryBytes == 2 ? (byteAt(segment, at) << 8) | byteAt(segment, at + 1)
                                             : byteAt(segment, at);
            layout.everyQuantStepIsOne = layout.everyQuantStepIsOne && step == 1;
        }
        ++layout.quantTables;
    }
}

// A segment's length counts its own two bytes but not the two marker bytes. A length of 67
// therefore means 65 bytes of payload, and the next marker lies 69 bytes after this one.
JpegLayout layoutOf(const QByteArray &bytes)
{
    JpegLayout layout;
    qsizetype at = 2; // after the start-of-image marker
    while (at + 4 <= bytes.size() && byteAt(bytes, at) == kMarkerStart) {
        const int marker = byteAt(bytes, at + 1);
        const int length = (byteAt(bytes, at + 2) << 8) | byteAt(bytes, at + 3);
        const QByteArray segment = bytes.mid(at + 4, length - 2);
        if (marker == kBaselineFrame)
            layout.baseline = true;
        if (marker == kProgressiveFrame)
            layout.progressive = true;
        // In a frame header the component count follows one byte of precision and two bytes each
        // of height and width, which puts it at index 5.
        if (marker == kBaselineFrame || marker == kProgressiveFrame)
            layout.components = byteAt(segment, 5);
        if (marker == kQuantTables)
            readQuantTables(segment, layout);
        // Compressed picture data follows the scan header and is not divided into segments with
        // lengths, so the walk has to end here.
        if (marker == kStartOfScan)
            break;
        at += 2 + length;
    }
    return layout;
}

// Takes its range from a alone, so b must be at least as large. The result is the worst single
// channel of any pixel, not an average, so one bad pixel is enough to fail a test.
int largestChannelDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

class JpegFileTest : public testing::Test {
protected:
    QString path(const QString &name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_F(JpegFileTest, WritesSequentialColourWithQualityHundredTables)
{
    const QString name = path(QStringLiteral("out.jpg"));
    WriteJpegFile(gradientImage(64, 48), name, MaxQuality);

    const JpegLayout layout = layoutOf(readBytes(name));
    EXPECT_TRUE(layout.baseline);
    EXPECT_FALSE(layout.progressive);
    EXPECT_EQ(layout.components, 3);
    EXPECT_EQ(layout.quantTables, 2); // luminance and chrominance
    EXPECT_TRUE(layout.everyQuantStepIsOne);
}

TEST_F(JpegFileTest, RoundTripKeepsSizeAndColours)
{
    // Besides a usual size, these are the smallest possible picture and one whose sides are not
    // multiples of JPEG's 8-pixel blocks, where the padding must not show in the decoded size.
    const QSize sizes[] = {{800, 600}, {1, 1}, {17, 9}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QImage original = gradientImage(size.width(), size.height());
        const QString name = path(QStringLiteral("round.jpg"));
        WriteJpegFile(original, name, MaxQuality);

        const QImage decoded = ReadJpegFile(name);
        EXPECT_EQ(decoded.size(), size);
        EXPECT_EQ(decoded.format(), QImage::Format_RGB888);
        EXPECT_LE(largestChannelDifference(original, decoded), 8);
    }
}

// Both files come from QImageWriter, so reading is tested on encodings that WriteJpegFile did not
// produce. The grey picture is converted to RGB888 before comparing, because the reader is
// expected to return three channels for it too.
TEST_F(JpegFileTest, ReadsGreyAndProgressiveFilesAsColour)
{
    struct Case {
        const char *name;
        QImage image;
        bool progressive;
    };
    const Case cases[] = {
        {"grey", gradientImage(40, 30).convertToFormat(QImage::Format_Grayscale8), false},
        {"progressive", gradientImage(40, 30), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = path(QString::fromLatin1(c.name) + QStringLiteral(".jpg"));
        QImageWriter writer(name, "jpeg");
        writer.setProgressiveScanWrite(c.progressive);
        ASSERT_TRUE(writer.write(c.image)) << writer.errorString().toStdString();

        const QImage decoded = ReadJpegFile(name);
        EXPECT_EQ(decoded.size(), c.image.size());
        EXPECT_EQ(decoded.format(), QImage::Format_RGB888);
        EXPECT_LE(largestChannelDifference(c.image.convertToFormat(QImage::Format_RGB888), decoded), 8);
    }
}

TEST_F(JpegFileTest, DamagedInputRaisesErrorWithLibjpegMessageAndFileName)
{
    const QString validName = path(QStringLiteral("valid.jpg"));
    WriteJpegFile(gradientImage(160, 120), validName, MaxQuality);
    const QByteArray valid = readBytes(validName);

    QByteArray strayMarker = valid;
    // Overwrites two bytes with a restart marker and keeps the length, so the file is corrupt
    // without being cut short.
    strayMarker.replace(valid.size() / 2, 2, QByteArray("\xFF\xD0", 2));

    struct Case {
        const char *name;
        QByteArray bytes;
        const char *libjpegMessage;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "Empty input file"},
        {"text", QByteArray("this is not a picture"), "Not a JPEG file"},
        {"truncated in the scan", valid.left(valid.size() / 2), "Premature end of JPEG file"},
        {"truncated in the header", valid.left(100), "Premature end of JPEG file"},
        {"marker inside the scan", strayMarker, "Corrupt JPEG data"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = path(QStringLiteral("幻灯片 damaged.jpg"));
        writeBytes(name, c.bytes);
        try {
            ReadJpegFile(name);
            // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().contains(name)) << error.what();
            EXPECT_TRUE(error.message().contains(QLatin1String(c.libjpegMessage))) << error.what();
        }
    }
}

TEST_F(JpegFileTest, MissingFileRaisesErrorWithFileName)
{
    const QString name = path(QStringLiteral("missing.jpg"));
    try {
        ReadJpegFile(name);
        ADD_FAILURE() << "no error";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(name)) << error.what();
    }
}

TEST_F(JpegFileTest, FailedWriteLeavesEarlierFileWhole)
{
    const QString name = path(QStringLiteral("slide.jpg"));
    WriteJpegFile(gradientImage(32, 32), name, MaxQuality);
    const QByteArray before = readBytes(name);

    // libjpeg refuses an image without pixels after the output was opened.
    try {
        WriteJpegFile(QImage(), name, MaxQuality);
        ADD_FAILURE() << "no error";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(name)) << error.what();
        EXPECT_TRUE(error.message().contains(QLatin1String("Empty JPEG image"))) << error.what();
    }
    EXPECT_EQ(readBytes(name), before);
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("slide.jpg")});
}

TEST_F(JpegFileTest, ReplacedFileKeepsItsPermissionsAndNothingIsLeftBeside)
{
    const QString name = path(QStringLiteral("slide.jpg"));
    WriteJpegFile(gradientImage(16, 16), name, MaxQuality);
    // Group read without group write or any access for others is set explicitly, so the check
    // below compares against a known mode rather than whatever the first write produced.
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(name, own));

    WriteJpegFile(gradientImage(32, 8), name, MaxQuality);

    // The new size proves that the second write really replaced the 16 by 16 picture.
    EXPECT_EQ(ReadJpegFile(name).size(), QSize(32, 8));
    // The "User" bits describe the caller's access, not the file's mode.
    const QFileDevice::Permissions userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    EXPECT_EQ(QFile::permissions(name) & ~userBits, own);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("slide.jpg")});
}

TEST_F(JpegFileTest, WriteIntoMissingFolderRaisesErrorWithFileName)
{
    const QString name = path(QStringLiteral("no/such/folder/slide.jpg"));
    try {
        WriteJpegFile(gradientImage(8, 8), name, MaxQuality);
        ADD_FAILURE() << "no error";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(name)) << error.what();
    }
}

} // namespace
} // namespace velloran::test

/*
 * Checks the binary records of the settings file in both directions, going through real files in a
 * temporary folder. A string record is a two-byte little-endian length followed by that many hex
 * digits, two for each scrambled byte. A full font record is 68 bytes: a four-byte marker, a
 * four-byte colour and a 60-byte font description. Tests of the layout compare the written bytes
 * with literals, while tests of the reader also feed it records that were made by hand or cut
 * short.
 */
#include "TestForms.h"

#include "platform/core/AppError.h"
#include "settings/RecordStream.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace velloran {
namespace {

// GoogleTest makes a new fixture for each test, so each gets its own folder. Within a test,
// Written and ReaderOver share one path, and each call replaces the file's former content; finish
// with one reader before asking for the next.
class RecordStream : public testing::Test {
protected:
    QString path() const { return dir_.filePath(QStringLiteral("records.set")); }

    QByteArray Written(const std::function<void(TZarnWriteStream &)> &write) const
    {
        auto file = std::make_unique<QFile>(path());
        EXPECT_TRUE(file->open(QIODevice::WriteOnly | QIODevice::Truncate));
        {
            // The inner braces end the writer's life before the file is read back. Bytes still
            // held in QFile's buffer would otherwise be absent from the result.
            TZarnWriteStream writer(std::move(file));
            write(writer);
        }
        return test::ReadWholeFile(path());
    }

    // Puts the bytes on disk first, then opens them for reading and hands the open file over to
    // the reader.
    TZarnReadStream ReaderOver(QByteArrayView bytes) const
    {
        test::WriteWholeFile(path(), bytes);
        auto file = std::make_unique<QFile>(path());
        EXPECT_TRUE(file->open(QIODevice::ReadOnly));
        return TZarnReadStream(std::move(file));
    }

private:
    QTemporaryDir dir_;
};

// Passes only if the action throws an AppError with exactly this message; other exception types go
// on to GoogleTest and fail the test.
void ExpectError(const std::function<void()> &action, const char *message)
{
    try {
        action();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const AppError &error) {
        EXPECT_EQ(error.message(), QString::fromLatin1(message));
    }
}

// Takes the length as raw bytes instead of computing it from the text, so each expected record
// spells out its own length field.
QByteArray Record(QByteArrayView lengthField, QByteArrayView text)
{
    return lengthField.toByteArray() + text.toByteArray();
}

struct StringRecordCase {
    const char *what;
    std::optional<QByteArray> written; // nothing: a record made by hand, read only
    QByteArray onDisk;
    QByteArray readBack;
};

// The key is 56 6C 72 9E 3B D4 07 A1: 'A' ^ 56 = 17, 'B' ^ 6C = 2E, 'I' ^ 56 = 1F.
TEST_F(RecordStream, StringRecordBytes)
{
    // "AB" becomes 17 2E, which is four hex characters, hence the length 04 00; nine bytes give 18
    // characters, 12 00. Five characters hold two pairs and a lone digit, which is dropped. In the
    // last row G0 is no hex pair, so reading stops after ABC and the pair 7E behind it is ignored
    // as well.
    const StringRecordCase cases[] = {
        {"empty value", QByteArray(), QByteArray("\x00\x00", 2), QByteArray()},
        {"two bytes", QByteArray("AB"), Record(QByteArray("\x04\x00", 2), "172E"), QByteArray("AB")},
        {"nine bytes: the ninth uses key byte 0 again", QByteArray("ABCDEFGHI"),
         Record(QByteArray("\x12\x00", 2), "172E31DA7E9240E91F"), QByteArray("ABCDEFGHI")},
        {"odd length: the last character is ignored", std::nullopt, Record(QByteArray("\x05\x00", 2), "172E3"),
         QByteArray("AB")},
        {"lower-case digits", std::nullopt, Record(QByteArray("\x08\x00", 2), "172e31da"), QByteArray("ABCD")},
        {"a bad fourth pair ends the value quietly", std::nullopt,
         Record(QByteArray("\x0A\x00", 2), "172E31G07E"), QByteArray("ABC")},
    };
    for (const StringRecordCase &c : cases) {
        // Rows without a value to write hold texts that the writer wouldn't produce, so only
        // reading is checked for them.
        if (c.written) {
            EXPECT_EQ(Written([&](TZarnWriteStream &w) { w.WriteString(QString::fromUtf8(*c.written)); }),
                      c.onDisk)
                << c.what;
        }
        TZarnReadStream reader = ReaderOver(c.onDisk);
        EXPECT_EQ(reader.ReadString().toUtf8(), c.readBack) << c.what;
    }
}

TEST_F(RecordStream, AValueOver32767BytesIsCutToItsFirst32767)
{
    const QString longValue(40000, QLatin1Char('x'));
    const QByteArray onDisk = Written([&](TZarnWriteStream &w) { w.WriteString(longValue); });
    // 40000 bytes would need 80000 digits, but the length field ends at 65535, so the text is cut
    // there. That is 32767 pairs and one lone digit, which the reader drops as it does for any odd
    // length.
    ASSERT_EQ(onDisk.size(), 2 + 65535);
    EXPECT_EQ(onDisk.first(2), QByteArray("\xFF\xFF", 2));

    TZarnReadStream reader = ReaderOver(onDisk);
    EXPECT_EQ(reader.ReadString(), longValue.left(32767));
}

TEST_F(RecordStream, EveryRecordStartsAtKeyByteZero)
{
    const QByteArray onDisk = Written([](TZarnWriteStream &w) {
        w.WriteString(QStringLiteral("ABCDEFGHI"));
        w.WriteString(QStringLiteral("ABCDEFGHI"));
    });
    // Each record takes 2 + 18 = 20 bytes. If the key position ran on from one record to the next,
    // the second would start at key byte 1, since nine bytes use the eight-byte key once and one
    // byte more, and the halves would differ.
    ASSERT_EQ(onDisk.size(), 40);
    EXPECT_EQ(onDisk.first(20), onDisk.sliced(20));
}

TEST_F(RecordStream, UnicodeValuesTravelAsUtf8)
{
    const QString value = QStringLiteral("D:\\演示\\季度.ppt");
    const QByteArray onDisk = Written([&](TZarnWriteStream &w) { w.WriteString(value); });
    // The length counts UTF-8 bytes, not characters: this path has 12 characters but 20 bytes, so
    // the record is 42 bytes long.
    EXPECT_EQ(onDisk.size(), 2 + 2 * value.toUtf8().size());
    TZarnReadStream reader = ReaderOver(onDisk);
    EXPECT_EQ(reader.ReadString(), value);
}

TEST_F(RecordStream, AStringRecordCutOffRaisesStreamReadError)
{
    const QByteArray whole = test::RecordFile().string("Quarterly").data();
    // The whole record is 20 bytes. The cuts fall before and inside the length field, right after
    // it, inside the text, and one byte before the end. The cast to int gives the list a single
    // element type.
    for (const qsizetype cut : {0, 1, 2, 5, int(whole.size()) - 1}) {
        TZarnReadStream reader = ReaderOver(whole.first(cut));
        ExpectError([&] { reader.ReadString(); }, kStreamReadError);
    }
}

TEST_F(RecordStream, AFullDiskRaisesStreamWriteError)
{
    // On Linux, writes to /dev/full fail as if the disk had no space left. The file is opened
    // unbuffered because QFile would otherwise accept the bytes into its buffer, and the error
    // would appear only at a later flush.
    auto full = std::make_unique<QFile>(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full->open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    TZarnWriteStream writer(std::move(full));
    ExpectError([&] { writer.WriteString(QStringLiteral("AB")); }, kStreamWriteError);
    ExpectError([&] { writer.WriteFont(ControlFont{}); }, kStreamWriteError);
}

TEST_F(RecordStream, AReaderWithoutAStreamRaisesStreamReadError)
{
    TZarnReadStream reader(nullptr);
    ExpectError([&] { reader.ReadString(); }, kStreamReadError);
}

// The flag styled switches bold, italic, underline and strike-out together.
ControlFont MakeFont(const QString &family, int pixelSize, bool styled, std::int32_t color, std::uint8_t charset,
                     FontPitch pitch)
{
    ControlFont font;
    font.font.setFamily(family);
    font.font.setPixelSize(pixelSize);
    font.font.setBold(styled);
    font.font.setItalic(styled);
    font.font.setUnderline(styled);
    font.font.setStrikeOut(styled);
    font.color = color;
    font.charset = charset;
    font.pitch = pitch;
    return font;
}

void ExpectSameFont(const ControlFont &actual, const ControlFont &expected)
{
    EXPECT_EQ(actual.color, expected.color);
    EXPECT_EQ(actual.font.pixelSize(), expected.font.pixelSize());
    EXPECT_EQ(actual.font.family(), expected.font.family());
    EXPECT_EQ(actual.font.bold(), expected.font.bold());
    EXPECT_EQ(actual.font.italic(), expected.font.italic());
    EXPECT_EQ(actual.font.underline(), expected.font.underline());
    EXPECT_EQ(actual.font.strikeOut(), expected.font.strikeOut());
    EXPECT_EQ(actual.charset, expected.charset);
    EXPECT_EQ(actual.pitch, expected.pitch);
}

TEST_F(RecordStream, AFontComesBackAsItWasWritten)
{
    const ControlFont fonts[] = {
        MakeFont(QStringLiteral("宋体"), 12, false, kColorWindowText, 134, FontPitch::Default),
        MakeFont(QStringLiteral("DejaVu Sans Mono"), 17, true, 0x00336699, 0, FontPitch::Fixed),
        MakeFont(QStringLiteral("Noto Serif CJK SC"), 40, true, 0x000000FF, 2, FontPitch::Variable),
    };
    for (const ControlFont &font : fonts) {
        // The string after the font shows that ReadFont stops exactly at the end of its record: 68
        // bytes, then a two-byte length and eight digits for "next".
        const QByteArray onDisk = Written([&](TZarnWriteStream &w) {
            w.WriteFont(font);
            w.WriteString(QStringLiteral("next"));
        });
        ASSERT_EQ(onDisk.size(), 68 + 2 + 8);
        EXPECT_EQ(qFromLittleEndian<std::int32_t>(onDisk.data()), kFontRecordMarker);

        TZarnReadStream reader = ReaderOver(onDisk);
        // Starts from another family, size, colour and charset and from the opposite styles, so a
        // field that ReadFont failed to set would show up in the comparison.
        ControlFont back = MakeFont(QStringLiteral("Other"), 9, !font.font.bold(), 0x00010203, 77, FontPitch::Default);
        reader.ReadFont(back);
        ExpectSameFont(back, font);
        EXPECT_EQ(reader.ReadString(), QStringLiteral("next"));
    }
}

TEST_F(RecordStream, TheDescriptionFollowsGdisLayout)
{
    ControlFont font;
    font.font.setFamily(QStringLiteral("SimSun"));
    font.font.setPointSize(9);
    const QByteArray logFont = LogFontBytes(font);
    ASSERT_EQ(logFont.size(), kLogFontSize);
    // 9 * 96 / 72 = 12. In GDI a negative height gives the character height, without internal
    // leading.
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(logFont.data()), -12) << "9 points are 12 pixels at 96 per inch";
    // The weight is the fifth 32-bit field, hence offset 16; 400 is normal and 700 bold. Eight
    // single-byte fields follow it, so the face name starts at 28 and fills the last 32 bytes.
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(logFont.data() + 16), 400);
    EXPECT_EQ(logFont.sliced(28), QByteArray("SimSun").leftJustified(32, '\0'));

    font.font.setBold(true);
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(LogFontBytes(font).data() + 16), 700);
}

TEST_F(RecordStream, ALongFaceNameIsCutWithoutSplittingACharacter)
{
    // The name field has 32 bytes and keeps a closing zero, leaving 31 for text. U+5B8B takes
    // three bytes in UTF-8, so ten of them use 30 and an eleventh wouldn't fit whole. With the
    // leading "a" the ten end exactly at byte 31.
    struct {
        QString family;
        QString kept;
    } const cases[] = {
        {QString(31, QLatin1Char('f')), QString(31, QLatin1Char('f'))},
        {QString(32, QLatin1Char('f')), QString(31, QLatin1Char('f'))},
        {QString(12, QChar(0x5B8B)), QString(10, QChar(0x5B8B))}, // 36 bytes: 10 whole characters fit
        {QStringLiteral("a") + QString(11, QChar(0x5B8B)), QStringLiteral("a") + QString(10, QChar(0x5B8B))},
    };
    for (const auto &c : cases) {
        ControlFont font;
        font.font.setFamily(c.family);
        const QByteArray face = LogFontBytes(font).sliced(28);
        EXPECT_EQ(face, c.kept.toUtf8().leftJustified(32, '\0'));
        ControlFont back;
        ApplyLogFontBytes(LogFontBytes(font), back);
        EXPECT_EQ(back.font.family(), c.kept);
    }
}

TEST_F(RecordStream, AFontRecordWithoutDescriptionUsesFourBytesAndChangesNothing)
{
    // The value 59 must act just like kNoFontMarker: the four marker bytes are consumed, no colour
    // or description is expected, and the next record begins right there.
    for (const std::int32_t marker : {kNoFontMarker, 59}) {
        TZarnReadStream reader = ReaderOver(test::RecordFile().fontMarker(marker).string("next").data());
        const ControlFont before = MakeFont(QStringLiteral("Kept"), 21, true, 0x00123456, 134, FontPitch::Fixed);
        ControlFont font = before;
        reader.ReadFont(font);
        ExpectSameFont(font, before);
        EXPECT_EQ(reader.ReadString(), QStringLiteral("next"));
    }
}

TEST_F(RecordStream, AFontRecordCutOffRaisesStreamReadErrorAndChangesNothing)
{
    const ControlFont written = MakeFont(QStringLiteral("Written"), 30, true, 0x00FF00FF, 2, FontPitch::Variable);
    const QByteArray whole = Written([&](TZarnWriteStream &w) { w.WriteFont(written); });
    // The cuts lie before and inside the marker, after it, after the colour, inside the
    // description and one byte short of the end. For the font to stay unchanged at each, ReadFont
    // has to have the whole record before it alters anything.
    for (const qsizetype cut : {0, 3, 4, 8, 40, 67}) {
        TZarnReadStream reader = ReaderOver(whole.first(cut));
        const ControlFont before = MakeFont(QStringLiteral("Kept"), 11, false, 0x00010101, 0, FontPitch::Default);
        ControlFont font = before;
        ExpectError([&] { reader.ReadFont(font); }, kStreamReadError);
        ExpectSameFont(font, before);
    }
}

// GDI's extreme heights must not overflow when turned into a pixel size.
TEST_F(RecordStream, ExtremeHeightsStayInRange)
{
    // The smallest 32-bit value has no positive counterpart: its magnitude is 2147483648, one more
    // than the largest int, so simply negating it would overflow.
    for (const std::int32_t height : {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
        QByteArray logFont = LogFontBytes(ControlFont{});
        // The height is the first field of the description, so this replaces only its first four
        // bytes.
        qToLittleEndian(height, logFont.data());
        ControlFont font;
        ApplyLogFontBytes(logFont, font);
        EXPECT_GT(font.font.pixelSize(), 0);
    }
}

} // namespace
} // namespace velloran

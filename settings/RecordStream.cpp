/*
 * Turns strings and fonts into the byte records of the settings file and back. A string becomes
 * XORed hexadecimal text behind a 16-bit length, and a font becomes a marker, a colour and a
 * LOGFONTA image. The writer and reader classes put these conversions on a file stream they own,
 * and failed or short transfers raise AppError. Records carry no type or name, so reads must
 * follow the order of the writes.
 */
#include "settings/RecordStream.h"

#include "platform/core/AppError.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

namespace velloran {

namespace {

constexpr qsizetype kLengthFieldSize = 2;
constexpr qsizetype kMarkerSize = 4;
constexpr qsizetype kColorSize = 4;
// Reads grow with what arrives, never with what a damaged length promises.
constexpr qsizetype kReadChunkSize = 4096;

// LOGFONTA field offsets.
constexpr qsizetype kHeightOffset = 0;
// Five 32-bit fields fill bytes 0 to 19, the weight being the fifth; from byte 20 on the fields
// are single bytes until the face name. LogFontBytes appends in this same order, so the two must
// change together.
constexpr qsizetype kWeightOffset = 16;
constexpr qsizetype kItalicOffset = 20;
constexpr qsizetype kUnderlineOffset = 21;
constexpr qsizetype kStrikeOutOffset = 22;
constexpr qsizetype kCharsetOffset = 23;
constexpr qsizetype kPitchAndFamilyOffset = 27;
constexpr qsizetype kFaceNameOffset = 28;

constexpr std::int32_t kWeightNormal = 400;
constexpr std::int32_t kWeightBold = 700;
constexpr std::uint8_t kPitchMask = 0x03;
constexpr int kPixelsPerInch = 96;
constexpr int kPointsPerInch = 72;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Gives -1 for a character that is no hexadecimal digit, which DecodeRecordText takes as its
// signal to stop.
int HexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

// The key repeats every eight bytes and its place restarts with each record, so a record decodes
// without knowing those before it.
std::uint8_t KeyByte(qsizetype index)
{
    return kRecordKey[std::size_t(index) % kRecordKey.size()];
}

void AppendInt32(QByteArray &bytes, std::int32_t value)
{
    char field[sizeof value];
    qToLittleEndian(value, field);
    bytes.append(field, sizeof field);
}

std::int32_t Int32At(QByteArrayView bytes, qsizetype offset)
{
    return qFromLittleEndian<std::int32_t>(bytes.data() + offset);
}

// GDI's convention: a negative height is the character height in pixels.
std::int32_t CharacterHeight(const QFont &font)
{
    // A QFont sized in points reports a pixel size of -1, so its height is worked out at 96 pixels
    // per inch: 12 points give 12 * 96 / 72 = 16, stored as -16.
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    return -qRound(font.pointSizeF() * kPixelsPerInch / kPointsPerInch);
}

int PixelSizeFromHeight(std::int32_t height)
{
    // Widened to 64 bits before the sign changes, because the lowest 32-bit value has no positive
    // counterpart; that one is then capped at the largest int.
    const qint64 magnitude = height < 0 ? -qint64(height) : qint64(height);
    return int(std::min<qint64>(magnitude, std::numeric_limits<int>::max()));
}

// At most kFaceNameSize - 1 bytes, so that the terminating NUL fits, cut at a
// character boundary.
QByteArray FaceNameBytes(const QString &family)
{
    QByteArray name = family.toUtf8();
    qsizetype cut = std::min(name.size(), kFaceNameSize - 1);
    // Steps back while the first byte to be dropped continues a character. With 30 ASCII bytes and
    // then a three-byte character, the cut moves from 31 to 30 and the whole character goes. A
    // name that already fits has its cut at its size and skips the loop.
    while (cut > 0 && cut < name.size() && (std::uint8_t(name[cut]) & 0xC0) == 0x80)
        --cut;
    name.truncate(cut);
    return name;
}

QString FaceNameFrom(QByteArrayView field)
{
    // A field without a NUL is taken whole, so reading never runs past its 32 bytes.
    const qsizetype end = field.indexOf('\0');
    return QString::fromUtf8(end < 0 ? field : field.first(end));
}

FontPitch PitchFrom(std::uint8_t pitchAndFamily)
{
    // Only the two low bits hold the pitch; the other bits of the byte are ignored.
    switch (pitchAndFamily & kPitchMask) {
    case std::uint8_t(FontPitch::Fixed):
        return FontPitch::Fixed;
    case std::uint8_t(FontPitch::Variable):
        return FontPitch::Variable;
    default:
        return FontPitch::Default;
    }
}

} // namespace

QByteArray EncodeRecordText(QByteArrayView value)
{
    QByteArray text;
    text.reserve(value.size() * 2);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const std::uint8_t scrambled = std::uint8_t(value[i]) ^ KeyByte(i);
        text.append(kHexDigits[scrambled >> 4]);
        text.append(kHexDigits[scrambled & 0x0F]);
    }
    return text;
}

QByteArray DecodeRecordText(QByteArrayView text)
{
    QByteArray value;
    const qsizetype pairs = text.size() / 2;
    for (qsizetype p = 0; p < pairs; ++p) {
        const int high = HexDigitValue(text[2 * p]);
        const int low = HexDigitValue(text[2 * p + 1]);
        if (high < 0 || low < 0)
            break;
        // The pair's number is also the byte's place in the value, so this picks the key byte the
        // encoder used.
        value.append(char(std::uint8_t(high << 4 | low) ^ KeyByte(p)));
    }
    return value;
}

QByteArray LogFontBytes(const ControlFont &font)
{
    QByteArray bytes;
    bytes.reserve(kLogFontSize);
    AppendInt32(bytes, CharacterHeight(font.font));
    AppendInt32(bytes, 0); // width: the face's own
    AppendInt32(bytes, 0); // escapement
    AppendInt32(bytes, 0); // orientation
    AppendInt32(bytes, font.font.bold() ? kWeightBold : kWeightNormal);
    bytes.append(char(font.font.italic()));
    bytes.append(char(font.font.underline()));
    bytes.append(char(font.font.strikeOut()));
    bytes.append(char(font.charset));
    // These three bytes also keep the pitch at offset 27 and the face name at 28.
    bytes.append(3, '\0'); // output and clipping precision, quality: the defaults
    bytes.append(char(font.pitch));
    const QByteArray faceName = FaceNameBytes(font.font.family());
    bytes.append(faceName);
    // Pads the name to its full field, bringing the record to exactly 60 bytes; at least one NUL
    // is always added, as the name has at most 31.
    bytes.append(kFaceNameSize - faceName.size(), '\0');
    return bytes;
}

void ApplyLogFontBytes(QByteArrayView logFont, ControlFont &font)
{
    Q_ASSERT(logFont.size() == kLogFontSize);
    const std::int32_t height = Int32At(logFont, kHeightOffset);
    // A zero height names no size, so the font keeps the one it had.
    if (height != 0)
        font.font.setPixelSize(PixelSizeFromHeight(height));
    // QFont is given only bold or not bold, so a stored weight of 600 comes back as not bold.
    font.font.setBold(Int32At(logFont, kWeightOffset) >= kWeightBold);
    font.font.setItalic(logFont[kItalicOffset] != 0);
    font.font.setUnderline(logFont[kUnderlineOffset] != 0);
    font.font.setStrikeOut(logFont[kStrikeOutOffset] != 0);
    font.charset = std::uint8_t(logFont[kCharsetOffset]);
    font.pitch = PitchFrom(std::uint8_t(logFont[kPitchAndFamilyOffset]));
    font.font.setFamily(FaceNameFrom(logFont.sliced(kFaceNameOffset, kFaceNameSize)));
}

TZarnWriteStream::TZarnWriteStream(std::unique_ptr<QFileDevice> stream) : stream_(std::move(stream)) {}

TZarnWriteStream::~TZarnWriteStream() = default;

QFileDevice &TZarnWriteStream::stream() const
{
    if (!stream_)
        throw AppError(QString::fromLatin1(kStreamWriteError));
    return *stream_;
}

void TZarnWriteStream::WriteBytes(QByteArrayView bytes)
{
    // A partial write counts as a failure just like an error result of -1.
    if (stream().write(bytes.data(), bytes.size()) != bytes.size())
        throw AppError(QString::fromLatin1(kStreamWriteError));
}

void TZarnWriteStream::WriteString(const QString &value)
{
    const QByteArray text = EncodeRecordText(value.toUtf8());
    // The limit is odd, so a text cut here ends in half a pair, which the decoder ignores: 65535
    // characters give back 32767 bytes. The limit also makes the narrowing to 16 bits lossless.
    const qsizetype length = std::min(text.size(), kMaxRecordTextLength);
    char lengthField[kLengthFieldSize];
    qToLittleEndian(std::uint16_t(length), lengthField);
    WriteBytes(QByteArrayView(lengthField, kLengthFieldSize));
    if (length > 0)
        WriteBytes(QByteArrayView(text).first(length));
}

void TZarnWriteStream::WriteFont(const ControlFont &font)
{
    QByteArray record;
    record.reserve(kMarkerSize + kColorSize + kLogFontSize);
    AppendInt32(record, kFontRecordMarker);
    AppendInt32(record, font.color);
    record.append(LogFontBytes(font));
    WriteBytes(record);
}

TZarnReadStream::TZarnReadStream(std::unique_ptr<QFileDevice> stream) : stream_(std::move(stream)) {}

TZarnReadStream::~TZarnReadStream() = default;

bool TZarnReadStream::hasStream() const
{
    return stream_ != nullptr;
}

QByteArray TZarnReadStream::ReadBytes(qsizetype size)
{
    if (!stream_)
        throw AppError(QString::fromLatin1(kStreamReadError));
    QByteArray bytes;
    while (bytes.size() < size) {
        const QByteArray chunk = stream_->read(std::min(kReadChunkSize, size - bytes.size()));
        // An empty chunk means the end of the file or a read error; both end the loop here, which
        // would otherwise never finish. Bytes already read stay consumed.
        if (chunk.isEmpty())
            throw AppError(QString::fromLatin1(kStreamReadError));
        bytes.append(chunk);
    }
    return bytes;
}

QString TZarnReadStream::ReadString()
{
    const QByteArray lengthField = ReadBytes(kLengthFieldSize);
    const qsizetype length = qFromLittleEndian<std::uint16_t>(lengthField.data());
    return QString::fromUtf8(DecodeRecordText(ReadBytes(length)));
}

void TZarnReadStream::ReadFont(ControlFont &font)
{
    const QByteArray marker = ReadBytes(kMarkerSize);
    // Any other marker, kNoFontMarker included, is a record of just these four bytes: the font
    // stays as it is and the next record starts right after.
    if (Int32At(marker, 0) != kFontRecordMarker)
        return;
    // Read in full before the font is touched, so a record cut short raises an error without
    // leaving the font half changed.
    const QByteArray description = ReadBytes(kColorSize + kLogFontSize);
    ApplyLogFontBytes(QByteArrayView(description).sliced(kColorSize), font);
    font.color = Int32At(description, 0);
}

} // namespace velloran

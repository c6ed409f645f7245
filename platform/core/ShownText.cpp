/*
 * Decodes UTF-8 strictly, one sequence at a time, and shares that decoder between showing text and
 * checking it. ShownText walks the bytes and escapes what is invalid or a control character, while
 * IsUtf8 stops at the first invalid byte. The argument check uses both: one to find a bad
 * argument, the other to name it in the error.
 */
#include "platform/core/ShownText.h"

#include "platform/core/AppError.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace velloran {

namespace {

const QString kNotUtf8 = QStringLiteral("%s不是有效的 UTF-8 文本，不能作为文件名");

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kFirstPrintable = 0x20;
// The C1 controls, two bytes each in UTF-8.
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;

struct Sequence {
    std::size_t length = 0; // 0: the byte at the start begins no valid sequence
    char32_t codePoint = 0;
};

// The smallest code point each length may carry: a longer form is invalid.
constexpr std::array<char32_t, 5> kSmallestOfLength = {0, 0, 0x80, 0x800, 0x10000};

// Looks at the high bits alone. A continuation byte (0x80 to 0xBF) or 0xF8 and above gives 0; 0xC0
// and 0xC1 pass as length 2 and are refused later as over-long.
std::size_t lengthFromLead(std::uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// The valid UTF-8 sequence at the start of rest, if any.
Sequence sequenceAt(QByteArrayView rest)
{
    // Reads the first byte unchecked, so rest must not be empty; both loops that call this stop at
    // the end of the bytes.
    const auto lead = static_cast<std::uint8_t>(rest[0]);
    const std::size_t length = lengthFromLead(lead);
    if (length == 0 || length > static_cast<std::size_t>(rest.size()))
        return {};
    if (length == 1)
        return {1, lead};
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E4 B8 8D
    // gives 4, then 0x138, then 0x4E0D.
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(rest[static_cast<qsizetype>(i)]);
        if ((next & 0xC0) != 0x80)
            return {};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach, and ED A0 80 to the
    // surrogate 0xD800; both are refused.
    if (codePoint < kSmallestOfLength[length] || codePoint > kLastCodePoint
        || (codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate))
        return {};
    return {length, codePoint};
}

bool isControl(char32_t codePoint)
{
    return codePoint < kFirstPrintable || codePoint == kDelete || (codePoint >= kFirstC1 && codePoint <= kLastC1);
}

QString escapedByte(std::uint8_t byte)
{
    switch (byte) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        return QStringLiteral("\\x%1").arg(static_cast<uint>(byte), 2, 16, QLatin1Char('0'));
    }
}

} // namespace

QString ShownText(QByteArrayView bytes)
{
    QString shown;
    for (qsizetype at = 0; at < bytes.size();) {
        const QByteArrayView rest = bytes.sliced(at);
        const Sequence sequence = sequenceAt(rest);
        if (sequence.length == 0 || isControl(sequence.codePoint)) {
            // An invalid start costs one byte only, so a valid character right after it is still
            // shown. A control character is escaped byte by byte: C2 85 becomes \xc2\x85.
            const qsizetype length = sequence.length == 0 ? 1 : static_cast<qsizetype>(sequence.length);
            for (qsizetype i = 0; i < length; ++i)
                shown += escapedByte(static_cast<std::uint8_t>(rest[i]));
            at += length;
            continue;
        }
        shown += QString::fromUtf8(rest.first(static_cast<qsizetype>(sequence.length)));
        at += static_cast<qsizetype>(sequence.length);
    }
    return shown;
}

QString ShownText(const QString &text)
{
    return ShownText(QByteArrayView(text.toUtf8()));
}

bool IsUtf8(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const std::size_t length = sequenceAt(bytes.sliced(at)).length;
        if (length == 0)
            return false;
        at += static_cast<qsizetype>(length);
    }
    return true;
}

// Starts at 1, as argv[0] is the program's name.
void RequireUtf8Arguments(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        if (!IsUtf8(argument))
            throw AppError(formatMessage(kNotUtf8, ShownText(argument)));
    }
}

} // namespace velloran

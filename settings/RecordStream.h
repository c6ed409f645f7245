#pragma once

#include "platform/properties/ControlFont.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace velloran {

inline constexpr char kStreamReadError[] = "Stream read error";
inline constexpr char kStreamWriteError[] = "Stream write error";

// Scrambles every byte of a string record; a settings file can be read only by
// a program with the same eight bytes.
inline constexpr std::array<std::uint8_t, 8> kRecordKey{0x56, 0x6C, 0x72, 0x9E, 0x3B, 0xD4, 0x07, 0xA1};

// A string record's length field counts text characters in 16 bits, so a value
// keeps at most half as many bytes.
inline constexpr qsizetype kMaxRecordTextLength = 65535;

// Font record: a marker, then the colour and the 60 bytes of a GDI LOGFONTA.
inline constexpr std::int32_t kFontRecordMarker = 60;
inline constexpr std::int32_t kNoFontMarker = 0;
inline constexpr qsizetype kLogFontSize = 60;
inline constexpr qsizetype kFaceNameSize = 32;

// The value's bytes, each XORed with the key byte for its place and written as
// two upper-case hexadecimal digits.
QByteArray EncodeRecordText(QByteArrayView value);

// The bytes back from such a text. Digits may be of either case; a last odd
// character is ignored, and decoding stops quietly at the first pair that is
// not a hexadecimal number.
QByteArray DecodeRecordText(QByteArrayView text);

// The 60 LOGFONTA bytes describing a font, little-endian, its face name as
// UTF-8, cut to fit without splitting a character.
QByteArray LogFontBytes(const ControlFont &font);

// Gives the font what 60 LOGFONTA bytes describe, keeping its colour.
void ApplyLogFontBytes(QByteArrayView logFont, ControlFont &font);

// Appends records to a file stream that it owns. Values are written as UTF-8.
// Every transfer must be complete, else "Stream write error" is raised.
class TZarnWriteStream {
public:
    // The stream is already open for writing.
    explicit TZarnWriteStream(std::unique_ptr<QFileDevice> stream);
    virtual ~TZarnWriteStream();

    TZarnWriteStream(const TZarnWriteStream &) = delete;
    TZarnWriteStream &operator=(const TZarnWriteStream &) = delete;

    // A value longer than 32767 bytes is cut: only the first 65535 characters of
    // its text are written.
    void WriteString(const QString &value);
    void WriteFont(const ControlFont &font);

protected:
    QFileDevice &stream() const;

private:
    void WriteBytes(QByteArrayView bytes);

    std::unique_ptr<QFileDevice> stream_;
};

// Reads records back from a file stream that it owns; the caller knows which
// kind comes next. A record cut off by the end of the file raises
// "Stream read error" and uses none of its bytes.
class TZarnReadStream {
public:
    // The stream is already open for reading, or empty.
    explicit TZarnReadStream(std::unique_ptr<QFileDevice> stream);
    virtual ~TZarnReadStream();

    TZarnReadStream(const TZarnReadStream &) = delete;
    TZarnReadStream &operator=(const TZarnReadStream &) = delete;

    QString ReadString();

    // Changes the font only when the record holds a whole description.
    void ReadFont(ControlFont &font);

protected:
    bool hasStream() const;

private:
    QByteArray ReadBytes(qsizetype size);

    std::unique_ptr<QFileDevice> stream_;
};

} // namespace velloran

#pragma once

// Fields of binary file formats, little-endian, at byte offsets.

#include <QByteArray>
#include <QtEndian>

#include <stdexcept>

namespace velloran::test {

// Throws std::runtime_error for a field that lies past the end.
template <typename Value>
Value readLittleEndian(const QByteArray &bytes, qsizetype at)
{
    if (at < 0 || at + qsizetype(sizeof(Value)) > bytes.size())
        throw std::runtime_error("a field lies past the end of its data");
    return qFromLittleEndian<Value>(bytes.constData() + at);
}

template <typename Value>
void writeLittleEndian(QByteArray &bytes, qsizetype at, Value value)
{
    if (at < 0 || at + qsizetype(sizeof(Value)) > bytes.size())
        throw std::runtime_error("a field lies past the end of its data");
    qToLittleEndian(value, bytes.data() + at);
}

template <typename Value>
void appendLittleEndian(QByteArray &bytes, Value value)
{
    bytes.resize(bytes.size() + qsizetype(sizeof(Value)));
    writeLittleEndian(bytes, bytes.size() - qsizetype(sizeof(Value)), value);
}

} // namespace velloran::test

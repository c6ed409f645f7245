#pragma once

// A PowerPoint 97-2003 deck put behind a password the way PowerPoint itself
// does it, which the office cannot write: RC4 with a key derived through
// CryptoAPI's SHA-1, the "Current User" stream marked encrypted, every
// persist object of the "PowerPoint Document" stream encrypted under its own
// key and the encryption's description kept in a CryptSession10Container
// record; the document properties stay readable.

#include <QByteArray>
#include <QString>

namespace velloran::test {

// The two kinds PowerPoint offers for this format.
enum class PowerPointCipher {
    Rc4Key128, // the enhanced provider, PowerPoint's default
    Rc4Key40,  // the base provider's 40-bit key, padded to 128 bits
};

// The deck (a compound file as the office writes it, without pictures,
// which PowerPoint encrypts field by field) encrypted with the password.
// Throws std::runtime_error for a deck it cannot take.
QByteArray encryptPowerPointDeck(const QByteArray &deck, const QString &password, PowerPointCipher cipher);

} // namespace velloran::test

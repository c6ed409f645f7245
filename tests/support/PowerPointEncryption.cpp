/*
 * Turns a plain deck into a password-protected one by rewriting two streams of its compound file
 * in memory. The layout is checked first: one edit, with persist objects, directory and
 * UserEditAtom lying end to end. Each object is then encrypted where it lies, so the old offsets
 * stay valid, and the encryption's description, a new directory and a longer UserEditAtom are
 * appended. One DeckKey supplies both the keys and that description, so they rest on the same
 * salt. A layout that fails a check ends in std::runtime_error through fail.
 */
#include "tests/support/PowerPointEncryption.h"

#include "tests/support/CompoundFile.h"
#include "tests/support/LittleEndian.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>
#include <map>
#include <stdexcept>
#include <utility>

namespace velloran::test {

namespace {

const QString kCurrentUserStream = QStringLiteral("Current User");
const QString kDocumentStream = QStringLiteral("PowerPoint Document");
const QString kPicturesStream = QStringLiteral("Pictures");

// The Current User stream's CurrentUserAtom: the token that tells an
// encrypted deck from a plain one, and where the last edit lies.
constexpr quint32 kPlainHeaderToken = 0xE391C05F;
constexpr quint32 kEncryptedHeaderToken = 0xF3D1C4DF;
constexpr int kHeaderTokenAt = 12;
constexpr int kCurrentEditAt = 16;

// Every record starts with its version and instance, its type and the
// length of what follows.
constexpr int kRecordHeaderSize = 8;
constexpr int kRecordTypeAt = 2;
constexpr int kRecordLengthAt = 4;
constexpr quint16 kUserEditType = 0x0FF5;
constexpr quint16 kPersistDirectoryType = 0x1772;
constexpr quint16 kCryptSessionType = 0x2F14;
constexpr quint16 kAtomVersion = 0x0000;
constexpr quint16 kContainerVersion = 0x000F;

// The UserEditAtom's fields, from the record's start. An encrypted deck's
// is four bytes longer: the persist id of its CryptSession10Container.
constexpr int kLastEditAt = 16;
constexpr int kPersistDirectoryAt = 20;
constexpr int kPersistIdSeedAt = 28;
constexpr quint32 kPlainUserEditLength = 0x1C;

// A persist directory entry: the first id in 20 bits, the count of offsets
// that follow in the other 12.
constexpr int kPersistIdBits = 20;
constexpr quint32 kPersistIdMask = (1U << kPersistIdBits) - 1;
constexpr quint32 kOnePersistObject = 1U << kPersistIdBits;

// The RC4 CryptoAPI encryption header.
constexpr quint16 kEncryptionMajorVersion = 2;
constexpr quint16 kEncryptionMinorVersion = 2;
constexpr quint32 kCryptoApiFlag = 0x04;
// Set: the document properties are not encrypted, so they stay as written.
constexpr quint32 kPlainPropertiesFlag = 0x08;
constexpr quint32 kRc4Algorithm = 0x6801;
constexpr quint32 kSha1Algorithm = 0x8004;
constexpr quint32 kRsaFullProviderType = 1;
constexpr int kSaltSize = 16;
constexpr int kVerifierSize = 16;
constexpr int kSha1Size = 20;
// A 40-bit key is padded with zeros to RC4's 128 bits.
constexpr int kShortKeyBits = 40;
constexpr int kPaddedKeyBytes = 16;

struct CipherKind {
    int keyBits;
    QString provider;
};

CipherKind cipherKind(PowerPointCipher cipher)
{
    switch (cipher) {
    case PowerPointCipher::Rc4Key40:
        return {kShortKeyBits, QStringLiteral("Microsoft Base Cryptographic Provider v1.0")};
    case PowerPointCipher::Rc4Key128:
        break;
    }
    return {128, QStringLiteral("Microsoft Enhanced Cryptographic Provider v1.0")};
}

[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("PowerPoint encryption: ") + what);
}

// UTF-16 units, low byte first, without length or terminator: "ab" gives 61 00 62 00. A caller
// that needs a closing zero appends it.
QByteArray utf16LittleEndian(const QString &text)
{
    QByteArray bytes;
    for (const QChar character : text)
        appendLittleEndian<quint16>(bytes, character.unicode());
    return bytes;
}

QByteArray sha1(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// RC4 as a running stream: the constructor mixes the key into the state, and each apply goes on
// where the last one stopped. Encrypting and decrypting are the same XOR, but one object serves
// one sequence of data; a new block needs a new Rc4.
class Rc4 {
public:
    explicit Rc4(const QByteArray &key)
    {
        for (std::size_t i = 0; i < state_.size(); ++i)
            state_[i] = static_cast<quint8>(i);
        quint8 j = 0;
        for (std::size_t i = 0; i < state_.size(); ++i) {
            // The key repeats until all 256 places are mixed, so it may be shorter than the state
            // but must not be empty, since its size is the divisor.
            j = static_cast<quint8>(j + state_[i] + static_cast<quint8>(key[static_cast<qsizetype>(i) % key.size()]));
            std::swap(state_[i], state_[j]);
        }
    }

    void apply(char *data, qsizetype size)
    {
        for (qsizetype n = 0; n < size; ++n) {
            ++i_;
            j_ = static_cast<quint8>(j_ + state_[i_]);
            std::swap(state_[i_], state_[j_]);
            data[n] = static_cast<char>(data[n] ^ state_[static_cast<quint8>(state_[i_] + state_[j_])]);
        }
    }

    QByteArray applied(QByteArray data)
    {
        apply(data.data(), data.size());
        return data;
    }

private:
    std::array<quint8, 256> state_{};
    quint8 i_ = 0;
    quint8 j_ = 0;
};

// The password's hash with the salt, and the key of each block from it.
class DeckKey {
public:
    // The hash reads salt_, so salt_ has to be declared before passwordHash_: members are
    // initialised in the order of their declaration. The salt is drawn anew for each DeckKey, so
    // two decks with the same password get different keys.
    DeckKey(const QString &password, CipherKind kind)
        : kind_(std::move(kind)), salt_(randomBytes(kSaltSize)), passwordHash_(sha1(salt_ + utf16LittleEndian(password)))
    {
    }

    // Hashes the password hash with the block number as four bytes and keeps the leading keyBits /
    // 8 bytes: 16 for 128 bits, 5 for 40 bits, which 11 zeros then bring to 16. Nothing is changed
    // here, so blocks may be asked for in any order.
    QByteArray forBlock(quint32 block) const
    {
        QByteArray blockBytes;
        appendLittleEndian<quint32>(blockBytes, block);
        QByteArray key = sha1(passwordHash_ + blockBytes).left(kind_.keyBits / 8);
        if (kind_.keyBits == kShortKeyBits)
            key.append(kPaddedKeyBytes - key.size(), '\0');
        return key;
    }

    // The CryptSession10Container's content: how the deck is encrypted, and
    // a verifier that tells a right password from a wrong one.
    QByteArray encryptionHeader() const
    {
        const quint32 flags = kCryptoApiFlag | kPlainPropertiesFlag;
        QByteArray header;
        for (const quint32 field : {flags, 0U, kRc4Algorithm, kSha1Algorithm, quint32(kind_.keyBits), kRsaFullProviderType, 0U, 0U})
            appendLittleEndian(header, field);
        header += utf16LittleEndian(kind_.provider);
        // The provider's name ends in a 16-bit zero that counts towards the header's size: with
        // the 40-bit provider, 32 + 84 + 2 = 118 bytes.
        appendLittleEndian<quint16>(header, 0);

        const QByteArray verifier = randomBytes(kVerifierSize);
        // One Rc4 under block 0's key covers the verifier and then its hash without a restart, so
        // the two calls to applied must keep this order: the hash takes the key stream from byte
        // 16 on. A reader decrypts both, hashes the verifier and compares.
        Rc4 rc4(forBlock(0));
        QByteArray info;
        appendLittleEndian(info, kEncryptionMajorVersion);
        appendLittleEndian(info, kEncryptionMinorVersion);
        appendLittleEndian(info, flags);
        appendLittleEndian(info, quint32(header.size()));
        info += header;
        appendLittleEndian(info, quint32(kSaltSize));
        info += salt_;
        info += rc4.applied(verifier);
        appendLittleEndian(info, quint32(kSha1Size));
        info += rc4.applied(sha1(verifier));
        return info;
    }

private:
    CipherKind kind_;
    QByteArray salt_;
    QByteArray passwordHash_;
};

quint16 recordType(const QByteArray &stream, qsizetype at)
{
    return readLittleEndian<quint16>(stream, at + kRecordTypeAt);
}

qsizetype recordSize(const QByteArray &stream, qsizetype at)
{
    return kRecordHeaderSize + qsizetype(readLittleEndian<quint32>(stream, at + kRecordLengthAt));
}

QByteArray record(quint16 version, quint16 type, const QByteArray &body)
{
    QByteArray bytes;
    appendLittleEndian(bytes, version);
    appendLittleEndian(bytes, type);
    appendLittleEndian(bytes, quint32(body.size()));
    return bytes + body;
}

// The deck's one edit as the office writes it: its persist objects, then
// the persist directory and the UserEditAtom that end the stream.
struct DeckEdit {
    QByteArray userEdit;
    std::map<quint32, quint32> persistObjects; // id, offset
    qsizetype directoryAt = 0;
};

// Accepts one layout only: the directory, then the UserEditAtom, then the end of the stream, with
// no earlier edit. The rewriting relies on it, since everything from directoryAt on is replaced.
DeckEdit readOnlyEdit(const QByteArray &document, quint32 editAt)
{
    if (recordType(document, editAt) != kUserEditType || recordSize(document, editAt) != kRecordHeaderSize + kPlainUserEditLength)
        fail("no plain UserEditAtom where the Current User stream points");
    DeckEdit edit{document.mid(editAt, kRecordHeaderSize + kPlainUserEditLength), {}, 0};
    if (readLittleEndian<quint32>(edit.userEdit, kLastEditAt) != 0)
        fail("a deck saved in more than one edit");
    edit.directoryAt = readLittleEndian<quint32>(edit.userEdit, kPersistDirectoryAt);
    const qsizetype directoryEnd = edit.directoryAt + recordSize(document, edit.directoryAt);
    if (recordType(document, edit.directoryAt) != kPersistDirectoryType || directoryEnd != editAt
        || editAt + edit.userEdit.size() != document.size())
        fail("the persist directory and the UserEditAtom do not end the stream");
    // Each round reads an entry and then its offsets, and at moves past both, so the loop has no
    // step of its own. Entry 0x00300001 has count 3 and first id 1: it fills ids 1, 2 and 3 and
    // takes 16 bytes.
    for (qsizetype at = edit.directoryAt + kRecordHeaderSize; at < directoryEnd;) {
        const quint32 entry = readLittleEndian<quint32>(document, at);
        at += 4;
        for (quint32 n = 0; n < entry >> kPersistIdBits; ++n, at += 4)
            edit.persistObjects[(entry & kPersistIdMask) + n] = readLittleEndian<quint32>(document, at);
    }
    return edit;
}

// Each persist object under the key of its own id, from its first byte; the
// objects fill the stream up to the persist directory.
QByteArray encryptedObjects(const QByteArray &document, const DeckEdit &edit, const DeckKey &key)
{
    QByteArray objects = document.left(edit.directoryAt);
    qsizetype covered = 0;
    for (const auto &[id, at] : edit.persistObjects) {
        // The length has to be read before the object is encrypted, because the record's header is
        // encrypted with the rest.
        const qsizetype size = recordSize(objects, at);
        if (at + size > objects.size())
            fail("a persist object past the persist directory");
        Rc4(key.forBlock(id)).apply(objects.data() + at, size);
        covered += size;
    }
    // A shortfall means bytes that belong to no persist object and would stay readable in the
    // result.
    if (covered != objects.size())
        fail("bytes outside the persist objects");
    return objects;
}

// Gives each object an entry of its own, even where ids follow one another: id 5 becomes
// 0x00100005 and its offset, 8 bytes in all. The map yields the ids in ascending order.
QByteArray persistDirectory(const std::map<quint32, quint32> &persistObjects)
{
    QByteArray entries;
    for (const auto &[id, at] : persistObjects) {
        appendLittleEndian(entries, id | kOnePersistObject);
        appendLittleEndian(entries, at);
    }
    return record(kAtomVersion, kPersistDirectoryType, entries);
}

} // namespace

QByteArray encryptPowerPointDeck(const QByteArray &deck, const QString &password, PowerPointCipher cipher)
{
    CompoundFile file = readCompoundFile(deck);
    if (const QByteArray *pictures = file.find(kPicturesStream); pictures && !pictures->isEmpty())
        fail("a deck with pictures");
    // Both are references into file: what is written through them below is what writeCompoundFile
    // stores at the end.
    QByteArray &currentUser = file.stream(kCurrentUserStream);
    QByteArray &document = file.stream(kDocumentStream);
    if (readLittleEndian<quint32>(currentUser, kHeaderTokenAt) != kPlainHeaderToken)
        fail("not a plain deck");
    DeckEdit edit = readOnlyEdit(document, readLittleEndian<quint32>(currentUser, kCurrentEditAt));
    const DeckKey key(password, cipherKind(cipher));

    QByteArray encrypted = encryptedObjects(document, edit, key);
    // The session record takes the id after the seed, and the seed is later moved up to it.
    const quint32 sessionId = readLittleEndian<quint32>(edit.userEdit, kPersistIdSeedAt) + 1;
    // The size before appending is the offset at which the session record will start, so this
    // comes before the append. The record itself stays unencrypted, since a reader needs its salt
    // to derive the keys.
    edit.persistObjects[sessionId] = static_cast<quint32>(encrypted.size());
    encrypted += record(kContainerVersion, kCryptSessionType, key.encryptionHeader());
    const auto directoryAt = static_cast<quint32>(encrypted.size());
    encrypted += persistDirectory(edit.persistObjects);

    QByteArray userEdit = edit.userEdit;
    writeLittleEndian(userEdit, kPersistDirectoryAt, directoryAt);
    writeLittleEndian(userEdit, kPersistIdSeedAt, sessionId);
    appendLittleEndian(userEdit, sessionId);
    // The added id takes the record from 36 to 40 bytes; without the 8-byte header its length
    // field goes from 0x1C to 0x20.
    writeLittleEndian(userEdit, kRecordLengthAt, quint32(userEdit.size() - kRecordHeaderSize));
    writeLittleEndian(currentUser, kHeaderTokenAt, kEncryptedHeaderToken);
    // The UserEditAtom follows directly, so the size so far is its offset.
    writeLittleEndian(currentUser, kCurrentEditAt, static_cast<quint32>(encrypted.size()));
    document = encrypted + userEdit;
    return writeCompoundFile(file);
}

} // namespace velloran::test

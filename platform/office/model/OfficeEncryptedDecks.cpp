#include "platform/office/model/OfficeEncryptedDecks.h"

#include <com/sun/star/embed/OLESimpleStorage.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/ucb/SimpleFileAccess.hpp>

#include <QtEndian>

namespace velloran::office::detail {

namespace {

const char kCurrentUserStream[] = "Current User";
const char kDocumentStream[] = "PowerPoint Document";
// In the Current User stream: where the last edit's UserEditAtom starts in
// the document stream.
constexpr sal_Int32 kCurrentEditAt = 16;
// The UserEditAtom: its type, its length, and the persist id of the
// encryption session that makes it four bytes longer in an encrypted deck.
constexpr sal_Int32 kRecordTypeAt = 2;
constexpr sal_Int32 kRecordLengthAt = 4;
constexpr sal_uInt16 kUserEditType = 0x0FF5;
constexpr sal_uInt32 kEncryptedUserEditLength = 0x20;
constexpr sal_Int32 kEncryptSessionAt = 36;

template <typename Value>
Value fieldAt(const css::uno::Sequence<sal_Int8> &bytes, sal_Int32 at)
{
    return qFromLittleEndian<Value>(bytes.getConstArray() + at);
}

// Up to count bytes of the stream from offset on.
css::uno::Sequence<sal_Int8> streamBytes(const css::uno::Reference<css::embed::XOLESimpleStorage> &storage, const char *name,
                                         sal_Int32 offset, sal_Int32 count)
{
    css::uno::Sequence<sal_Int8> bytes;
    css::uno::Reference<css::io::XInputStream> stream;
    if (storage->hasByName(rtl::OUString::createFromAscii(name)) && (storage->getByName(rtl::OUString::createFromAscii(name)) >>= stream)) {
        stream->skipBytes(offset);
        stream->readBytes(bytes, count);
    }
    return bytes;
}

} // namespace

bool isEncryptedPowerPoint97(const css::uno::Reference<css::uno::XComponentContext> &context, const rtl::OUString &url)
{
    try {
        const css::uno::Reference<css::embed::XOLESimpleStorage> storage = css::embed::OLESimpleStorage::createFromInputStream(
            context, css::ucb::SimpleFileAccess::create(context)->openFileRead(url), true);
        const css::uno::Sequence<sal_Int8> currentUser = streamBytes(storage, kCurrentUserStream, 0, kCurrentEditAt + 4);
        if (currentUser.getLength() < kCurrentEditAt + 4)
            return false;
        const auto editAt = static_cast<sal_Int32>(fieldAt<sal_uInt32>(currentUser, kCurrentEditAt));
        const css::uno::Sequence<sal_Int8> edit = streamBytes(storage, kDocumentStream, editAt, kEncryptSessionAt + 4);
        return edit.getLength() == kEncryptSessionAt + 4 && fieldAt<sal_uInt16>(edit, kRecordTypeAt) == kUserEditType
            && fieldAt<sal_uInt32>(edit, kRecordLengthAt) == kEncryptedUserEditLength && fieldAt<sal_uInt32>(edit, kEncryptSessionAt) != 0;
    } catch (const css::uno::Exception &) {
        // Not a compound file, or the office gone: no mark to read.
        return false;
    }
}

} // namespace velloran::office::detail

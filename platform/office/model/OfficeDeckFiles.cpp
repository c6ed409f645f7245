#include "platform/office/OfficeModel.h"

#include "platform/core/AppError.h"
#include "platform/core/FileDescriptor.h"
#include "platform/formats/ZipDirectory.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/model/OfficeDeckFiles.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace velloran::office {

namespace detail {

void raiseOpenError(const QString &fileName, const QString &description)
{
    throw AppError(formatMessage(messages::OpenFailed, {fileName, description}));
}

} // namespace detail

namespace {

using detail::raiseOpenError;

// What a file that is neither a regular file nor a folder is, in words.
const QString &kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return messages::FifoKind;
    if (S_ISSOCK(mode))
        return messages::SocketKind;
    return messages::DeviceKind;
}

// What the office would take for something else: an empty file opens as a
// new document, a folder or a missing file fails with a vague message, and
// a pipe or a device is read from without end (or blocks the open).
void requireRegularFile(const QString &fileName, const struct stat &status)
{
    if (S_ISDIR(status.st_mode))
        raiseOpenError(fileName, messages::IsFolder);
    if (!S_ISREG(status.st_mode))
        raiseOpenError(fileName, formatMessage(messages::NotDeckFile, kindOf(status.st_mode)));
    if (status.st_size == 0)
        raiseOpenError(fileName, messages::FileEmpty);
}

bool readFully(int descriptor, std::uint64_t offset, std::span<std::uint8_t> into)
{
    while (!into.empty()) {
        const ssize_t read = ::pread(descriptor, into.data(), into.size(), static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        into = into.subspan(static_cast<std::size_t>(read));
        offset += static_cast<std::uint64_t>(read);
    }
    return true;
}

// The office unpacks a zip-based deck's parts in memory: one that would
// unpack beyond the bounds is refused. A file that cannot be read here, or
// whose directory makes no sense, is left to the office's own error.
void requireBoundedUnpacking(const QString &fileName)
{
    const FileDescriptor file(::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    std::array<std::uint8_t, formats::kZipSignatureSize> start{};
    if (!readFully(file.get(), 0, start) || !formats::HasZipSignature(start))
        return;
    const std::optional<formats::ZipUnpacking> unpacking = formats::ReadZipUnpacking(
        static_cast<std::uint64_t>(status.st_size),
        [&file](std::uint64_t offset, std::span<std::uint8_t> into) { return readFully(file.get(), offset, into); });
    if (!unpacking)
        return;
    if (formats::IsTooLarge(*unpacking))
        raiseOpenError(fileName, formatMessage(messages::UnpacksTooLarge,
                                               {messages::Mebibytes(unpacking->compressedUnpacked), messages::Mebibytes(formats::kMostUnpackedBytes)}));
    if (formats::IsTooDense(*unpacking)) {
        const formats::ZipEntrySizes &entry = *unpacking->tooDense;
        raiseOpenError(fileName, formatMessage(messages::EntryTooDense,
                                               {messages::Mebibytes(entry.unpacked), QString::number(entry.unpacked / std::max<std::uint64_t>(entry.packed, 1)),
                                                QString::number(formats::kMostRatio)}));
    }
}

} // namespace

void RequireDeckFile(const QString &fileName)
{
    struct stat status {};
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0)
        raiseOpenError(fileName, messages::FileMissing);
    requireRegularFile(fileName, status);
    requireBoundedUnpacking(fileName);
}

} // namespace velloran::office

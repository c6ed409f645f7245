/*
 * Reads a version text out of a program file in two stages: ReadFileVersion loads the information
 * block and looks the text up in it, and GetVersionString shortens the result for display. Only a
 * block size of zero becomes nullopt and so brings up the error box; a failed lookup travels on as
 * empty bytes.
 */
#include "util/Version.h"

#include "platform/version/ProgramVersion.h"
#include "platform/version/VersionInfo.h"
#include "util/MessageBoxes.h"

#include <cstring>
#include <string>
#include <vector>

namespace velloran {
namespace {

constexpr char kFileVersionKey[] = "FileVersion";

std::string FileVersionQuery()
{
    return std::string("\\StringFileInfo\\") + std::string(version::kProgramStringTable) + "\\" + kFileVersionKey;
}

// The text value up to its zero byte; empty when the query fails.
QByteArray QueryFileVersion(const std::vector<std::byte> &block)
{
    const auto value = version::VerQueryValue(block, FileVersionQuery());
    if (!value)
        return {};
    const auto *begin = reinterpret_cast<const char *>(value->data());
    // The search is bounded by the value's size, so a value without a zero byte is taken whole.
    const void *zero = std::memchr(begin, 0, value->size());
    const auto length = zero ? static_cast<const char *>(zero) - begin : static_cast<std::ptrdiff_t>(value->size());
    return QByteArray(begin, length);
}

} // namespace

QByteArray ShortenVersion(const QByteArray &version)
{
    const qsizetype dot = version.indexOf('.');
    // For "12.34.5" the dot is at 2, so four bytes stay: "12.3". Without a dot indexOf gives -1
    // and left(1) remains; empty input stays empty.
    return version.left(dot + 2);
}

std::optional<QByteArray> ReadFileVersion(const QString &fileName)
{
    const std::uint32_t size = version::GetFileVersionInfoSize(fileName);
    if (size == 0)
        return std::nullopt;
    std::vector<std::byte> block(size);
    version::GetFileVersionInfo(fileName, block);
    return QueryFileVersion(block);
}

QString GetVersionString(const QString &fileName, QWidget *boxOwner)
{
    const std::optional<QByteArray> value = ReadFileVersion(fileName);
    if (!value) {
        ShowErrorBox(QString::fromUtf8(kVersionErrorCaption),
                     QString::fromUtf8(kVersionErrorFirstLine) + QString::fromUtf8(kVersionErrorLineBreak)
                         + QString::fromUtf8(kVersionErrorSecondLine),
                     boxOwner);
    }
    return QString::fromUtf8(ShortenVersion(value.value_or(QByteArray())));
}

} // namespace velloran

#include "platform/office/model/OfficeFileNames.h"

#include "platform/core/AppError.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace velloran::office::detail {

namespace {

// A quarter of the system's 4095 bytes: the office escapes a name into a URL
// (up to three bytes for one) and builds longer names of its own from it.
constexpr qsizetype kOfficePathLimit = 1024;
const QString kBesideTemplate = QStringLiteral("/.velloran-XXXXXX");
const QString kPrivateTemplate = QStringLiteral("/velloran-XXXXXX");
const QString kStagedFileName = QStringLiteral("deck");
constexpr qint64 kCopyBlock = 1024 * 1024;

QString absolute(const QString &fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

// A folder in the temporary folder, whose path is short.
QString privateFolderTemplate()
{
    return QDir::tempPath() + kPrivateTemplate;
}

QString stagingTemplate(const QString &fileName)
{
    return tooLongForOffice(fileName) ? privateFolderTemplate() : QFileInfo(fileName).absolutePath() + kBesideTemplate;
}

// The file's contents under target; errno tells why not.
bool copyFile(const QString &source, QFileDevice &target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    while (!input.atEnd()) {
        const QByteArray block = input.read(kCopyBlock);
        if (block.isEmpty() && input.error() != QFileDevice::NoError)
            return false;
        if (target.write(block) != block.size())
            return false;
    }
    return target.flush();
}

} // namespace

bool tooLongForOffice(const QString &fileName)
{
    return QFile::encodeName(absolute(fileName)).size() > kOfficePathLimit;
}

ReadName::ReadName(const QString &fileName, const QString &failureTemplate) : name_(fileName)
{
    if (!tooLongForOffice(fileName))
        return;
    const auto fail = [&](int error) {
        throw AppError(formatMessage(failureTemplate, {fileName, SystemErrorText(error)}));
    };
    folder_ = std::make_unique<HeldFolder>(privateFolderTemplate());
    if (!folder_->isValid())
        fail(folder_->error());
    // The extension stays: the office's type detection looks at it.
    const QString shortName = folder_->filePath(kStagedFileName + QLatin1Char('.') + QFileInfo(fileName).suffix());
    if (::link(QFile::encodeName(fileName).constData(), QFile::encodeName(shortName).constData()) != 0) {
        QFile copy(shortName);
        if (!copy.open(QIODevice::WriteOnly) || !copyFile(fileName, copy))
            fail(errno);
    }
    name_ = shortName;
}

StagingFolder::StagingFolder(const QString &fileName, const QString &failureTemplate)
    : fileName_(fileName), failureTemplate_(failureTemplate), folder_(stagingTemplate(fileName))
{
    if (!folder_.isValid())
        raise(SystemErrorText(folder_.error()));
    // What a killed run left in the temporary folder goes with any save, not
    // only with the next one of a name too long for the office, whose folder
    // made there has cleared it already.
    if (!tooLongForOffice(fileName))
        RemoveAbandonedFolders(privateFolderTemplate());
}

QString StagingFolder::stagedFile() const
{
    return folder_.filePath(kStagedFileName);
}

void StagingFolder::raise(const QString &reason) const
{
    throw AppError(formatMessage(failureTemplate_, {fileName_, reason}));
}

void StagingFolder::raiseSaveFailure(const QString &officeMessage) const
{
    if (const std::optional<int> shortage = SpaceShortage(QFileInfo(stagedFile()).absolutePath()))
        raise(SystemErrorText(*shortage));
    throw AppError(officeMessage);
}

void StagingFolder::publish() const
{
    const QByteArray staged = QFile::encodeName(stagedFile());
    // The office wrote it as its user's alone.
    ::chmod(staged.constData(), UserFileMode());
    if (::rename(staged.constData(), QFile::encodeName(fileName_).constData()) == 0)
        return;
    if (errno != EXDEV)
        raise(SystemErrorText(errno));
    copyIntoPlace();
}

// From a staging folder on another file system: a copy beside the file,
// renamed over it once whole.
void StagingFolder::copyIntoPlace() const
{
    const QString folder = QFileInfo(fileName_).absolutePath();
    QTemporaryFile copy(folder + kBesideTemplate);
    const auto fail = [&] {
        const int error = errno;
        raise(SystemErrorText(SpaceShortage(folder).value_or(error)));
    };
    if (!copy.open() || !copyFile(stagedFile(), copy))
        fail();
    copy.close();
    ::chmod(QFile::encodeName(copy.fileName()).constData(), UserFileMode());
    if (::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(fileName_).constData()) != 0)
        fail();
    copy.setAutoRemove(false);
}

} // namespace velloran::office::detail

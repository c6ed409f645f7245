#include "convert/ConversionJob.h"

#include "convert/JobPhases.h"
#include "convert/PowerPointDriver.h"
#include "convert/Progress.h"
#include "convert/StampPipeline.h"
#include "platform/core/AppError.h"
#include "platform/core/ScopeExit.h"
#include "util/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringList>

#include <sys/stat.h>

namespace velloran {

namespace {

const QString kSourceEmpty = QStringLiteral("word文档文件不能为空");
const QString kSourceMissing = QStringLiteral("%s文档文件不存在");
const QString kOutputEmpty = QStringLiteral("pdf文档文件不能为空");
const QString kOutputIsSource = QStringLiteral("%s是源文件,不能作为输出文件");
const QString kAskDeleteOutput = QStringLiteral("%s文件已存在是否删除");
const QString kOutputUndeletable = QStringLiteral("%s文档文件已存在,无法删除");
const QString kWorkFolderBusy = QStringLiteral("另一个转换正在使用工作文件夹%s，请等它结束后再试");

constexpr int kBuildLimit = 10;
const QString kImageExtension = QStringLiteral(".jpg");
constexpr int kProgressStep = 1;

// The lock beside the work folder that keeps a second job, from this or
// another process, from mixing its images with a running one's.
const QString kWorkFolderLockName = QStringLiteral("img.lock");

bool isExistingFile(const QString &name)
{
    const QFileInfo info(name);
    return info.exists() && !info.isDir();
}

// The same file, also when reached through another path or a hard link.
bool isSameFile(const QString &first, const QString &second)
{
    struct stat a {};
    struct stat b {};
    return ::stat(QFile::encodeName(first).constData(), &a) == 0
        && ::stat(QFile::encodeName(second).constData(), &b) == 0
        && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Read-only means the owner may not write, whoever runs the program.
bool isReadOnly(const QString &name)
{
    return !QFileInfo(name).permission(QFileDevice::WriteOwner);
}

SlideShape exportSlides(const QString &sourceName)
{
    TmyPowerPoint driver;
    return driver.ExportSlides(sourceName);
}

// Owns the work folder for one job: emptied at the start, removed at the end
// however the job ends, and closed to other jobs meanwhile.
class WorkFolderLease {
public:
    WorkFolderLease() : lock_(GetAppDir() + kWorkFolderLockName)
    {
        // A long job must not look stale; a lock whose process died is.
        lock_.setStaleLockTime(0);
        if (!lock_.tryLock())
            throw AppError(formatMessage(kWorkFolderBusy, WorkFolder()));
        DeleteFolderTree(WorkFolder());
    }
    ~WorkFolderLease() { DeleteFolderTree(WorkFolder()); }
    WorkFolderLease(const WorkFolderLease &) = delete;
    WorkFolderLease &operator=(const WorkFolderLease &) = delete;

private:
    QLockFile lock_;
};

} // namespace

bool CheckFileNames(const QString &sourceName, const QString &outputName,
                    const DeleteOutputQuestion &askDeleteOutput)
{
    if (sourceName.isEmpty())
        throw AppError(kSourceEmpty);
    if (!isExistingFile(sourceName))
        throw AppError(formatMessage(kSourceMissing, sourceName));
    if (outputName.isEmpty())
        throw AppError(kOutputEmpty);
    if (!isExistingFile(outputName))
        return true;
    if (isSameFile(sourceName, outputName))
        throw AppError(formatMessage(kOutputIsSource, outputName));
    if (!askDeleteOutput(formatMessage(kAskDeleteOutput, outputName)))
        return false;
    if (isReadOnly(outputName) || !QFile::remove(outputName))
        throw AppError(formatMessage(kOutputUndeletable, outputName));
    return true;
}

void BuildPictureDeck(const QString &outputName, const SlideShape &shape)
{
    const ScopeExit closeProgress([] { EndProgress(); });
    TmyPowerPoint driver;
    driver.NewPresentation(shape);

    QStringList images;
    FindFilesByExt(WorkFolder(), images, kImageExtension, false);
    const int count = std::min(static_cast<int>(images.size()), kBuildLimit);
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << SlideImageName(n);
    StampPipeline stamping(names);

    for (int n = 1; n <= count; ++n) {
        const QString &name = names[n - 1];
        MarkJobPhase(JobPhase::Stamp);
        stamping.waitFor(n - 1);
        MarkJobPhase(JobPhase::Build);
        driver.AppendSlide();
        driver.ApplySlidePicture(name);
        QFile::remove(name);
        if (StepProgress(kProgressStep))
            break;
    }
    driver.SavePresentationAs(outputName);
}

void RunConversion(const QString &sourceName, const QString &outputName,
                   const std::function<void(bool enabled)> &setConvertEnabled)
{
    setConvertEnabled(false);
    const ScopeExit enableConvert([&] { setConvertEnabled(true); });
    MarkJobPhase(JobPhase::CleanUp);
    const WorkFolderLease workFolder;
    // Closes the progress window also when the export phase fails.
    const ScopeExit closeProgress([] { EndProgress(); });

    const SlideShape shape = exportSlides(sourceName);
    // A stop confirmed while exporting ends the job without building.
    if (ProgressStopRequested())
        return;
    BuildPictureDeck(outputName, shape);
}

} // namespace velloran

#include "convert/ConversionJob.h"

#include "convert/JobPhases.h"
#include "convert/PowerPointDriver.h"
#include "convert/Progress.h"
#include "convert/SlideImage.h"
#include "convert/StampPipeline.h"
#include "platform/core/AppError.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/ProgramNotes.h"
#include "platform/core/ScopeExit.h"
#include "platform/fonts/FontMatching.h"
#include "platform/formats/OutputFormats.h"
#include "platform/office/OfficeLost.h"
#include "platform/office/OfficeModel.h"
#include "platform/pdf/PicturePdf.h"
#include "util/FileLocations.h"
#include "util/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

namespace velloran {

namespace {

const QString kSourceEmpty = QStringLiteral("word文档文件不能为空");
const QString kSourceMissing = QStringLiteral("%s文档文件不存在");
const QString kOutputEmpty = QStringLiteral("pdf文档文件不能为空");
const QString kOutputIsSource = QStringLiteral("%s是源文件,不能作为输出文件");
const QString kOutputIsFolder = QStringLiteral("%s是一个文件夹，不能作为输出文件");
const QString kAskDeleteOutput = QStringLiteral("%s文件已存在是否删除");
const QString kOutputUndeletable = QStringLiteral("%s文档文件已存在,无法删除");
const QString kWorkFolderBusy = QStringLiteral("另一个转换正在使用工作文件夹%s，请等它结束后再试");
const QString kWorkBaseUncreatable = QStringLiteral("无法创建文件夹%s，工作文件夹无处可放");
const QString kWorkBaseNotWritable = QStringLiteral("文件夹%s不能写入，无法在其中锁定工作文件夹");
const QString kWorkFolderLockFailed = QStringLiteral("无法在文件夹%s中锁定工作文件夹");
const QString kOutputEndingRefused = QStringLiteral("无法写出%s：输出文件须以 %s 结尾，或不带扩展名");
const QString kLockTakenOver = QStringLiteral("锁文件%s不是本程序留下的，已接管工作文件夹");
const QString kOnlyHiddenSlides = QStringLiteral("无法写出%s：要转换的幻灯片都是隐藏的，而 PDF 不含隐藏的幻灯片");

const QString kEndingSeparator = QStringLiteral("、");

constexpr int kProgressStep = 1;

const QString kLockEnding = QStringLiteral(".lock");
// How often a held lock is tried again while the front end waits.
constexpr std::chrono::milliseconds kLockWaitStep{100};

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

ExportedDeck exportSlides(office::OfficeSession &session, JobProgress &progress, const QString &sourceName,
                          const QString &workFolder)
{
    TmyPowerPoint driver(session, progress, workFolder);
    return driver.ExportSlides(sourceName);
}

// An output named talk.txt would silently get a deck of another format.
void requireKnownEnding(const QString &outputName)
{
    if (outputTypeOf(outputName))
        return;
    QStringList endings;
    for (const OutputType &type : kOutputTypes)
        endings << QString::fromLatin1(type.ending);
    throw AppError(formatMessage(kOutputEndingRefused, {outputName, endings.join(kEndingSeparator)}));
}

// Where the picture slides go, one after the other, and are saved.
class PictureDeckBuilder {
public:
    virtual ~PictureDeckBuilder() = default;
    virtual void begin(const SlideShape &shape) = 0;
    virtual void addSlide(const QString &picture, bool hidden) = 0;
    virtual void save(const QString &outputName) = 0;
    // The pages of an output that counts pages rather than slides.
    virtual std::optional<int> pagesWritten() const { return std::nullopt; }
};

// A presentation that the office builds and writes.
class OfficeDeckBuilder : public PictureDeckBuilder {
public:
    OfficeDeckBuilder(office::OfficeSession &session, JobProgress &progress) : driver_(session, progress) {}
    void begin(const SlideShape &shape) override { driver_.NewPresentation(shape); }
    void addSlide(const QString &picture, bool hidden) override
    {
        driver_.AppendSlide();
        driver_.ApplySlidePicture(picture);
        if (hidden)
            driver_.HideSlide();
    }
    void save(const QString &outputName) override { driver_.SavePresentationAs(outputName); }

private:
    TmyPowerPoint driver_;
};

// A PDF of the pictures themselves, a page each in the slide's shape. A PDF
// has no slide show to skip a hidden slide in: what the author hid is left
// out, as the office's own PDF export leaves it out.
class PdfDeckBuilder : public PictureDeckBuilder {
public:
    explicit PdfDeckBuilder(const JobProgress &progress) : progress_(progress) {}
    void begin(const SlideShape &shape) override
    {
        widthPoints_ = shape.pageWidth / pdf::kHundredthsOfMillimetrePerPoint;
        heightPoints_ = shape.pageHeight / pdf::kHundredthsOfMillimetrePerPoint;
    }
    void addSlide(const QString &picture, bool hidden) override
    {
        if (!hidden)
            pdf_.addPage(picture, widthPoints_, heightPoints_);
    }
    // A PDF without a page would look like a failed file rather than a deck
    // of hidden slides.
    void save(const QString &outputName) override
    {
        if (pdf_.pageCount() == 0)
            throw AppError(formatMessage(kOnlyHiddenSlides, outputName));
        progress_.MarkJobPhase(JobPhase::Save);
        pdf_.save(outputName);
    }
    std::optional<int> pagesWritten() const override { return pdf_.pageCount(); }

private:
    const JobProgress &progress_;
    pdf::PicturePdf pdf_;
    double widthPoints_ = 0;
    double heightPoints_ = 0;
};

std::unique_ptr<PictureDeckBuilder> builderFor(office::OfficeSession &session, JobProgress &progress, const QString &outputName)
{
    const OutputType *type = outputTypeOf(outputName);
    if (type && type->format == OutputFormat::PicturePdf)
        return std::make_unique<PdfDeckBuilder>(progress);
    return std::make_unique<OfficeDeckBuilder>(session, progress);
}

// Whether the source slide of picture n (from 1) is skipped by a slide show.
// Pictures beyond the slides exported (left over from elsewhere) are not.
bool isHidden(const ExportedDeck &exported, int n)
{
    return n <= static_cast<int>(exported.hiddenSlides.size()) && exported.hiddenSlides[n - 1];
}

// The work folder for one job, under its lock: emptied at the start and
// removed at the end however the job ends.
class WorkFolderLease {
public:
    explicit WorkFolderLease(QString folder) : folder_(std::move(folder)) { DeleteFolderTree(folder_); }
    ~WorkFolderLease() { DeleteFolderTree(folder_); }
    WorkFolderLease(const WorkFolderLease &) = delete;
    WorkFolderLease &operator=(const WorkFolderLease &) = delete;

private:
    const QString folder_;
};

// Why a lock that no other job holds could not be had.
QString lockFailure(int error, const QString &folder)
{
    if (error == EACCES || error == EPERM || error == EROFS)
        return formatMessage(kWorkBaseNotWritable, folder);
    return formatMessage(kWorkFolderLockFailed, folder);
}

} // namespace

WorkFolderLock::WorkFolderLock(int number)
    : number_(number), folder_(WorkFolder(number)),
      lock_(std::make_unique<FileLock>(QDir::cleanPath(folder_) + kLockEnding))
{
    const QString base = AppFileLocations().workBase;
    if (!MakePrivateFolder(base))
        throw AppError(formatMessage(kWorkBaseUncreatable, base));
}

bool WorkFolderLock::tryLock()
{
    const FileLock::Attempt attempt = lock_->tryLock();
    if (attempt == FileLock::Attempt::Failed)
        throw AppError(lockFailure(lock_->error(), AppFileLocations().workBase));
    if (attempt == FileLock::Attempt::Busy)
        return false;
    if (lock_->tookOver())
        PrintProgramNote(formatMessage(kLockTakenOver, lock_->path()));
    return true;
}

WorkFolderLock::WorkFolderLock(const WorkFolderWait &wait) : WorkFolderLock(0)
{
    for (bool first = true; !tryLock(); first = false) {
        if (!wait || !wait(first))
            throw AppError(formatMessage(kWorkFolderBusy, folder_));
        std::this_thread::sleep_for(kLockWaitStep);
    }
}

std::optional<WorkFolderLock> WorkFolderLock::tryTake(int number)
{
    WorkFolderLock lock(number);
    if (!lock.tryLock())
        return std::nullopt;
    return lock;
}

bool CheckFileNames(const WorkFolderLock &, const QString &sourceName, const QString &outputName,
                    const DeleteOutputQuestion &askDeleteOutput)
{
    if (sourceName.isEmpty())
        throw AppError(kSourceEmpty);
    if (!isExistingFile(sourceName))
        throw AppError(formatMessage(kSourceMissing, sourceName));
    if (outputName.isEmpty())
        throw AppError(kOutputEmpty);
    if (QFileInfo(outputName).isDir())
        throw AppError(formatMessage(kOutputIsFolder, outputName));
    requireKnownEnding(outputName);
    // What the save would meet at the end, and the open at the start, before
    // any work.
    office::RequireSavableFolder(outputName);
    office::RequireDeckFile(sourceName);
    if (!isExistingFile(outputName))
        return true;
    if (isSameFile(sourceName, outputName))
        throw AppError(formatMessage(kOutputIsSource, outputName));
    if (!askDeleteOutput(formatMessage(kAskDeleteOutput, outputName)))
        return false;
    // The old deck stays until the new one is whole: the save's rename
    // replaces it. Here it is only made sure that the rename may.
    if (IsReadOnly(outputName) || !CanBeReplaced(outputName))
        throw AppError(formatMessage(kOutputUndeletable, outputName));
    return true;
}

// The number of picture slides saved, whether a stop ended the build, and
// the pages of an output that counts them.
std::tuple<int, bool, std::optional<int>> BuildPictureDeck(office::OfficeSession &session, JobProgress &progress,
                                                           const QString &outputName, const ExportedDeck &exported,
                                                           const QString &workFolder)
{
    const ScopeExit closeProgress([&] { progress.EndProgress(); });
    const std::unique_ptr<PictureDeckBuilder> deck = builderFor(session, progress, outputName);

    QStringList images;
    FindFilesByExt(workFolder, images, kSlideImageEnding, false);
    const int count = std::min(static_cast<int>(images.size()), MaxExportSlides);
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << SlideImageName(workFolder, n);
    // Started before the new presentation, so that the first picture is
    // stamped while the office makes it.
    StampPipeline stamping(names);
    deck->begin(exported.shape);

    int saved = 0;
    bool stopped = false;
    for (int n = 1; n <= count && !stopped; ++n) {
        const QString &name = names[n - 1];
        progress.MarkJobPhase(JobPhase::Stamp);
        stamping.waitFor(n - 1);
        progress.MarkJobPhase(JobPhase::Build);
        deck->addSlide(name, isHidden(exported, n));
        QFile::remove(name);
        saved = n;
        stopped = progress.StepProgress(kProgressStep);
    }
    deck->save(outputName);
    return {saved, stopped, deck->pagesWritten()};
}

void PrepareConversions()
{
    fonts::PrepareFontMatching();
    PrepareStampFont();
}

namespace {

ConversionResult runConversionOnce(office::OfficeSession &session, const WorkFolderLock &lock, JobProgress &progress,
                                   const QString &sourceName, const QString &outputName)
{
    progress.MarkJobPhase(JobPhase::CleanUp);
    const WorkFolderLease workFolder(lock.folder());
    // Closes the progress window also when the export phase fails.
    const ScopeExit closeProgress([&] { progress.EndProgress(); });

    ConversionResult result;
    const ExportedDeck exported = exportSlides(session, progress, sourceName, lock.folder());
    result.sourceSlides = exported.slideCount;
    result.unmatchedFonts = fonts::unmatchedFamilies(exported.fontFamilies);
    // A stop confirmed while exporting ends the job without building.
    if (progress.ProgressStopRequested()) {
        result.stopped = true;
        return result;
    }
    std::tie(result.savedSlides, result.stopped, result.pagesWritten)
        = BuildPictureDeck(session, progress, outputName, exported, lock.folder());
    return result;
}

} // namespace

ConversionResult RunConversion(office::OfficeSession &session, const WorkFolderLock &lock, JobProgress &progress,
                               const QString &sourceName, const QString &outputName, const OfficeLossNote &lost)
{
    try {
        return runConversionOnce(session, lock, progress, sourceName, outputName);
    } catch (const office::OfficeLostError &loss) {
        if (progress.ProgressStopRequested())
            throw;
        if (lost)
            lost(loss.message());
        ConversionResult result = runConversionOnce(session, lock, progress, sourceName, outputName);
        result.officeLost = loss.message();
        return result;
    }
}

} // namespace velloran

#include "convert/PowerPointDriver.h"

#include "convert/JobPhases.h"
#include "convert/Progress.h"
#include "platform/core/AppError.h"
#include "platform/core/ProgramNotes.h"
#include "platform/core/PrivateFiles.h"
#include "platform/fonts/FontMatching.h"
#include "util/FileLocations.h"
#include "util/Files.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace velloran {

namespace {

const QString kWorkFolderName = QStringLiteral("img");
const QString kSeparateWorkFolderMark = QStringLiteral("-");
const QString kFolderEnd = QStringLiteral("/");
const QString kSlideImagePrefix = QStringLiteral("幻灯片");
const QString kExportCaption = QStringLiteral("正在扫描");
const QString kPageTooElongated =
    QStringLiteral("演示文稿 \"%s\" 的幻灯片大小为 %s × %s 厘米，宽高比不在 1:%s 到 %s:1 之间，无法转换成图片");
// The office's page sizes are in 1/100 mm.
constexpr double kPageUnitsPerCentimetre = 1000.0;

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr float kOpaque = 0.0F;

QString centimetres(int pageUnits)
{
    return QString::number(pageUnits / kPageUnitsPerCentimetre, 'g', 4);
}

void requireConvertiblePage(const QString &fileName, int pageWidth, int pageHeight)
{
    if (IsConvertiblePage(pageWidth, pageHeight))
        return;
    const QString limit = QString::number(kMostElongatedPage, 'g');
    throw AppError(formatMessage(kPageTooElongated, {fileName, centimetres(pageWidth), centimetres(pageHeight), limit, limit}));
}

// The office's own symbol font, which it draws bullets of symbol fonts with.
const QString kOfficeSymbolFamily = QStringLiteral("OpenSymbol");

// The families that text asked for and the office drew with others: those
// to look up among the stand-ins.
QStringList familiesDrawnWithOthers(const std::vector<office::FontUse> &uses)
{
    QStringList families;
    for (const office::FontUse &use : uses) {
        const bool asAsked = std::any_of(use.drawnWith.begin(), use.drawnWith.end(), [&](const QString &drawn) {
            return fonts::SameFamily(drawn, use.requested) || fonts::SameFamily(drawn, kOfficeSymbolFamily);
        });
        if (!asAsked && !use.requested.isEmpty())
            families << use.requested;
    }
    return families;
}

// Whether the office call went through; its failure is dropped.
bool tryOffice(const std::function<void()> &call)
{
    try {
        const MutedProgramNotes dropped;
        call();
        return true;
    } catch (const AppError &) {
        return false;
    }
}

} // namespace

QString WorkFolder(int number)
{
    const QString separate = number == 0 ? QString() : kSeparateWorkFolderMark + QString::number(number);
    return AppFileLocations().workBase + kWorkFolderName + separate + kFolderEnd;
}

QString SlideImageName(const QString &workFolder, int n)
{
    return workFolder + kSlideImagePrefix + QString::number(n) + kSlideImageEnding;
}

TmyPowerPoint::TmyPowerPoint(office::OfficeSession &session, JobProgress &progress, QString workFolder)
    : OfficeApplicationServer(session), progress_(progress), workFolder_(std::move(workFolder))
{
    progress_.MarkJobPhase(JobPhase::Connect);
    setConnectKind(office::ConnectKind::ckRunningOrNew);
    Connect();
}

TmyPowerPoint::~TmyPowerPoint()
{
    progress_.MarkJobPhase(JobPhase::CleanUp);
    // A driver whose Open or Add failed has nothing attached to close. A
    // failing close (a dead office) must not escape a destructor; the error
    // that ended the job is the one the user needs to see.
    try {
        const MutedProgramNotes dropped;
        PresentationConnection.Close();
    } catch (const AppError &) {
    }
    // The current slide is one of the presentation this driver made, closed
    // just now: no handle on it outlives its document.
    CurrentSlide.reset();
    PresentationConnection.Disconnect();
    Disconnect();
}

ExportedDeck TmyPowerPoint::ExportSlides(const QString &fileName)
{
    progress_.MarkJobPhase(JobPhase::Open);
    MakePrivateFolder(workFolder_);

    const office::Presentation deck = application().get_Presentations().Open(
        fileName, office::msoFalse, office::msoFalse, office::msoFalse);
    PresentationConnection.ConnectTo(deck);

    progress_.MarkJobPhase(JobPhase::Export);
    office::Presentation &source = PresentationConnection.presentation();
    const office::PageSetup page = source.get_PageSetup();
    const int pageWidth = page.get_SlideWidth();
    const int pageHeight = page.get_SlideHeight();
    requireConvertiblePage(fileName, pageWidth, pageHeight);
    const SlideShape shape = SlideShapeOf(pageWidth, pageHeight);
    office::Slides slides = source.get_Slides();
    const int slideCount = slides.get_Count();
    const int count = std::min(slideCount, MaxExportSlides);

    ExportedDeck exported{shape, slideCount, {}, {}};
    progress_.BeginProgress(2 * count, kExportCaption, true);
    // The fonts only inform the user: where the office cannot tell them,
    // the slides are exported all the same.
    const bool tracking = tryOffice([&] { application().StartFontUseTracking(); });
    for (int i = 1; i <= count; ++i) {
        office::Slide slide = slides.Item(i);
        exported.hiddenSlides.push_back(slide.get_SlideShowTransition().get_Hidden() == office::msoTrue);
        // The export's filter is named by the ending of the picture it writes.
        slide.Export(SlideImageName(workFolder_, i), kSlideImageEnding, shape.pictureWidth, shape.pictureHeight);
        if (progress_.StepProgress(1))
            break;
    }
    if (tracking)
        tryOffice([&] { exported.fontFamilies = familiesDrawnWithOthers(application().FinishFontUseTracking()); });
    return exported;
}

void TmyPowerPoint::NewPresentation(const SlideShape &shape)
{
    progress_.MarkJobPhase(JobPhase::Build);
    CreatedPresentation = application().get_Presentations().Add(office::msoFalse);
    PresentationConnection.ConnectTo(*CreatedPresentation);
    office::PageSetup page = CreatedPresentation->get_PageSetup();
    page.put_SlideWidth(shape.pageWidth);
    page.put_SlideHeight(shape.pageHeight);
}

void TmyPowerPoint::AppendSlide()
{
    office::Slides slides = CreatedPresentation->get_Slides();
    const int k = slides.get_Count();
    CurrentSlide = slides.Add(k + 1, office::ppLayoutTitle);
    CurrentSlide->get_Shapes().Item(office::kTitlePlaceholderName).Delete();
    CurrentSlide->get_Shapes().Item(office::kSubtitlePlaceholderName).Delete();
}

void TmyPowerPoint::ApplySlidePicture(const QString &fileName)
{
    office::Slide &slide = *CurrentSlide;
    slide.put_FollowMasterBackground(office::msoFalse);
    slide.put_DisplayMasterShapes(office::msoTrue);
    office::ShapeRange background = slide.get_Background();
    background.get_Fill().put_Visible(office::msoTrue);
    background.get_Fill().get_ForeColor().put_RGB(kWhite);
    background.get_Fill().get_BackColor().put_SchemeColor(office::ppAccent1);
    background.get_Fill().put_Transparency(kOpaque);
    background.get_Fill().UserPicture(fileName);
}

void TmyPowerPoint::HideSlide()
{
    CurrentSlide->get_SlideShowTransition().put_Hidden(office::msoTrue);
}

void TmyPowerPoint::SavePresentationAs(const QString &fileName)
{
    progress_.MarkJobPhase(JobPhase::Save);
    CreatedPresentation->SaveAs(fileName, office::ppSaveAsDefault, office::msoFalse);
}

} // namespace velloran

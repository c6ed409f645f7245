// Whole conversions through the real office: what each picture slide shows,
// the slide limit, stops in either phase, bad decks, and what a job leaves
// behind.

#include "convert/ConversionJob.h"
#include "convert/JobPhases.h"
#include "convert/PowerPointDriver.h"
#include "convert/Progress.h"
#include "platform/core/AppError.h"
#include "platform/core/ScopeExit.h"
#include "platform/office/OfficeConnection.h"
#include "tests/support/PdfPages.h"
#include "tests/support/SuiteOffice.h"
#include "tests/support/TestDecks.h"
#include "util/FileLocations.h"
#include "platform/core/FileLock.h"
#include "util/Files.h"

#include <QDir>
#include <QImage>
#include <QtMath>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace velloran;

namespace {

// Records what the job shows, and confirms a stop when asked to.
struct ProgressLog {
    // One entry per SetPercent call, so its size is the number of the step being shown, and a
    // missing or extra step changes the size.
    std::vector<int> percents;
    int stopAtStep = 0; // a stop confirmed during this step; 0 for none
    int closed = 0;
};

// The display is created inside the job and can't be handed a log, so it finds the running test's
// log and progress through these two pointers. SetUp sets them and TearDown clears them.
ProgressLog *activeLog = nullptr;
JobProgress *activeProgress = nullptr;

// The work folder as the export phase found it.
struct SeenFolder {
    bool isFolder = false;
    // Kept apart from isFolder because isDir follows links: a link to a folder would count as a
    // folder too.
    bool isLink = false;
};
// Empty until the export phase has been observed, so a test can tell a phase that never came from
// a folder in the wrong state.
std::optional<SeenFolder> workFolderWhileExporting;

class RecordingDisplay : public ProgressDisplay {
public:
    void SetCaption(const QString &) override {}
    bool IsShowing() const override { return showing_; }
    void Show() override { showing_ = true; }
    void BringToFront() override {}
    void SetPercent(int percent) override
    {
        activeLog->percents.push_back(percent);
        // The entry is pushed first, so the size is already this step's number, counted from 1,
        // and a stopAtStep of 0 never matches. The stop is requested from within the step's own
        // update, on the job's call path.
        if (static_cast<int>(activeLog->percents.size()) == activeLog->stopAtStep)
            activeProgress->RequestStop();
    }
    // Writes through activeLog, so a display must be destroyed before TearDown clears that
    // pointer.
    ~RecordingDisplay() override { ++activeLog->closed; }

private:
    bool showing_ = false;
};

class ConversionTest : public ::testing::Test {
protected:
    // Building a deck takes an office round trip, so five.pptx is made once per suite and the
    // tests only read it. Suites derived from this fixture run this as well, each with a fresh
    // folder after the previous one was deleted.
    static void SetUpTestSuite()
    {
        decks_ = new QTemporaryDir;
        five_ = test::makeDeck(decks_->path(), QStringLiteral("five.pptx"), 5);
    }
    static void TearDownTestSuite() { delete decks_; }

    void SetUp() override
    {
        activeLog = &log_;
        activeProgress = &progress_;
        output_ = out_.filePath(QStringLiteral("pictures.ppt"));
    }
    void TearDown() override
    {
        activeProgress = nullptr;
        activeLog = nullptr;
    }

    ConversionResult convert(const QString &source)
    {
        const WorkFolderLock lock;
        return RunConversion(test::suiteSession(), lock, progress_, source, output_);
    }

    // Holds after a success, a stop and a failure alike: the work folder is gone and the job has
    // let go of its display.
    void expectNothingLeftBehind()
    {
        EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
        EXPECT_EQ(progress_.ProgressWindow(), nullptr);
    }

    static inline QTemporaryDir *decks_ = nullptr;
    static inline QString five_;
    QTemporaryDir out_;
    QString output_;
    ProgressLog log_;
    // The factory ignores its argument and hands out a recording display, so no window is needed
    // to follow the progress.
    JobProgress progress_{[](bool) { return std::make_unique<RecordingDisplay>(); }};
};

TEST_F(ConversionTest, StopWhileBuildingKeepsTheSlidesMadeSoFar)
{
    // A stop confirmed during the last export step counts as one made while
    // exporting, so the earliest stop while building keeps two slides.
    for (const int k : {2, 4}) {
        SCOPED_TRACE(k);
        // Step numbers are counted from the log's size, so it must start empty for each round.
        // With the first round's entries left in it, the second stop would never come at the
        // intended step.
        log_ = {};
        // Without this, the deck saved by the first round could be what is counted in the second.
        QFile::remove(output_);
        // Five slides export in steps 1 to 5; a stop confirmed during step
        // 5 + k - 1 is reported by step 5 + k, after slide k was built.
        log_.stopAtStep = 5 + k - 1;
        const ConversionResult result = convert(five_);
        EXPECT_EQ(result.sourceSlides, 5);
        EXPECT_EQ(result.savedSlides, k);
        EXPECT_TRUE(result.stopped);
        // Counted in the file itself, so the result's savedSlides can't merely agree with itself.
        EXPECT_EQ(test::slideCountOf(output_), k);
        expectNothingLeftBehind();
    }
}

TEST_F(ConversionTest, StopWhileExportingSavesNothing)
{
    log_.stopAtStep = 2;
    const ConversionResult result = convert(five_);
    EXPECT_EQ(result.savedSlides, 0);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(QFileInfo::exists(output_));
    // The step in which the stop was confirmed is the last one shown; a third entry would mean
    // that the job went on exporting.
    EXPECT_EQ(log_.percents.size(), 2u);
    expectNothingLeftBehind();
}

TEST_F(ConversionTest, BadDecksFailNamingTheFileAndLeaveNothing)
{
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"empty.ppt", QByteArray()},
        {"text.ppt", QByteArray("This is a letter, not a presentation.\n").repeated(50)},
        {"noise.ppt", QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + QByteArray(4096, '\x5a')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString deck = out_.filePath(QString::fromUtf8(c.name));
        QFile file(deck);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        // Closing flushes the buffered bytes, so the job finds the whole content on disk.
        file.close();
        try {
            convert(deck);
            // Reached only if convert returned normally. ADD_FAILURE doesn't leave the test, so
            // the remaining decks are still tried.
            ADD_FAILURE() << "no error";
        } catch (const AppError &error) {
            // The full path has to be in the message, so that a user converting several decks can
            // tell which one failed.
            EXPECT_TRUE(error.message().contains(deck)) << error.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(output_));
        expectNothingLeftBehind();
    }
    // The office is still good for the next job.
    convert(five_);
    EXPECT_EQ(test::slideCountOf(output_), 5);
}

TEST_F(ConversionTest, PagesTooElongatedAreRefusedBeforeAnyPicture)
{
    const struct {
        const char *name;
        // 1000 hundredths of a millimetre are 10 mm, or the 1 cm that the message shows; 500000
        // are 500 cm. The strip, 2 by 60 cm, is refused at a ratio of only 30 to 1.
        int pageWidth; // 1/100 mm
        int pageHeight;
        const char *size; // as the message gives it, in cm
    } cases[] = {
        {"tall.odp", 1000, 500000, "1 × 500"},
        {"flat.odp", 500000, 1000, "500 × 1"},
        {"strip.odp", 2000, 60000, "2 × 60"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        log_ = {};
        const QString deck = test::makeNumberedDeck(out_.path(), QString::fromUtf8(c.name), 2, c.pageWidth, c.pageHeight);
        try {
            convert(deck);
            ADD_FAILURE() << "no error";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("\"%1\" 的幻灯片大小为 %2 厘米").arg(deck, QString::fromUtf8(c.size))))
                << error.message().toStdString();
        }
        // Every exported slide would have logged a step, so an empty log shows that the refusal
        // came before the first of them.
        EXPECT_TRUE(log_.percents.empty());
        EXPECT_FALSE(QFileInfo::exists(output_));
        expectNothingLeftBehind();
    }
}

// Whether each slide of the deck on disk is skipped by a slide show.
std::vector<bool> hiddenSlidesOf(const QString &fileName)
{
    office::OfficeApplicationServer server{test::suiteSession()};
    server.Connect();
    office::Presentation deck = server.application().get_Presentations().Open(fileName, office::msoTrue, office::msoFalse, office::msoFalse);
    const ScopeExit close([&] { deck.Close(); });
    office::Slides slides = deck.get_Slides();
    std::vector<bool> hidden;
    for (int i = 1; i <= slides.get_Count(); ++i)
        hidden.push_back(slides.Item(i).get_SlideShowTransition().get_Hidden() == office::msoTrue);
    return hidden;
}

// A slide the author hid stays hidden: its picture slide is skipped by a
// slide show too, in every format written.
TEST_F(ConversionTest, HiddenSlidesStayHidden)
{
    const std::vector<bool> hidden{false, true, false, true};
    const QString source = test::makeNumberedDeck(out_.path(), QStringLiteral("hidden.odp"), 4, 28000, 21000);
    test::hideSlides(source, hidden);
    ASSERT_EQ(hiddenSlidesOf(source), hidden);
    for (const char *format : {"pictures.ppt", "pictures.pptx", "pictures.odp"}) {
        SCOPED_TRACE(format);
        output_ = out_.filePath(QString::fromUtf8(format));
        convert(source);
        EXPECT_EQ(hiddenSlidesOf(output_), hidden);
    }
}

// An output named .pdf is a PDF of the picture slides: a page each in the
// slide's shape, showing its stamped picture, embedded as the JPEG it is,
// whole; the hidden slide is left out.
TEST_F(ConversionTest, PdfOutputHoldsThePicturesOneAPageInTheSlidesShape)
{
    const QString source = test::makeNumberedDeck(out_.path(), QStringLiteral("wide.odp"), 3, 33867, 19050);
    test::hideSlides(source, {false, false, true});
    output_ = out_.filePath(QStringLiteral("pictures.PDF"));
    const ConversionResult result = convert(source);
    EXPECT_EQ(result.savedSlides, 3);

    const test::PdfInfo info = test::pdfInfoOf(output_);
    EXPECT_EQ(info.pages, 2);
    // 33867 x 19050 hundredths of a millimetre in points.
    EXPECT_EQ(info.pageSize, QStringLiteral("960.01 x 540"));

    const QStringList images = test::popplerSays(QStringLiteral("pdfimages"), {QStringLiteral("-list"), output_})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(images.size(), 2);
    for (const QString &line : images) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        SCOPED_TRACE(line.toStdString());
        // page num type width height color comp bpc enc ...
        EXPECT_EQ(fields.value(2), QStringLiteral("image"));
        EXPECT_EQ(fields.value(3), QStringLiteral("800"));
        EXPECT_EQ(fields.value(4), QStringLiteral("450"));
        EXPECT_EQ(fields.value(8), QStringLiteral("jpeg"));
    }

    // The first page, as a reader shows it: the slide's own colour around
    // the red stamp.
    const QImage page = test::renderedPdfPage(output_, 1, QSize(800, 450), out_.path());
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), QSize(800, 450));
    const QColor corner = page.pixelColor(page.width() - 5, page.height() - 5);
    const QColor expected = test::numberedSlideColor(1);
    EXPECT_LE(std::abs(corner.red() - expected.red()) + std::abs(corner.green() - expected.green()) + std::abs(corner.blue() - expected.blue()), 30);
    int red = 0;
    for (int y = 190; y < 330; ++y) {
        for (int x = 50; x < 400; ++x) {
            const QColor pixel = page.pixelColor(x, y);
            red += pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 100);
    expectNothingLeftBehind();
}

TEST_F(ConversionTest, ImagesOfAnEarlierJobNeverReachTheNextDeck)
{
    QDir().mkpath(WorkFolder());
    // Nine leftovers against a deck of five: numbers 1 to 5 clash with the new images, and 6 to 9
    // would become extra slides if the job took whatever lies in the folder.
    for (int n = 1; n <= 9; ++n) {
        QFile stale(SlideImageName(WorkFolder(), n));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    convert(five_);
    EXPECT_EQ(test::slideCountOf(output_), 5);
    expectNothingLeftBehind();
}

TEST_F(ConversionTest, SecondJobOnTheWorkFolderIsRefused)
{
    // Takes the lock file directly, as another job would. It is held in this same process, so the
    // refusal also shows that two locks within one process exclude each other.
    FileLock held(AppFileLocations().workBase + QStringLiteral("img.lock"));
    ASSERT_EQ(held.tryLock(), FileLock::Attempt::Locked);
    try {
        convert(five_);
        ADD_FAILURE() << "no error";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("另一个转换正在使用工作文件夹") + WorkFolder()))
            << error.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(output_));
}

TEST_F(ConversionTest, LinkedWorkFolderKeepsItsFilesAndTheJobWorksInARealFolder)
{
    // cleanPath drops a trailing slash, with which the name would stand for the folder linked to
    // and not for the link itself.
    const QString link = QDir::cleanPath(WorkFolder());
    QTemporaryDir linked;
    // Three ways to lose a file through the link: clearing the folder, overwriting an image of the
    // same name as slide 1's, and deleting recursively into subfolders.
    const QStringList names{QStringLiteral("keep.txt"), QStringLiteral("幻灯片1.jpg"), QStringLiteral("sub/deep.jpg")};
    for (const QString &name : names) {
        QDir().mkpath(QFileInfo(linked.filePath(name)).path());
        QFile file(linked.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    ASSERT_TRUE(QFile::link(linked.path(), link));
    // Covers the exits where the link is still there, such as a failed assertion or a throwing
    // conversion. After a good run the link is gone already and the removal has no effect.
    const ScopeExit dropLink([&] { QFile::remove(link); });

    workFolderWhileExporting = {};
    // The folder has to be looked at during the export, since the job removes it at the end and
    // nothing would be left to examine.
    progress_.SetJobPhaseObserver([](JobPhase phase) {
        if (phase != JobPhase::Export)
            return;
        const QFileInfo folder(QDir::cleanPath(WorkFolder()));
        workFolderWhileExporting = SeenFolder{folder.isDir(), folder.isSymLink()};
    });
    convert(five_);

    // Must stop the test if the observer never ran, because the lines below dereference the
    // optional.
    ASSERT_TRUE(workFolderWhileExporting.has_value());
    EXPECT_TRUE(workFolderWhileExporting->isFolder);
    EXPECT_FALSE(workFolderWhileExporting->isLink);
    for (const QString &name : names) {
        QFile file(linked.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // Each file holds its own name, so a swapped or overwritten file is noticed as well as a
        // missing one.
        EXPECT_EQ(file.readAll(), name.toUtf8());
    }
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::slideCountOf(output_), 5);
    expectNothingLeftBehind();
}

// Slide by slide, what a person sees in the picture deck; the numbers are
// written out here rather than taken from the program.
struct ShapeCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char *label;
    int sourceWidth; // 1/100 mm
    int sourceHeight;
    QSize picture;
    int pageWidth; // 1/100 mm
    int pageHeight;
};

// The converted page is 19050 high and keeps the source's ratio: 28000 × 19050 / 21000 = 25400.
// The picture is 800 wide in the same ratio: 800 × 21000 / 28000 = 600. The wide source already
// has that height, so its page size is unchanged.
const ShapeCase kShapeCases[] = {
    {"FourThirds", 28000, 21000, {800, 600}, 25400, 19050},
    {"Wide", 33867, 19050, {800, 450}, 33867, 19050},
};

// Two slides more than are converted, so the limit really cuts something off.
constexpr int kSourceSlides = 12;
constexpr int kConvertedSlides = 10;
// The .ppt format keeps page sizes in its own units.
constexpr int kPageSizeRounding = 5;

// The number of the numbered deck's slide whose colour is nearest.
int nearestSlide(const QColor &color)
{
    // Squared distance in RGB; the root isn't needed for comparing. All twelve colours take part,
    // so a slide from beyond the limit would be recognised as such. On a tie the lower number
    // stays.
    const auto distance = [&](int n) {
        const QColor c = test::numberedSlideColor(n);
        const int r = c.red() - color.red();
        const int g = c.green() - color.green();
        const int b = c.blue() - color.blue();
        return r * r + g * g + b * b;
    };
    int nearest = 1;
    for (int n = 2; n <= kSourceSlides; ++n) {
        if (distance(n) < distance(nearest))
            nearest = n;
    }
    return nearest;
}

// The mean colour of the picture's top right corner, where neither the
// stamp nor the slide's number lies.
QColor cornerColor(const QImage &picture)
{
    // For a picture 800 wide this is x 680 to 699 and y 20 to 39. Averaging its 400 pixels evens
    // out JPEG noise, and the sums stay far within an int.
    const QRect corner(picture.width() - 120, 20, 20, 20);
    int r = 0;
    int g = 0;
    int b = 0;
    for (int y = corner.top(); y <= corner.bottom(); ++y) {
        for (int x = corner.left(); x <= corner.right(); ++x) {
            const QRgb p = picture.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    }
    const int count = corner.width() * corner.height();
    return QColor(r / count, g / count, b / count);
}

// The stamp's red after JPEG, on any of the numbered slides' colours.
bool isStampRed(QRgb p)
{
    // Compares red with the other channels instead of with a fixed value, as JPEG shifts the
    // absolute values: (220, 60, 60) counts, a light grey of (200, 200, 200) does not.
    return qRed(p) > qGreen(p) + 50 && qRed(p) > qBlue(p) + 50;
}

// Red pixels in the band of 19-pixel character cells whose top edge runs from
// the origin down to the right at 10 degrees, between from and to along it.
int redAlongLine(const QImage &picture, QPointF origin, double from, double to)
{
    // s runs along the line and t downwards across it, y growing downwards in an image. From (50,
    // 200), s = 300 and t = 0 give about (345, 252). Rounding can map two samples to one pixel, so
    // the result counts samples, which is enough for telling none from some. The caller must keep
    // the band inside the picture.
    const double angle = qDegreesToRadians(10.0);
    int found = 0;
    for (double s = from; s < to; s += 1) {
        for (double t = 0; t < 19; t += 1) {
            const QPoint p(qRound(origin.x() + s * std::cos(angle) - t * std::sin(angle)),
                           qRound(origin.y() + s * std::sin(angle) + t * std::cos(angle)));
            found += isStampRed(picture.pixel(p)) ? 1 : 0;
        }
    }
    return found;
}

void expectStamped(const QImage &picture)
{
    // Short windows spread along each line, each needing some red, so that a text cut off, shifted
    // or sloping differently is noticed. The first line reaches past 300 pixels, the second only
    // past 80.
    for (const double s : {0, 100, 200, 300})
        EXPECT_GT(redAlongLine(picture, {50, 200}, s, s + 20), 0) << "first line at " << s;
    for (const double s : {0, 40, 80})
        EXPECT_GT(redAlongLine(picture, {50, 300}, s, s + 20), 0) << "second line at " << s;
    // The stamp starts at y = 200 and falls. If it rose at 10 degrees instead, it would be at
    // about y = 156 by x = 300, inside this area that must be free of red.
    int redAbove = 0;
    for (int y = 0; y < 180; ++y) {
        for (int x = 50; x <= 300; ++x)
            redAbove += isStampRed(picture.pixel(x, y)) ? 1 : 0;
    }
    EXPECT_EQ(redAbove, 0);
}

// GoogleTest finds this overload by argument type and prints the label in its messages instead of
// the struct's raw bytes.
void PrintTo(const ShapeCase &c, std::ostream *os)
{
    *os << c.label;
}

class SlideByPictureTest : public ConversionTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(SlideByPictureTest, EachSlideShowsItsSourceSlideInTheSourceShapeAndStamped)
{
    const ShapeCase &c = GetParam();
    const QString source = test::makeNumberedDeck(out_.path(), QStringLiteral("numbered.ppt"), kSourceSlides,
                                                  c.sourceWidth, c.sourceHeight);
    const ConversionResult result = convert(source);
    EXPECT_EQ(result.sourceSlides, kSourceSlides);
    EXPECT_EQ(result.savedSlides, kConvertedSlides);
    EXPECT_FALSE(result.stopped);
    ASSERT_EQ(log_.percents.size(), 2u * kConvertedSlides); // ten exported, ten built
    EXPECT_EQ(log_.percents.front(), 5);
    EXPECT_EQ(log_.percents.back(), 100);
    expectNothingLeftBehind();

    office::OfficeApplicationServer server{test::suiteSession()};
    server.Connect();
    office::Presentation deck = server.application().get_Presentations().Open(
        output_, office::msoFalse, office::msoFalse, office::msoFalse);
    const office::PageSetup page = deck.get_PageSetup();
    EXPECT_NEAR(page.get_SlideWidth(), c.pageWidth, kPageSizeRounding);
    EXPECT_NEAR(page.get_SlideHeight(), c.pageHeight, kPageSizeRounding);
    office::Slides slides = deck.get_Slides();
    ASSERT_EQ(slides.get_Count(), kConvertedSlides);
    for (int i = 1; i <= kConvertedSlides; ++i) {
        office::Slide slide = slides.Item(i);
        EXPECT_EQ(slide.get_Shapes().get_Count(), 0) << "slide " << i;
        EXPECT_EQ(slide.get_FollowMasterBackground(), office::msoFalse) << "slide " << i;
    }
    deck.Close();

    const std::vector<QImage> pictures = test::backgroundPicturesOf(output_);
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kConvertedSlides));
    for (int i = 1; i <= kConvertedSlides; ++i) {
        SCOPED_TRACE(testing::Message() << "slide " << i);
        const QImage &picture = pictures[i - 1];
        ASSERT_EQ(picture.size(), c.picture);
        EXPECT_EQ(nearestSlide(cornerColor(picture)), i);
        expectStamped(picture);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SlideByPictureTest, ::testing::ValuesIn(kShapeCases),
    [](const ::testing::TestParamInfo<ShapeCase> &info) { return std::string(info.param.label); });

} // namespace

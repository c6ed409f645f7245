// Building a presentation of picture slides, saving it and reading it back.

#include "OfficeTestSupport.h"

#include "platform/core/AppError.h"

#include <com/sun/star/awt/XBitmap.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/drawing/BitmapMode.hpp>
#include <com/sun/star/drawing/FillStyle.hpp>

#include <QFile>
#include <QImage>

#include <functional>

namespace velloran::office::test {
namespace {

// The shape names by which the tests find the two placeholders of a ppLayoutTitle slide. The first
// test checks that new slides carry both, which the deletions further down rely on.
const QString kTitle = QStringLiteral("Rectangle 2");
const QString kSubtitle = QStringLiteral("Rectangle 3");
constexpr std::uint32_t kWhite = 0xFFFFFF;
// In hundredths of a millimetre, UNO's unit: 254 mm by 190.5 mm. That is 4:3, the shape of the
// pictures below, so stretching one over the page does not distort it.
constexpr sal_Int32 kPageWidth = 25400;
constexpr sal_Int32 kPageHeight = 19050;

class PictureDeckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT returns from SetUp before Connect, and GoogleTest then skips the test
        // body.
        ASSERT_TRUE(folder.isValid());
        server.Connect();
    }

    Presentation newPresentation() { return server.application().get_Presentations().Add(msoFalse); }
    QString path(const QString &name) const { return folder.filePath(name); }

    // Declared before server and so destroyed after it: the connection object goes first, then the
    // files are deleted.
    QTemporaryDir folder;
    OfficeApplicationServer server{suiteSession()};
};

bool hasShape(Slide &slide, const QString &name)
{
    // The lookup itself gives the answer: Item throws AppError for a name the slide lacks.
    // Exceptions of other types pass through and fail the test.
    try {
        slide.get_Shapes().Item(name);
        return true;
    } catch (const AppError &) {
        return false;
    }
}

TEST_F(PictureDeckTest, NewPresentationIsEmptyAndAddAppendsTitleSlides)
{
    Presentation deck = newPresentation();
    Slides slides = deck.get_Slides();
    EXPECT_EQ(slides.get_Count(), 0);
    EXPECT_THROW(slides.Item(1), AppError);

    for (int k = 0; k < 3; ++k) {
        // Count plus one is the position behind the last slide: 1, 2 and 3 over the three rounds.
        Slide slide = slides.Add(slides.get_Count() + 1, ppLayoutTitle);
        EXPECT_EQ(slides.get_Count(), k + 1);
        EXPECT_EQ(slide.get_Shapes().Item(kTitle).get_Name(), kTitle);
        EXPECT_EQ(slide.get_Shapes().Item(kSubtitle).get_Name(), kSubtitle);
        EXPECT_EQ(slide.get_FollowMasterBackground(), msoTrue);
    }

    Slide last = slides.Item(3);
    // Taken beforehand because the test expects one shape fewer, whatever else the layout puts on
    // the slide.
    const int shapes = last.get_Shapes().get_Count();
    last.get_Shapes().Item(kTitle).Delete();
    EXPECT_FALSE(hasShape(last, kTitle));
    EXPECT_TRUE(hasShape(last, kSubtitle));
    EXPECT_EQ(last.get_Shapes().get_Count(), shapes - 1);

    // With three slides, position 4 appends. 5 would leave a gap, 4 is refused here for its
    // layout, and 1 because Add does not insert before existing slides. The count afterwards shows
    // that no refused call left a slide behind.
    EXPECT_THROW(slides.Add(5, ppLayoutTitle), AppError);
    EXPECT_THROW(slides.Add(4, ppLayoutTitle + 1), AppError);
    EXPECT_THROW(slides.Add(1, ppLayoutTitle), AppError);
    EXPECT_EQ(slides.get_Count(), 3);
    deck.Close();
    // A closed presentation fails cleanly; the office lives on.
    EXPECT_THROW(slides.get_Count(), AppError);
    Presentation another = newPresentation();
    EXPECT_EQ(another.get_Slides().get_Count(), 0);
    another.Close();
}

TEST_F(PictureDeckTest, BackgroundFollowsTheMasterAgainWhenAsked)
{
    Presentation deck = newPresentation();
    Slide slide = deck.get_Slides().Add(1, ppLayoutTitle);
    slide.put_FollowMasterBackground(msoFalse);
    EXPECT_EQ(slide.get_FollowMasterBackground(), msoFalse);
    slide.put_FollowMasterBackground(msoTrue);
    EXPECT_EQ(slide.get_FollowMasterBackground(), msoTrue);
    slide.put_DisplayMasterShapes(msoFalse);
    EXPECT_EQ(slide.get_DisplayMasterShapes(), msoFalse);
    EXPECT_THROW(slide.get_Background().get_Fill().UserPicture(path(QStringLiteral("missing.jpg"))), AppError);
    // 1.5 lies outside the range from 0 (opaque) to 1 (clear) and must be refused.
    EXPECT_THROW(slide.get_Background().get_Fill().put_Transparency(1.5F), AppError);
    deck.Close();
}

// A step of a background change, and what the slide shows after all steps.
using BackgroundStep = std::function<void(Slide &)>;

struct BackgroundCase {
    const char *label;
    // Run in order on a new slide, which starts out following its white master.
    std::vector<BackgroundStep> steps;
    QColor shown;       // the exported slide's centre
    int followsMaster;  // afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BackgroundCase. Without it, the parameter would be printed as raw bytes.
void PrintTo(const BackgroundCase &c, std::ostream *out)
{
    *out << c.label;
}

// Red sits in the low byte, the reverse of QColor's 0xRRGGBB, where the same number would be blue.
// White reads alike in both orders.
constexpr std::uint32_t kRed = 0x0000FF; // red | green << 8 | blue << 16
const BackgroundStep ownBackground = [](Slide &s) { s.put_FollowMasterBackground(msoFalse); };
const BackgroundStep red = [](Slide &s) { s.get_Background().get_Fill().get_ForeColor().put_RGB(kRed); };
const BackgroundStep white = [](Slide &s) { s.get_Background().get_Fill().get_ForeColor().put_RGB(kWhite); };
// Hiding the slide's own fill makes it follow the master again, so a slide coloured red before
// shows white and reports msoTrue.
const BackgroundStep hidden = [](Slide &s) { s.get_Background().get_Fill().put_Visible(msoFalse); };
// After hidden this gives the slide a background of its own once more, but not its earlier colour:
// red, hidden, shown ends in white with msoFalse.
const BackgroundStep shown = [](Slide &s) { s.get_Background().get_Fill().put_Visible(msoTrue); };
const BackgroundStep opaque = [](Slide &s) { s.get_Background().get_Fill().put_Transparency(0.0F); };

// A change that asks for what the slide already has sets nothing; each of
// these must still end with the slide showing what was asked for.
const BackgroundCase kBackgroundCases[] = {
    {"ColourOnItsOwnBackground", {ownBackground, red}, Qt::red, msoFalse},
    {"SameColourTwice", {ownBackground, red, red, shown, opaque}, Qt::red, msoFalse},
    {"ColourWhileFollowingTheMaster", {red}, Qt::red, msoFalse},
    {"MastersColourWhileFollowingTheMaster", {white}, Qt::white, msoFalse},
    {"HiddenFollowsTheMasterAgain", {ownBackground, red, hidden}, Qt::white, msoTrue},
    {"ShownAgainIsItsOwn", {ownBackground, red, hidden, shown}, Qt::white, msoFalse},
    {"ColourBackAfterAnother", {ownBackground, red, white}, Qt::white, msoFalse},
};

class BackgroundChangeTest : public PictureDeckTest, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundChangeTest, SlideShowsWhatWasAskedFor)
{
    Presentation deck = newPresentation();
    Slide slide = deck.get_Slides().Add(1, ppLayoutTitle);
    // Without the placeholders, the centre of the exported picture shows the background and
    // nothing drawn over it.
    slide.get_Shapes().Item(kTitle).Delete();
    slide.get_Shapes().Item(kSubtitle).Delete();
    for (const BackgroundStep &step : GetParam().steps)
        step(slide);

    // The picture alone cannot prove this: setting white on a slide that follows the white master
    // looks the same before and after, and just this value changes from msoTrue to msoFalse.
    EXPECT_EQ(slide.get_FollowMasterBackground(), GetParam().followsMaster);
    const QString picture = path(QStringLiteral("slide.jpg"));
    slide.Export(picture, QStringLiteral(".jpg"), 80, 60);
    const QColor centre = centreColor(QImage(picture));
    EXPECT_TRUE(similarColors(centre, GetParam().shown)) << centre.name().toStdString();
    deck.Close();
}

// The label becomes part of the test's name, so it must be unique and consist of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Changes, BackgroundChangeTest, ::testing::ValuesIn(kBackgroundCases),
    [](const ::testing::TestParamInfo<BackgroundCase> &info) { return std::string(info.param.label); });

struct Picture {
    QSize size;
    QColor color;
};

// Three distinct colours reveal swapped or repeated slides, and three distinct sizes reveal a
// bitmap that was scaled on its way into the file.
const std::vector<Picture> &pictures()
{
    static const std::vector<Picture> all{
        {QSize(800, 600), QColor(0xe0, 0x80, 0x10)},
        {QSize(640, 480), QColor(0x80, 0x20, 0xa0)},
        {QSize(1024, 768), QColor(0x10, 0x90, 0x90)},
    };
    return all;
}

struct SaveCase {
    const char *label;
    const char *fileName;
    QByteArray signature; // how the written format starts
};

class PictureDeckSaveTest : public PictureDeckTest, public ::testing::WithParamInterface<SaveCase> {
protected:
    // What the conversion does for each picture: a title slide whose
    // placeholders go, and the picture as its own background.
    void appendPictureSlide(Slides &slides, const QString &pictureFile)
    {
        Slide slide = slides.Add(slides.get_Count() + 1, ppLayoutTitle);
        slide.get_Shapes().Item(kTitle).Delete();
        slide.get_Shapes().Item(kSubtitle).Delete();
        // Detached from the master first, so that the fill calls below work on the slide's own
        // background.
        slide.put_FollowMasterBackground(msoFalse);
        slide.put_DisplayMasterShapes(msoTrue);
        ShapeRange background = slide.get_Background();
        background.get_Fill().put_Visible(msoTrue);
        background.get_Fill().get_ForeColor().put_RGB(kWhite);
        background.get_Fill().get_BackColor().put_SchemeColor(ppAccent1);
        background.get_Fill().put_Transparency(0.0F);
        // Comes after the plain colour, since the fill must end up as a bitmap; the saved file is
        // checked for FillStyle_BITMAP.
        background.get_Fill().UserPicture(pictureFile);
        EXPECT_EQ(slide.get_FollowMasterBackground(), msoFalse);
        EXPECT_EQ(slide.get_DisplayMasterShapes(), msoTrue);
    }
};

TEST_P(PictureDeckSaveTest, PictureSlidesSurviveSavingAndReopening)
{
    const QString output = path(QString::fromUtf8(GetParam().fileName));
    {
        Presentation deck = newPresentation();
        Slides slides = deck.get_Slides();
        for (const Picture &picture : pictures()) {
            // The pictures share one file name, so a deck that linked to the file or remembered
            // pictures by name could not show three colours.
            const QString pictureFile = path(QStringLiteral("图片.jpg"));
            QImage image(picture.size, QImage::Format_RGB888);
            image.fill(picture.color);
            ASSERT_TRUE(image.save(pictureFile));
            appendPictureSlide(slides, pictureFile);
            // The deck holds its own copy of the picture.
            ASSERT_TRUE(QFile::remove(pictureFile));
        }
        // ppSaveAsDefault leaves the format to the file name's suffix, which the signature check
        // below confirms.
        deck.SaveAs(output, ppSaveAsDefault, msoFalse);
        deck.Close();
    }
    QFile written(output);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(GetParam().signature.size()), GetParam().signature);

    Presentation reopened = server.application().get_Presentations().Open(output, msoFalse, msoFalse, msoFalse);
    Slides slides = reopened.get_Slides();
    // An ASSERT, because with more slides than pictures the at(i - 1) below would throw. Slides
    // count from 1, pictures from 0.
    ASSERT_EQ(slides.get_Count(), static_cast<int>(pictures().size()));
    for (int i = 1; i <= slides.get_Count(); ++i) {
        SCOPED_TRACE(i);
        Slide slide = slides.Item(i);
        EXPECT_FALSE(hasShape(slide, kTitle));
        EXPECT_FALSE(hasShape(slide, kSubtitle));
        const QString image = path(QStringLiteral("slide.jpg"));
        slide.Export(image, QStringLiteral(".jpg"), 400, 300);
        EXPECT_TRUE(similarColors(centreColor(QImage(image)), pictures().at(i - 1).color));
    }
    reopened.Close();

    // The file itself, read beside the layer.
    const UnoDocument document(output);
    ASSERT_EQ(document.pageCount(), static_cast<int>(pictures().size()));
    for (int i = 0; i < document.pageCount(); ++i) {
        SCOPED_TRACE(i);
        const css::uno::Reference<css::beans::XPropertySet> page(document.page(i), css::uno::UNO_QUERY_THROW);
        // The >>= operator leaves its target alone when the type does not fit. The variables
        // therefore start with values the checks reject (0, false, FillStyle_NONE,
        // BitmapMode_REPEAT), so a failed read cannot pass.
        sal_Int32 width = 0;
        sal_Int32 height = 0;
        page->getPropertyValue("Width") >>= width;
        page->getPropertyValue("Height") >>= height;
        EXPECT_EQ(width, kPageWidth);
        EXPECT_EQ(height, kPageHeight);
        bool masterShapes = false;
        page->getPropertyValue("IsBackgroundObjectsVisible") >>= masterShapes;
        EXPECT_TRUE(masterShapes);

        css::uno::Reference<css::beans::XPropertySet> background;
        page->getPropertyValue("Background") >>= background;
        // A page that follows its master has no background of its own, and the reference would
        // stay empty.
        ASSERT_TRUE(background.is());
        css::drawing::FillStyle style = css::drawing::FillStyle_NONE;
        background->getPropertyValue("FillStyle") >>= style;
        EXPECT_EQ(style, css::drawing::FillStyle_BITMAP);
        css::drawing::BitmapMode mode = css::drawing::BitmapMode_REPEAT;
        background->getPropertyValue("FillBitmapMode") >>= mode;
        // Stretched, one copy covers the page; repeated, it would be tiled.
        EXPECT_EQ(mode, css::drawing::BitmapMode_STRETCH);
        css::uno::Reference<css::awt::XBitmap> bitmap;
        background->getPropertyValue("FillBitmap") >>= bitmap;
        ASSERT_TRUE(bitmap.is());
        // In pixels, so the first page must still hold 800 by 600: the picture is stored at its
        // own size, not at the page's.
        const css::awt::Size size = bitmap->getSize();
        EXPECT_EQ(QSize(size.Width, size.Height), pictures().at(i).size);
    }
}

const QByteArray kOleSignature = QByteArray::fromHex("d0cf11e0a1b11ae1");
// Both .pptx and .odp are zip packages, so this tells them from .ppt but not from each other.
const QByteArray kZipSignature = QByteArray::fromHex("504b0304");

// The suffix is matched without regard to case, so .PPTX gives a package, and an unknown one such
// as .bak falls back to the binary PowerPoint format.
INSTANTIATE_TEST_SUITE_P(Formats, PictureDeckSaveTest,
    ::testing::Values(SaveCase{"Ppt", "图片演示.ppt", kOleSignature}, SaveCase{"Pptx", "图片演示.pptx", kZipSignature},
        SaveCase{"PptxUpperCase", "图片演示.PPTX", kZipSignature}, SaveCase{"Odp", "图片演示.odp", kZipSignature},
        SaveCase{"OtherName", "图片演示.bak", kOleSignature}),
    [](const ::testing::TestParamInfo<SaveCase> &info) { return std::string(info.param.label); });

} // namespace
} // namespace velloran::office::test

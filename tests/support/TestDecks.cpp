/*
 * Makes the decks the tests need and reads facts back from decks on disk. A deck starts as flat
 * OpenDocument XML put together from strings; saveThroughOffice then has the suite's office open
 * it and save it under the wanted name. Whatever goes through the office needs a living
 * SuiteOffice; writeFlatDeck and numberedSlideColor do not. Reading back takes two paths:
 * slideCountOf and hideSlides use the presentation layer, while layouts and background pictures
 * come straight from UNO through forEachPage.
 */
#include "tests/support/TestDecks.h"
#include "tests/support/SuiteOffice.h"

#include "platform/core/ScopeExit.h"
#include "platform/office/OfficeConnection.h"
#include "platform/office/calls/OfficeUno.h"

#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/awt/XBitmap.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

namespace velloran::test {

namespace {

// The PNG that pageXml embeds, as base64 because flat XML holds its pictures inline. 96 by 72
// pixels have the 4:3 shape of the 9.6 by 7.2 cm frame it goes into, so it is not stretched.
QByteArray pictureBase64()
{
    QImage image(96, 72, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 96, 72);
    gradient.setColorAt(0, QColor(0x2a, 0x6f, 0x97));
    gradient.setColorAt(1, QColor(0xe0, 0x7a, 0x1f));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

// Every third slide shows a picture, so the slides before the third show
// none; PowerPoint encrypts a deck's pictures field by field, which the
// encrypted decks leave out.
constexpr int kPictureEvery = 3;
// With a picture on every third slide this is 2: slides 1 and 2, the longest deck from
// writeFlatDeck that holds no picture.
constexpr int kPictureFreeSlides = kPictureEvery - 1;

// One slide: a line of Chinese and Latin text, a rectangle and, on some slides, the picture. The
// rectangle moves with the number so that neighbouring slides look different: its x is 7, 12, 17
// and 2 cm for slides 1 to 4, then the same again.
QString pageXml(int number, const QByteArray &picture)
{
    QString page = QStringLiteral(
                       "<draw:page draw:name=\"page%1\" draw:master-page-name=\"Default\">"
                       "<draw:frame draw:style-name=\"gr3\" svg:x=\"2cm\" svg:y=\"1.5cm\" svg:width=\"24cm\" svg:height=\"3cm\">"
                       "<draw:text-box><text:p text:style-name=\"P1\">第%1页 Slide %1</text:p></draw:text-box></draw:frame>"
                       "<draw:rect draw:style-name=\"gr1\" svg:x=\"%2cm\" svg:y=\"8cm\" svg:width=\"6cm\" svg:height=\"5cm\"/>")
                       .arg(number)
                       .arg(2 + (number % 4) * 5);
    if (number % kPictureEvery == 0)
        page += QStringLiteral("<draw:frame svg:x=\"14cm\" svg:y=\"7cm\" svg:width=\"9.6cm\" svg:height=\"7.2cm\">"
                               "<draw:image><office:binary-data>%1</office:binary-data></draw:image></draw:frame>")
                    .arg(QString::fromLatin1(picture));
    return page + QStringLiteral("</draw:page>");
}

const QString kFlatExtension = QStringLiteral(".fodp");

// Numbered slides' colours: hues far from red, far enough apart to be told
// apart after JPEG's losses.
constexpr int kNumberedColors = 12;
constexpr int kFirstHue = 45;
constexpr int kHueStep = 25;
// Saturation and value are out of 255: 60 and 80 percent.
constexpr int kSaturation = 153;
constexpr int kValue = 204;
// How far above the page's bottom edge a slide's number starts (1/100 mm).
constexpr int kNumberBottomMargin = 6000;

// 1/100 mm as an OpenDocument length.
QString length(int hundredthsOfMillimetre)
{
    // 1000 of these units make a centimetre, so three decimals lose nothing: 28001 becomes
    // "28.001cm". QString::number writes a point whatever the locale, as XML lengths need.
    constexpr double kPerCentimetre = 1000.0;
    return QString::number(hundredthsOfMillimetre / kPerCentimetre, 'f', 3) + QStringLiteral("cm");
}

// The three parts go in through a single arg call, which replaces its markers in one pass: a "%1"
// that belongs to a slide's text is left as it is. Chained calls would replace it.
QString flatDocument(const QString &automaticStyles, const QString &masterPage, const QString &pages)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
               " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
               " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
               " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
               " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
               " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
               " xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\""
               " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.presentation\">"
               // Without a styles element the office ignores the page layout.
               "<office:styles/><office:automatic-styles>%1</office:automatic-styles>"
               "<office:master-styles>%2</office:master-styles>"
               "<office:body><office:presentation>%3</office:presentation></office:body></office:document>")
        .arg(automaticStyles, masterPage, pages);
}

void writeText(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the test deck");
}

// The flat source lies beside the deck it becomes: "talk.pptx" gives ".source-talk", to which the
// callers' extension is added. The prefix keeps source and target apart even when the target is a
// .fodp file itself.
QString hiddenSourceName(const QString &fileName)
{
    return QStringLiteral(".source-") + QFileInfo(fileName).completeBaseName();
}

// The flat deck written as target by the office; the flat one goes.
QString saveThroughOffice(const QString &flat, const QString &target)
{
    // Connects anew for each deck, but on the suite's one session.
    office::OfficeApplicationServer server{suiteSession()};
    server.Connect();
    office::Presentation deck =
        server.application().get_Presentations().Open(flat, office::msoFalse, office::msoFalse, office::msoFalse);
    // No format is named here: callers choose it by the target's extension, as
    // writeEncryptedPowerPointDeck does with "plain.ppt".
    deck.SaveAs(target, office::ppSaveAsDefault, office::msoFalse);
    deck.Close();
    // Only after Close, when the office no longer has the file open.
    QFile::remove(flat);
    return target;
}

// The bitmap that fills the page's own background, or a null image when the page has no background
// of its own or one without a bitmap.
QImage backgroundPicture(const css::uno::Reference<css::drawing::XDrawPage> &page)
{
    css::uno::Reference<css::beans::XPropertySet> background;
    // >>= leaves the reference empty when the property holds no value, which is why both
    // references are tested before use.
    css::uno::Reference<css::beans::XPropertySet>(page, css::uno::UNO_QUERY_THROW)->getPropertyValue("Background") >>= background;
    css::uno::Reference<css::awt::XBitmap> bitmap;
    if (background.is())
        background->getPropertyValue("FillBitmap") >>= bitmap;
    if (!bitmap.is())
        return {};
    const css::uno::Sequence<sal_Int8> dib = bitmap->getDIB();
    // getDIB gives a whole BMP file, header included, so Qt's BMP reader can take it. The image
    // decoded from it has its own pixels and outlives the sequence.
    return QImage::fromData(QByteArray(reinterpret_cast<const char *>(dib.getConstArray()), dib.getLength()), "BMP");
}

} // namespace

// Needs no office, as the result stays flat XML. The picture is encoded once and shared by the
// slides that show it, and slides are numbered from 1.
QString writeFlatDeck(const QString &folder, const QString &baseName, int slideCount)
{
    const QByteArray picture = pictureBase64();
    QString pages;
    for (int n = 1; n <= slideCount; ++n)
        pages += pageXml(n, picture);
    const QString styles = QStringLiteral(
        "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"solid\" draw:fill-color=\"#2a6f97\" draw:stroke=\"none\"/></style:style>"
        "<style:style style:name=\"gr3\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"none\" draw:stroke=\"none\"/></style:style>"
        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"36pt\" fo:color=\"#1b3a57\" style:font-size-asian=\"36pt\"/></style:style>");
    const QString path = QDir(folder).filePath(baseName + kFlatExtension);
    writeText(path, flatDocument(styles, QStringLiteral("<style:master-page style:name=\"Default\"/>"), pages));
    return path;
}

// The same slides as writeFlatDeck's, in the format of fileName. The flat source is gone when this
// returns.
QString makeDeck(const QString &folder, const QString &fileName, int slideCount)
{
    return saveThroughOffice(writeFlatDeck(folder, hiddenSourceName(fileName), slideCount), QDir(folder).filePath(fileName));
}

void writeEncryptedPowerPointDeck(const QString &fileName, const QString &password, PowerPointCipher cipher)
{
    // Declared before the files in it, so it is destroyed after them: the plain deck is closed by
    // the time its folder is removed.
    const QTemporaryDir folder;
    QFile plain(makeDeck(folder.path(), QStringLiteral("plain.ppt"), kPictureFreeSlides));
    QFile encrypted(fileName);
    // The conditions run in order: the target is opened, and emptied, only once the plain deck
    // could be read. A deck the encryption refuses throws its own error from here, with the target
    // already emptied.
    if (!plain.open(QIODevice::ReadOnly) || !encrypted.open(QIODevice::WriteOnly)
        || encrypted.write(encryptPowerPointDeck(plain.readAll(), password, cipher)) < 0)
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

QColor numberedSlideColor(int number)
{
    // Slide 1 has hue 45, slide 2 hue 70 and slide 12 hue 320; slide 13 starts again at 45, so
    // colours tell apart at most 12 slides in a row. Numbers count from 1.
    return QColor::fromHsv(kFirstHue + (number - 1) % kNumberedColors * kHueStep, kSaturation, kValue);
}

// Each slide is a rectangle over the whole page in numberedSlideColor, with the number drawn on
// top, so a test can recognise a slide by its colour alone. Page sizes are in 1/100 mm.
QString makeNumberedDeck(const QString &folder, const QString &fileName, int slideCount, int pageWidth,
                         int pageHeight)
{
    QString styles = QStringLiteral(
                         "<style:page-layout style:name=\"PM1\"><style:page-layout-properties fo:margin-top=\"0cm\""
                         " fo:margin-bottom=\"0cm\" fo:margin-left=\"0cm\" fo:margin-right=\"0cm\""
                         " fo:page-width=\"%1\" fo:page-height=\"%2\"/></style:page-layout>"
                         "<style:style style:name=\"plain\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"none\" draw:stroke=\"none\"/></style:style>"
                         "<style:style style:name=\"number\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"60pt\" fo:color=\"#000000\"/></style:style>")
                         .arg(length(pageWidth), length(pageHeight));
    QString pages;
    for (int n = 1; n <= slideCount; ++n) {
        // A fill colour belongs to a style in OpenDocument, so each slide brings one of its own,
        // "fill1", "fill2" and so on. The arg calls act on this literal alone, not on the styles
        // gathered before it.
        styles += QStringLiteral("<style:style style:name=\"fill%1\" style:family=\"graphic\"><style:graphic-properties"
                                 " draw:stroke=\"none\" draw:fill=\"solid\" draw:fill-color=\"%2\"/></style:style>")
                      .arg(n)
                      .arg(numberedSlideColor(n).name());
        // The first arg fills each %1; the second then fills %2 to %4 in one go. The number's
        // frame is 4 cm high and starts 6 cm above the bottom edge, so it ends 2 cm above it; a
        // page lower than 6 cm would push its top off the page.
        pages += QStringLiteral("<draw:page draw:name=\"slide%1\" draw:master-page-name=\"Default\">"
                                "<draw:rect draw:style-name=\"fill%1\" svg:x=\"0cm\" svg:y=\"0cm\" svg:width=\"%2\" svg:height=\"%3\"/>"
                                "<draw:frame draw:style-name=\"plain\" svg:x=\"2cm\" svg:y=\"%4\" svg:width=\"12cm\" svg:height=\"4cm\">"
                                "<draw:text-box><text:p text:style-name=\"number\">%1</text:p></draw:text-box></draw:frame></draw:page>")
                     .arg(n)
                     .arg(length(pageWidth), length(pageHeight), length(pageHeight - kNumberBottomMargin));
    }
    const QString flat = QDir(folder).filePath(hiddenSourceName(fileName) + kFlatExtension);
    writeText(flat, flatDocument(styles, QStringLiteral("<style:master-page style:name=\"Default\" style:page-layout-name=\"PM1\"/>"), pages));
    return saveThroughOffice(flat, QDir(folder).filePath(fileName));
}

// One slide for each box, in their order. Without padding, automatic growth or paragraph indents,
// the area the text wraps in is exactly the box's width and height, so a test can work out where
// lines must break.
QString makeTextDeck(const QString &folder, const QString &fileName, const std::vector<TextBox> &boxes)
{
    QString styles = QStringLiteral("<style:page-layout style:name=\"PM1\"><style:page-layout-properties fo:margin-top=\"0cm\""
                                    " fo:margin-bottom=\"0cm\" fo:margin-left=\"0cm\" fo:margin-right=\"0cm\""
                                    " fo:page-width=\"%1\" fo:page-height=\"%2\"/></style:page-layout>"
                                    "<style:style style:name=\"box\" style:family=\"graphic\"><style:graphic-properties"
                                    " draw:fill=\"none\" draw:stroke=\"none\" fo:padding-top=\"0cm\" fo:padding-bottom=\"0cm\""
                                    " fo:padding-left=\"0cm\" fo:padding-right=\"0cm\" draw:auto-grow-height=\"false\""
                                    " draw:auto-grow-width=\"false\" fo:wrap-option=\"wrap\"/></style:style>")
                         .arg(length(kTextDeckPageWidth), length(kTextDeckPageHeight));
    QString pages;
    int n = 0;
    for (const TextBox &box : boxes) {
        ++n;
        // Each box gets its own paragraph style, since font and size differ from box to box. The
        // family is set for Asian text as well, because the office picks that font separately for
        // Chinese characters. The quotes around it keep a name with spaces together.
        styles += QStringLiteral("<style:style style:name=\"text%1\" style:family=\"paragraph\">"
                                 "<style:paragraph-properties fo:margin-left=\"0cm\" fo:margin-right=\"0cm\" fo:text-indent=\"0cm\"/>"
                                 "<style:text-properties fo:color=\"#000000\" fo:font-family=\"&apos;%2&apos;\""
                                 " style:font-family-asian=\"&apos;%2&apos;\" fo:font-size=\"%3pt\" style:font-size-asian=\"%3pt\"/>"
                                 "</style:style>")
                      .arg(n)
                      .arg(box.family.toHtmlEscaped())
                      .arg(box.points);
        // The text goes in with the last arg call, together with the lengths, so a percent sign
        // and digit in it is not taken for a marker; escaping keeps characters such as < and &
        // from breaking the XML.
        pages += QStringLiteral("<draw:page draw:name=\"slide%1\" draw:master-page-name=\"Default\">"
                                "<draw:frame draw:style-name=\"box\" svg:x=\"%2\" svg:y=\"%3\" svg:width=\"%4\" svg:height=\"%5\">"
                                "<draw:text-box><text:p text:style-name=\"text%1\">%6</text:p></draw:text-box></draw:frame></draw:page>")
                     .arg(n)
                     .arg(length(box.x), length(box.y), length(box.width), length(box.height), box.text.toHtmlEscaped());
    }
    const QString flat = QDir(folder).filePath(hiddenSourceName(fileName) + kFlatExtension);
    writeText(flat, flatDocument(styles, QStringLiteral("<style:master-page style:name=\"Default\" style:page-layout-name=\"PM1\"/>"), pages));
    return saveThroughOffice(flat, QDir(folder).filePath(fileName));
}

// Each slide shows one square PNG in its numbered colour, side pixels wide and high. The frame is
// as large as the page is high whatever side is, so side changes the picture's resolution and not
// its place on the slide.
QString makePictureDeck(const QString &folder, const QString &fileName, int slideCount, int side)
{
    QString pages;
    for (int n = 1; n <= slideCount; ++n) {
        QImage picture(side, side, QImage::Format_RGB32);
        picture.fill(numberedSlideColor(n));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        pages += QStringLiteral("<draw:page draw:name=\"slide%1\" draw:master-page-name=\"Default\">"
                                "<draw:frame svg:x=\"0cm\" svg:y=\"0cm\" svg:width=\"%2\" svg:height=\"%3\">"
                                "<draw:image><office:binary-data>%4</office:binary-data></draw:image></draw:frame></draw:page>")
                     .arg(n)
                     .arg(length(kTextDeckPageHeight), length(kTextDeckPageHeight), QString::fromLatin1(png.toBase64()));
    }
    const QString styles = QStringLiteral("<style:page-layout style:name=\"PM1\"><style:page-layout-properties fo:page-width=\"%1\""
                                          " fo:page-height=\"%2\"/></style:page-layout>")
                               .arg(length(kTextDeckPageWidth), length(kTextDeckPageHeight));
    const QString flat = QDir(folder).filePath(hiddenSourceName(fileName) + kFlatExtension);
    writeText(flat, flatDocument(styles, QStringLiteral("<style:master-page style:name=\"Default\" style:page-layout-name=\"PM1\"/>"), pages));
    return saveThroughOffice(flat, QDir(folder).filePath(fileName));
}

// Opens the deck afresh from disk, so it counts what was saved.
int slideCountOf(const QString &fileName)
{
    office::OfficeApplicationServer server{suiteSession()};
    server.Connect();
    office::Presentation deck = server.application().get_Presentations().Open(
        fileName, office::msoFalse, office::msoFalse, office::msoFalse);
    // Read before Close, as the slides belong to the open deck.
    const int count = deck.get_Slides().get_Count();
    deck.Close();
    return count;
}

namespace {

// Calls visit with each page of the deck on disk, loaded beside the office
// layer.
void forEachPage(const QString &fileName, const std::function<void(const css::uno::Reference<css::drawing::XDrawPage> &)> &visit)
{
    using office::detail::property;
    // Works on the office's own document model, which has what the tests read here: background
    // bitmaps and the extents of shapes as drawn.
    const css::uno::Reference<css::frame::XComponentLoader> loader(office::detail::connectedOfficeDesktop(suiteSession()),
                                                                   css::uno::UNO_QUERY_THROW);
    const css::uno::Reference<css::lang::XComponent> model = loader->loadComponentFromURL(
        office::detail::fileUrl(fileName), "_blank", 0,
        office::detail::properties({property("Hidden", css::uno::Any(true)), property("ReadOnly", css::uno::Any(true))}));
    // A load can fail by returning no document instead of throwing.
    if (!model.is())
        throw std::runtime_error("the office could not load " + fileName.toStdString());
    // Closes the document also when visit throws. The exception is caught here because one that
    // leaves a cleanup during unwinding would end the test program. With true, whoever objects to
    // the closing takes over the duty to close the document later.
    const ScopeExit close([&] {
        try {
            css::uno::Reference<css::util::XCloseable>(model, css::uno::UNO_QUERY_THROW)->close(true);
        } catch (const css::uno::Exception &) {
            // Already gone with its office.
        }
    });

    const css::uno::Reference<css::drawing::XDrawPages> pages =
        css::uno::Reference<css::drawing::XDrawPagesSupplier>(model, css::uno::UNO_QUERY_THROW)->getDrawPages();
    // The pages live only as long as the document, so visit must copy out what it wants to keep.
    // Master pages are not among them.
    for (sal_Int32 i = 0; i < pages->getCount(); ++i)
        visit(css::uno::Reference<css::drawing::XDrawPage>(pages->getByIndex(i), css::uno::UNO_QUERY_THROW));
}

// The page's size and the bounds of its top-level shapes, in the page's own order and in 1/100 mm,
// the office's unit; a group counts as one shape.
SlideLayout slideLayout(const css::uno::Reference<css::drawing::XDrawPage> &page)
{
    const css::uno::Reference<css::beans::XPropertySet> pageProperties(page, css::uno::UNO_QUERY_THROW);
    SlideLayout layout;
    // get throws when the value has another type, so a wrong property cannot pass as a size of
    // zero.
    layout.page = QSize(pageProperties->getPropertyValue("Width").get<sal_Int32>(),
                        pageProperties->getPropertyValue("Height").get<sal_Int32>());
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        // The shape's extent as drawn, its outline included.
        const css::awt::Rectangle bounds =
            css::uno::Reference<css::beans::XPropertySet>(page->getByIndex(i), css::uno::UNO_QUERY_THROW)
                ->getPropertyValue("BoundRect")
                .get<css::awt::Rectangle>();
        layout.shapes.emplace_back(bounds.X, bounds.Y, bounds.Width, bounds.Height);
    }
    return layout;
}

} // namespace

// One entry for each page, a null image where there is no bitmap, so entry 0 is always slide 1.
std::vector<QImage> backgroundPicturesOf(const QString &fileName)
{
    std::vector<QImage> pictures;
    forEachPage(fileName, [&](const css::uno::Reference<css::drawing::XDrawPage> &page) { pictures.push_back(backgroundPicture(page)); });
    return pictures;
}

// The layouts are plain values, valid after the document has closed.
std::vector<SlideLayout> slideLayoutsOf(const QString &fileName)
{
    std::vector<SlideLayout> layouts;
    forEachPage(fileName, [&](const css::uno::Reference<css::drawing::XDrawPage> &page) { layouts.push_back(slideLayout(page)); });
    return layouts;
}

// Entry i speaks for slide i + 1: {false, true} shows slide 1 and hides slide 2. Slides after the
// last entry keep their state, and there must be no more entries than slides.
void hideSlides(const QString &fileName, const std::vector<bool> &hidden)
{
    office::OfficeApplicationServer server{suiteSession()};
    server.Connect();
    office::Presentation deck = server.application().get_Presentations().Open(fileName, office::msoFalse, office::msoFalse, office::msoFalse);
    // Runs at the end of the function, after SaveAs, or as soon as something throws; then the file
    // keeps its old state. Declared after deck, so deck still exists when it runs.
    const ScopeExit close([&] { deck.Close(); });
    office::Slides slides = deck.get_Slides();
    for (std::size_t i = 0; i < hidden.size(); ++i)
        slides.Item(static_cast<int>(i) + 1).get_SlideShowTransition().put_Hidden(hidden[i] ? office::msoTrue : office::msoFalse);
    // Saved under its own name: the changed deck replaces the one that was opened.
    deck.SaveAs(fileName, office::ppSaveAsDefault, office::msoFalse);
}

} // namespace velloran::test

/*
 * Exports slides as pictures, changes their backgrounds and show settings, and finds and deletes
 * their shapes. A Slide passes its own ref on to Shapes, ShapeRange and SlideShowTransition, so a
 * fill reached through get_Background acts on that slide's page. Fill changes take an editable
 * background from the document's BackgroundCopy, alter it, and give it back with keep or set. The
 * export filter, graphic provider and bitmap table are made at first use and shared by the
 * presentation's slides. Shapes are looked up first among the names held in this layer and then in
 * the office.
 */
#include "platform/office/OfficeSlide.h"

#include "platform/core/AppError.h"
#include "platform/core/SystemErrors.h"
#include "platform/office/model/OfficeBackground.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/calls/OfficeUno.h"

#include <com/sun/star/awt/XBitmap.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/ElementExistException.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/BitmapMode.hpp>
#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/drawing/GraphicExportFilter.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace velloran::office {

using detail::backgroundLikeMaster;
using detail::currentBackground;
using detail::Failure;
using detail::isTrue;
using detail::newBackground;
using detail::officeCall;
using detail::pageProperties;
using detail::properties;
using detail::property;

namespace {

// Ties a filter name to the media type the export filter wants. Names must be lower case and
// without a dot, because mediaTypeFor brings the caller's name into that form before comparing.
struct PictureFormat {
    const char *filterName;
    const char *mediaType;
};
constexpr std::array kPictureFormats{
    PictureFormat{"jpg", detail::kJpegMediaType},
    PictureFormat{"jpeg", detail::kJpegMediaType},
    PictureFormat{"png", "image/png"},
};

const char kBitmapTableService[] = "com.sun.star.drawing.BitmapTable";
const char kShownInShowProperty[] = "Visible";
const QString kBackgroundPictureName = QStringLiteral("Velloran background %1");
constexpr int kPercent = 100;

// The getters answer with these two values only; the setters go the other way through isTrue.
int triState(bool value)
{
    return value ? msoTrue : msoFalse;
}

// Null means the format is not supported. Case and one leading dot do not matter: ".JPG" becomes
// "jpg" and gives the JPEG type, while "gif" or an empty name gives null.
const char *mediaTypeFor(const QString &filterName)
{
    QString name = filterName.toLower();
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    for (const PictureFormat &format : kPictureFormats) {
        if (name == QLatin1String(format.filterName))
            return format.mediaType;
    }
    return nullptr;
}

// The office writes into a missing folder by creating it, and reports
// success on some failures: check both ourselves.
void prepareExportTarget(const QString &fileName)
{
    const QFileInfo target(fileName);
    if (!QFileInfo(target.absolutePath()).isDir())
        throw AppError(formatMessage(messages::ExportFailed,
            {fileName, formatMessage(messages::FolderMissing, {QDir::toNativeSeparators(target.absolutePath())})}));
    // An old picture has to go first: Export takes the file's presence afterwards as proof of
    // writing, and a leftover would pass for a new one. A folder of that name cannot be removed
    // this way and ends in the same error.
    if (target.exists() && !QFile::remove(fileName))
        throw AppError(formatMessage(messages::ExportFailed, {fileName, messages::NotWritten}));
}

// The office says only that it wrote nothing; a disk without room is the
// likely reason, and one the user can act on, and the office's memory the
// next.
QString notWrittenReason(const ObjectRef &ref, const QString &fileName)
{
    if (const std::optional<int> shortage = SpaceShortage(QFileInfo(fileName).absolutePath()))
        return SystemErrorText(*shortage);
    // Memory is looked into only when the disk has room and the ref has a session to ask about;
    // otherwise the general reason is given.
    if (ref.session) {
        if (std::optional<QString> memory = detail::memoryShortage(*ref.session))
            return *memory;
    }
    return messages::NotWritten;
}

// One filter exports every slide of a presentation: it takes its source anew
// each time.
const css::uno::Reference<css::drawing::XGraphicExportFilter> &exportFilter(const ObjectRef &ref)
{
    detail::Document &document = *ref.document;
    if (!document.exportFilter.is())
        document.exportFilter = css::drawing::GraphicExportFilter::create(ref.context);
    return document.exportFilter;
}

// Made at first use and kept with the presentation, for UserPicture to read files with. The result
// refers to the document's own cached reference, so it must not be held across a close, which
// clears it.
const css::uno::Reference<css::graphic::XGraphicProvider> &graphicProvider(const ObjectRef &ref)
{
    detail::Document &document = *ref.document;
    if (!document.graphicProvider.is())
        document.graphicProvider = css::graphic::GraphicProvider::create(ref.context);
    return document.graphicProvider;
}

// The table comes from the model's own factory and not from the office's context, because it has
// to be the one belonging to this presentation: FillBitmapName is looked up there by name.
const css::uno::Reference<css::container::XNameContainer> &bitmapTable(const ObjectRef &ref)
{
    detail::Document &document = *ref.document;
    if (!document.bitmapTable.is()) {
        const css::uno::Reference<css::lang::XMultiServiceFactory> factory(document.model, css::uno::UNO_QUERY_THROW);
        document.bitmapTable.set(factory->createInstance(kBitmapTableService), css::uno::UNO_QUERY_THROW);
    }
    return document.bitmapTable;
}

// What a change made of a slide's background.
enum class BackgroundChange {
    Unchanged, // every property already had the value asked for
    Filled,    // changed, and it still has a fill
    Emptied,   // changed, and it has no fill left
};

// Changes the slide's own background with change. Setting a page's
// background makes the office redo the page, so a change that found every
// value as asked for sets nothing, unless the slide had no background of its
// own yet.
template <typename Change>
void changeBackground(const char *operation, const ObjectRef &ref, Change &&change)
{
    officeCall(ref, operation, Failure{messages::BackgroundFailed, {}}, [&] {
        detail::BackgroundCopy &copy = ref.document->backgroundCopy;
        detail::BackgroundCopy::Editable background = copy.take(ref);
        const BackgroundChange result = change(background);
        // Unchanged alone is not enough to skip the set. If a slide still follows its master and
        // is given the colour it already shows, nothing differs, yet the slide must now get a
        // background of its own, so it goes to set. The last argument of set says whether there is
        // a fill.
        if (result == BackgroundChange::Unchanged && background.shown)
            copy.keep(ref, std::move(background));
        else
            copy.set(ref, std::move(background), result != BackgroundChange::Emptied);
    });
}

// A property of a background: as this layer gave it, else as the office
// tells it.
css::uno::Any backgroundValue(const detail::BackgroundCopy::Editable &background, const OUString &name)
{
    // Asking what this layer noted first saves a round trip. It is right only while changes go
    // through setBackgroundProperty; a value written straight to properties could leave an older
    // one noted.
    if (std::optional<css::uno::Any> known = background.knownValue(name))
        return *known;
    return background.properties->getPropertyValue(name);
}

void setBackgroundProperty(detail::BackgroundCopy::Editable &background, const OUString &name, const css::uno::Any &value)
{
    // The office comes first: if it refuses the value, the exception leaves before the value is
    // noted, and the notes do not claim something the office never took.
    background.properties->setPropertyValue(name, value);
    background.noteValue(name, value);
}

// Sets one property of a background unless it has the value already.
template <typename Value>
BackgroundChange setBackgroundValue(detail::BackgroundCopy::Editable &background, const OUString &name, const Value &value)
{
    Value current {};
    // Both halves are needed. If the value cannot be read as this type, current is still its
    // default, and asking for 0 would then wrongly seem to be fulfilled already. Value should
    // therefore be the property's own type, such as sal_Int16 for FillTransparence.
    if ((backgroundValue(background, name) >>= current) && current == value)
        return BackgroundChange::Unchanged;
    setBackgroundProperty(background, name, css::uno::Any(value));
    return BackgroundChange::Filled;
}

// The picture joins the document's bitmap table under a name of its own:
// an unnamed background bitmap would be lost when saving as OpenDocument.
// A name the presentation already holds (one it was opened with) is refused,
// and the next number tried.
OUString embedPicture(const ObjectRef &ref, const css::uno::Reference<css::awt::XBitmap> &picture)
{
    const css::uno::Reference<css::container::XNameContainer> &table = bitmapTable(ref);
    // The loop ends with the first name the table accepts. Only a name already taken leads to
    // another try; other exceptions leave through the caller's officeCall.
    for (;;) {
        // The counter belongs to the presentation and goes up before each try, so a refused number
        // is not tried again. From 2, the first name tried carries 3, and if that is taken the
        // next carries 4.
        const OUString name = detail::toOUString(kBackgroundPictureName.arg(++ref.document->backgroundPictures));
        try {
            table->insertByName(name, css::uno::Any(picture));
            return name;
        } catch (const css::container::ElementExistException &) {
        }
    }
}

// Office colours are 0xRRGGBB; automation colours are red | green << 8 | blue << 16.
sal_Int32 officeColor(std::uint32_t rgb)
{
    // For example 0x332211 splits into red 0x11, green 0x22 and blue 0x33 and comes out as
    // 0x112233. Anything above the lowest 24 bits is dropped, so the result always fits a positive
    // sal_Int32.
    const std::uint32_t red = rgb & 0xFF;
    const std::uint32_t green = (rgb >> 8) & 0xFF;
    const std::uint32_t blue = (rgb >> 16) & 0xFF;
    return static_cast<sal_Int32>(red << 16 | green << 8 | blue);
}

} // namespace

Slide::Slide(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

// The format is chosen by filterName, not by the file's ending. Format and size are checked before
// prepareExportTarget, which deletes an existing file, so a call with bad arguments leaves the old
// picture in place.
void Slide::Export(const QString &fileName, const QString &filterName, int scaleWidth, int scaleHeight)
{
    const char *mediaType = mediaTypeFor(filterName);
    if (!mediaType)
        throw AppError(formatMessage(messages::ExportFailed, {fileName, formatMessage(messages::PictureFormatUnsupported, {filterName})}));
    if (scaleWidth <= 0 || scaleHeight <= 0)
        throw AppError(formatMessage(messages::ExportFailed,
            {fileName, formatMessage(messages::PictureSizeInvalid, {QString::number(scaleWidth), QString::number(scaleHeight)})}));
    prepareExportTarget(fileName);
    officeCall(*ref_, "Slide.Export", Failure{messages::ExportFailed, {fileName}}, [&] {
        const css::uno::Reference<css::drawing::XGraphicExportFilter> &filter = exportFilter(*ref_);
        // The filter is shared by the presentation's slides and may still point at the page
        // exported last, so the source must be set before each run.
        filter->setSourceDocument(css::uno::Reference<css::lang::XComponent>(ref_->page, css::uno::UNO_QUERY_THROW));
        const css::uno::Sequence<css::beans::PropertyValue> filterData = properties({
            property("PixelWidth", css::uno::Any(sal_Int32(scaleWidth))),
            property("PixelHeight", css::uno::Any(sal_Int32(scaleHeight))),
            property("Quality", css::uno::Any(detail::kExportQuality)),
        });
        const bool written = filter->filter(properties({
            property("URL", css::uno::Any(detail::fileUrl(fileName))),
            property("MediaType", css::uno::Any(OUString::createFromAscii(mediaType))),
            property("FilterData", css::uno::Any(filterData)),
        }));
        // A true result is not enough by itself. As prepareExportTarget removed any earlier file,
        // one found here was written by this export.
        if (!written || !QFileInfo(fileName).isFile())
            throw AppError(formatMessage(messages::ExportFailed, {fileName, notWrittenReason(*ref_, fileName)}));
    });
}

Shapes Slide::get_Shapes()
{
    return Shapes(ref_);
}

// Turning it off gives the slide a background like its master's, so it has one of its own to
// change. Turning it on replaces the slide's background with one that has no fill.
void Slide::put_FollowMasterBackground(int value)
{
    officeCall(*ref_, "Slide.FollowMasterBackground", Failure{messages::BackgroundFailed, {}}, [&] {
        const bool follows = !currentBackground(*ref_).is();
        // Nothing is sent when the slide is already as asked. This also settles the case below: if
        // it follows the master at that point, the caller wants it to stop.
        if (isTrue(value) == follows)
            return;
        detail::BackgroundCopy &copy = ref_->document->backgroundCopy;
        if (follows) {
            copy.set(*ref_, backgroundLikeMaster(*ref_));
            return;
        }
        // A page without a fill of its own shows its master's background.
        const css::uno::Reference<css::beans::XPropertySet> none = newBackground(*ref_);
        none->setPropertyValue("FillStyle", css::uno::Any(css::drawing::FillStyle_NONE));
        // The final false tells set that there is no fill, as changeBackground does for Emptied.
        copy.set(*ref_, {none, false, {}}, false);
    });
}

// A slide follows its master exactly when currentBackground finds no background of its own, the
// same test the setter uses.
int Slide::get_FollowMasterBackground() const
{
    return officeCall(*ref_, "Slide.FollowMasterBackground", Failure{messages::SlidePropertyFailed, {}},
        [&] { return triState(!currentBackground(*ref_).is()); });
}

// This is a plain page property, set directly; it concerns the master's shapes and leaves the
// slide's background and BackgroundCopy alone.
void Slide::put_DisplayMasterShapes(int value)
{
    officeCall(*ref_, "Slide.DisplayMasterShapes", Failure{messages::SlidePropertyFailed, {}},
        [&] { pageProperties(*ref_)->setPropertyValue("IsBackgroundObjectsVisible", css::uno::Any(isTrue(value))); });
}

int Slide::get_DisplayMasterShapes() const
{
    return officeCall(*ref_, "Slide.DisplayMasterShapes", Failure{messages::SlidePropertyFailed, {}}, [&] {
        // If the property holds no bool, this stays false and the master's shapes are reported as
        // not displayed.
        bool visible = false;
        pageProperties(*ref_)->getPropertyValue("IsBackgroundObjectsVisible") >>= visible;
        return triState(visible);
    });
}

// No shape stands behind this range: it carries the slide's ref, and its fill is the page's
// background.
ShapeRange Slide::get_Background()
{
    return ShapeRange(ref_);
}

SlideShowTransition Slide::get_SlideShowTransition()
{
    return SlideShowTransition(ref_);
}

SlideShowTransition::SlideShowTransition(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

// Impress keeps it the other way round: whether the show shows the page.
int SlideShowTransition::get_Hidden() const
{
    return officeCall(*ref_, "SlideShowTransition.Hidden", Failure{messages::SlidePropertyFailed, {}}, [&] {
        // Starting from true means that a value that cannot be read reports the slide as not
        // hidden.
        bool shown = true;
        pageProperties(*ref_)->getPropertyValue(kShownInShowProperty) >>= shown;
        return triState(!shown);
    });
}

// Hidden and the office's property are opposites, so msoTrue is stored as false. The getter turns
// it back in the same way.
void SlideShowTransition::put_Hidden(int value)
{
    officeCall(*ref_, "SlideShowTransition.Hidden", Failure{messages::SlidePropertyFailed, {}},
        [&] { pageProperties(*ref_)->setPropertyValue(kShownInShowProperty, css::uno::Any(!isTrue(value))); });
}

Shapes::Shapes(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

// Asked of the office each time, so it takes in deletions and counts placeholders and other shapes
// alike.
int Shapes::get_Count() const
{
    return officeCall(*ref_, "Shapes.Count", Failure{messages::ShapesFailed, {}}, [&] { return static_cast<int>(ref_->page->getCount()); });
}

// Returns the first shape on this page whose name matches exactly, and throws when there is none.
// Names this layer gave are tried first, at no cost; the scan after that asks the office for every
// shape in turn until one fits.
Shape Shapes::Item(const QString &name)
{
    // These names reach the office only when the presentation is saved, so the scan below would
    // miss a new slide's placeholders. The page is compared too, since other slides have
    // placeholders of the same names.
    for (const detail::Document::NamedShape &named : ref_->document->namedShapes) {
        if (named.page.get() == ref_->page.get() && named.name == name) {
            auto ref = detail::relatedRef(*ref_, named.shape);
            ref->name = name;
            return Shape(std::move(ref));
        }
    }
    const OUString wanted = detail::toOUString(name);
    css::uno::Reference<css::drawing::XShape> found = officeCall(*ref_, "Shapes.Item", Failure{messages::ShapesFailed, {}}, [&] {
        const sal_Int32 count = ref_->page->getCount();
        for (sal_Int32 i = 0; i < count; ++i) {
            const css::uno::Reference<css::container::XNamed> shape(ref_->page->getByIndex(i), css::uno::UNO_QUERY_THROW);
            if (shape->getName() == wanted)
                return css::uno::Reference<css::drawing::XShape>(shape, css::uno::UNO_QUERY_THROW);
        }
        // An empty reference stands for not found, and the error is raised after officeCall has
        // returned.
        return css::uno::Reference<css::drawing::XShape>();
    });
    if (!found.is())
        throw AppError(formatMessage(messages::ShapeNotFound, {name}));
    auto ref = detail::relatedRef(*ref_, found);
    // Keeping the name lets get_Name, and so Delete, answer without another round trip.
    ref->name = name;
    return Shape(std::move(ref));
}

Shape::Shape(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

QString Shape::get_Name() const
{
    // The name this layer found it by, which the office may not know yet.
    if (!ref_->name.isEmpty())
        return ref_->name;
    // An empty name cannot be told from one never set, so the office is asked in both cases.
    return officeCall(*ref_, "Shape.Name", Failure{messages::ShapesFailed, {}}, [&] {
        return detail::toQString(css::uno::Reference<css::container::XNamed>(ref_->object, css::uno::UNO_QUERY_THROW)->getName());
    });
}

void Shape::Delete()
{
    // Fetched before the removal because the failure message needs it, and the office may have to
    // be asked while the shape is still on its page.
    const QString name = get_Name();
    officeCall(*ref_, "Shape.Delete", Failure{messages::ShapeDeleteFailed, {name}}, [&] {
        ref_->page->remove(css::uno::Reference<css::drawing::XShape>(ref_->object, css::uno::UNO_QUERY_THROW));
    });
    // Runs only when the office has removed the shape. If the entry stayed, Shapes::Item would
    // still find the deleted shape, and the next save would try to name it.
    std::erase_if(ref_->document->namedShapes, [&](const detail::Document::NamedShape &named) {
        return named.shape.get() == ref_->object.get();
    });
}

ShapeRange::ShapeRange(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

FillFormat ShapeRange::get_Fill()
{
    return FillFormat(ref_);
}

FillFormat::FillFormat(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

// Showing keeps an existing kind of fill and falls back to a solid one: asked for true, NONE
// becomes SOLID, while BITMAP stays BITMAP and counts as unchanged. Asked for false, any style
// becomes NONE.
void FillFormat::put_Visible(int value)
{
    changeBackground("FillFormat.Visible", *ref_, [&](detail::BackgroundCopy::Editable &background) {
        css::drawing::FillStyle style = css::drawing::FillStyle_NONE;
        backgroundValue(background, "FillStyle") >>= style;
        const css::drawing::FillStyle wanted = !isTrue(value) ? css::drawing::FillStyle_NONE
            : style == css::drawing::FillStyle_NONE          ? css::drawing::FillStyle_SOLID
                                                             : style;
        // Hiding a fill that is already NONE must still end as Emptied. As Unchanged, on a slide
        // without a background of its own, it would reach set as a background with a fill.
        if (wanted == style && wanted != css::drawing::FillStyle_NONE)
            return BackgroundChange::Unchanged;
        setBackgroundProperty(background, "FillStyle", css::uno::Any(wanted));
        return wanted == css::drawing::FillStyle_NONE ? BackgroundChange::Emptied : BackgroundChange::Filled;
    });
}

// The ref is copied, not shared, because the role is stored in it: with one shared ref, asking for
// the back colour would also change the role of a fore colour object handed out earlier.
ColorFormat FillFormat::get_ForeColor()
{
    auto ref = std::make_shared<ObjectRef>(*ref_);
    ref->color = detail::ColorRole::Fore;
    return ColorFormat(std::move(ref));
}

// The object exists so that callers can use it as in PowerPoint; with this role put_RGB returns
// without touching the slide.
ColorFormat FillFormat::get_BackColor()
{
    auto ref = std::make_shared<ObjectRef>(*ref_);
    ref->color = detail::ColorRole::Back;
    return ColorFormat(std::move(ref));
}

void FillFormat::put_Transparency(float transparency)
{
    // Written as a negated range so that NaN is refused too: each comparison with NaN is false, so
    // testing for below 0 or above 1 would let it through.
    if (!(transparency >= 0.0F && transparency <= 1.0F))
        throw AppError(formatMessage(messages::BackgroundFailed,
            {formatMessage(messages::TransparencyOutOfRange, {QString::number(transparency)})}));
    changeBackground("FillFormat.Transparency", *ref_, [&](detail::BackgroundCopy::Editable &background) {
        // The office takes whole percents: 0.25 becomes 25 and 0.333 becomes 33. Rounding keeps a
        // product that falls just short of a whole number from losing a percent.
        return setBackgroundValue(background, "FillTransparence", static_cast<sal_Int16>(qRound(transparency * kPercent)));
    });
}

// Goes to copy.set directly and not through changeBackground, because there is no unchanged case:
// each call embeds the picture under a new name, even when the same file is given twice.
void FillFormat::UserPicture(const QString &pictureFile)
{
    if (!QFileInfo(pictureFile).isFile())
        throw AppError(formatMessage(messages::PictureFailed, {pictureFile, messages::FileMissing}));
    officeCall(*ref_, "FillFormat.UserPicture", Failure{messages::PictureFailed, {pictureFile}}, [&] {
        // The provider reads the whole file into the office: the picture is
        // embedded, and the file may go as soon as this returns.
        const css::uno::Reference<css::awt::XBitmap> picture(
            graphicProvider(*ref_)->queryGraphic(
                properties({property("URL", css::uno::Any(detail::fileUrl(pictureFile)))})),
            css::uno::UNO_QUERY);
        // The query above gives an empty reference instead of throwing when the provider returns
        // nothing or something that is no bitmap, which lets this message name the real reason.
        if (!picture.is())
            throw AppError(formatMessage(messages::PictureFailed, {pictureFile, messages::PictureUnreadable}));
        // The picture must be in the table before FillBitmapName can refer to it. Doing this
        // before take also means that a failure here leaves the background untouched.
        const OUString name = embedPicture(*ref_, picture);
        detail::BackgroundCopy &copy = ref_->document->backgroundCopy;
        detail::BackgroundCopy::Editable background = copy.take(*ref_);
        setBackgroundProperty(background, "FillStyle", css::uno::Any(css::drawing::FillStyle_BITMAP));
        setBackgroundProperty(background, "FillBitmapName", css::uno::Any(name));
        // Stretching makes one copy of the picture cover the whole slide, whatever its size;
        // otherwise it could be tiled or leave a margin.
        setBackgroundProperty(background, "FillBitmapMode", css::uno::Any(css::drawing::BitmapMode_STRETCH));
        copy.set(*ref_, std::move(background));
    });
}

ColorFormat::ColorFormat(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

void ColorFormat::put_RGB(std::uint32_t rgb)
{
    // An Impress background has one colour; a second (back) colour exists
    // only in patterns and gradients, which these slides never use.
    if (ref_->color == detail::ColorRole::Back)
        return;
    changeBackground("ColorFormat.RGB", *ref_, [&](detail::BackgroundCopy::Editable &background) {
        // Only the colour is set here; the kind of fill stays as it is and is chosen by
        // put_Visible or UserPicture. A colour the background already has is not sent again.
        return setBackgroundValue(background, "FillColor", officeColor(rgb));
    });
}

void ColorFormat::put_SchemeColor(int /*schemeColor*/)
{
    // Impress has no colour scheme to take a colour from; the call is
    // accepted and changes nothing.
}

} // namespace velloran::office

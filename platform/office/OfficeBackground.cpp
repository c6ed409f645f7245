/*
 * Finds, builds and assigns the background object of a slide, and holds on to the last filled one
 * so that a following edit of the same slide need not ask the page for it. An edit runs from
 * take(), which hands out a background to change, to set(), which puts it on the page and may keep
 * it. A slide without a background starts from its master's fill.
 */
#include "platform/office/OfficeBackground.h"

#include "platform/office/OfficeUno.h"

#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/drawing/XMasterPageTarget.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>

#include <array>
#include <vector>

namespace velloran::office::detail {

namespace {

const char kBackgroundProperty[] = "Background";
const char kBackgroundService[] = "com.sun.star.drawing.Background";
// What shows when neither the slide nor its master has a background.
constexpr sal_Int32 kPaperColor = 0xFFFFFF;
// The fill of a background, copied from the master when a slide takes a
// background of its own.
constexpr std::array kBackgroundFillProperties{
    "FillStyle", "FillColor", "FillTransparence", "FillGradient", "FillHatch", "FillBitmap", "FillBitmapMode",
};

} // namespace

// The flag in the result is true for a background the slide already had, and false for a new one
// that only imitates the master and is not yet on the page.
BackgroundCopy::Editable BackgroundCopy::take(const ObjectRef &slide)
{
    // The copy is read before drop() clears it. Once taken it is no longer held, so an edit that
    // fails midway leaves nothing stale behind; set() with filled keeps it again.
    const css::uno::Reference<css::beans::XPropertySet> kept = isOf(slide) ? background_ : nullptr;
    drop();
    if (kept.is())
        return {kept, true};
    const css::uno::Reference<css::beans::XPropertySet> current = currentBackground(slide);
    return current.is() ? Editable{current, true} : Editable{backgroundLikeMaster(slide), false};
}

void BackgroundCopy::keep(const ObjectRef &slide, const css::uno::Reference<css::beans::XPropertySet> &background)
{
    page_ = slide.page;
    background_ = background;
}

void BackgroundCopy::set(const ObjectRef &slide, const css::uno::Reference<css::beans::XPropertySet> &background, bool filled)
{
    // Dropped before the page is written: if setPropertyValue throws, or filled is false, no
    // outdated copy of this slide remains. A copy held for another slide stays.
    if (isOf(slide))
        drop();
    pageProperties(slide)->setPropertyValue(kBackgroundProperty, css::uno::Any(background));
    if (filled)
        keep(slide, background);
}

void BackgroundCopy::drop()
{
    page_.clear();
    background_.clear();
}

bool BackgroundCopy::isOf(const ObjectRef &slide) const
{
    // Compares bare pointers. The same page reached through another pointer counts as a different
    // slide, and take() then reads the background from the page.
    return page_.get() == slide.page.get();
}

css::uno::Reference<css::beans::XPropertySet> pageProperties(const ObjectRef &slide)
{
    return css::uno::Reference<css::beans::XPropertySet>(slide.page, css::uno::UNO_QUERY_THROW);
}

css::uno::Reference<css::beans::XPropertySet> currentBackground(const ObjectRef &slide)
{
    css::uno::Reference<css::beans::XPropertySet> background;
    // A property holding no background leaves the reference empty, which callers take as the slide
    // having none of its own.
    pageProperties(slide)->getPropertyValue(kBackgroundProperty) >>= background;
    return background;
}

css::uno::Reference<css::beans::XPropertySet> newBackground(const ObjectRef &slide)
{
    const css::uno::Reference<css::lang::XMultiServiceFactory> factory(slide.document->model, css::uno::UNO_QUERY_THROW);
    return css::uno::Reference<css::beans::XPropertySet>(factory->createInstance(kBackgroundService), css::uno::UNO_QUERY_THROW);
}

namespace {

// The fill of the slide's master, as a background of the slide's own takes
// it: the master's, or the white of paper where the master has none.
std::vector<css::beans::PropertyValue> masterFill(const ObjectRef &slide)
{
    const css::uno::Reference<css::beans::XPropertySet> master(
        css::uno::Reference<css::drawing::XMasterPageTarget>(slide.page, css::uno::UNO_QUERY_THROW)->getMasterPage(),
        css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::beans::XPropertySet> masterBackground;
    master->getPropertyValue(kBackgroundProperty) >>= masterBackground;
    // Stays NONE when the master has no background, so the loop below runs only with a
    // masterBackground to read.
    css::drawing::FillStyle style = css::drawing::FillStyle_NONE;
    if (masterBackground.is())
        masterBackground->getPropertyValue("FillStyle") >>= style;
    if (style == css::drawing::FillStyle_NONE)
        return {property("FillStyle", css::uno::Any(css::drawing::FillStyle_SOLID)), property("FillColor", css::uno::Any(kPaperColor))};
    std::vector<css::beans::PropertyValue> fill;
    for (const char *name : kBackgroundFillProperties)
        fill.push_back(property(name, masterBackground->getPropertyValue(OUString::createFromAscii(name))));
    return fill;
}

} // namespace

css::uno::Reference<css::beans::XPropertySet> backgroundLikeMaster(const ObjectRef &slide)
{
    Document &document = *slide.document;
    // For a document with madeHere set, the fill read for the first slide serves all later ones.
    // An empty list means not read yet, as masterFill() returns at least two properties.
    const std::vector<css::beans::PropertyValue> fill =
        document.madeHere && !document.masterFill.empty() ? document.masterFill : masterFill(slide);
    if (document.madeHere)
        document.masterFill = fill;
    const css::uno::Reference<css::beans::XPropertySet> own = newBackground(slide);
    for (const css::beans::PropertyValue &value : fill)
        own->setPropertyValue(value.Name, value.Value);
    return own;
}

} // namespace velloran::office::detail

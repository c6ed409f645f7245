#include "platform/office/model/OfficeBackground.h"

#include "platform/office/calls/OfficeUno.h"

#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/drawing/XMasterPageTarget.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>

#include <algorithm>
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

template <typename Values>
auto findValue(Values &values, const OUString &name)
{
    return std::find_if(values.begin(), values.end(), [&](const css::beans::PropertyValue &value) { return value.Name == name; });
}

// Impress keeps a background object's values in its presentation's item
// pool, and lets go of them when the last reference to the object goes, on
// whichever of its threads runs that release and without its lock: released
// while the office works on the presentation or closes it, a background
// corrupts the office's heap, which then aborts a later call. So each one
// this layer reaches is held until the presentation is closed, after which
// it holds nothing of it.
css::uno::Reference<css::beans::XPropertySet> keptUntilClosed(const ObjectRef &slide,
                                                              css::uno::Reference<css::beans::XPropertySet> background)
{
    if (background.is())
        slide.document->backgroundsKeptUntilClosed.push_back(background);
    return background;
}

} // namespace

std::optional<css::uno::Any> BackgroundCopy::Editable::knownValue(const OUString &name) const
{
    const auto value = findValue(known, name);
    return value != known.end() ? std::optional(value->Value) : std::nullopt;
}

void BackgroundCopy::Editable::noteValue(const OUString &name, const css::uno::Any &value)
{
    const auto noted = findValue(known, name);
    if (noted != known.end())
        noted->Value = value;
    else
        known.push_back(css::beans::PropertyValue(name, 0, value, css::beans::PropertyState_DIRECT_VALUE));
}

BackgroundCopy::Editable BackgroundCopy::take(const ObjectRef &slide)
{
    Editable kept = isOf(slide) ? std::move(background_) : Editable{};
    drop();
    if (kept.properties.is())
        return kept;
    const css::uno::Reference<css::beans::XPropertySet> current = currentBackground(slide);
    return current.is() ? Editable{current, true, {}} : backgroundLikeMaster(slide);
}

void BackgroundCopy::keep(const ObjectRef &slide, Editable background)
{
    page_ = slide.page;
    background_ = std::move(background);
    background_.shown = true;
}

void BackgroundCopy::set(const ObjectRef &slide, Editable background, bool filled)
{
    if (isOf(slide))
        drop();
    pageProperties(slide)->setPropertyValue(kBackgroundProperty, css::uno::Any(background.properties));
    if (filled)
        keep(slide, std::move(background));
}

void BackgroundCopy::drop()
{
    page_.clear();
    background_ = Editable{};
}

bool BackgroundCopy::isOf(const ObjectRef &slide) const
{
    return page_.get() == slide.page.get();
}

css::uno::Reference<css::beans::XPropertySet> pageProperties(const ObjectRef &slide)
{
    return css::uno::Reference<css::beans::XPropertySet>(slide.page, css::uno::UNO_QUERY_THROW);
}

css::uno::Reference<css::beans::XPropertySet> currentBackground(const ObjectRef &slide)
{
    css::uno::Reference<css::beans::XPropertySet> background;
    pageProperties(slide)->getPropertyValue(kBackgroundProperty) >>= background;
    return keptUntilClosed(slide, background);
}

css::uno::Reference<css::beans::XPropertySet> newBackground(const ObjectRef &slide)
{
    const css::uno::Reference<css::lang::XMultiServiceFactory> factory(slide.document->model, css::uno::UNO_QUERY_THROW);
    return keptUntilClosed(slide,
        css::uno::Reference<css::beans::XPropertySet>(factory->createInstance(kBackgroundService), css::uno::UNO_QUERY_THROW));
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
    keptUntilClosed(slide, masterBackground);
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

BackgroundCopy::Editable backgroundLikeMaster(const ObjectRef &slide)
{
    Document &document = *slide.document;
    std::vector<css::beans::PropertyValue> fill =
        document.madeHere && !document.masterFill.empty() ? document.masterFill : masterFill(slide);
    if (document.madeHere)
        document.masterFill = fill;
    const css::uno::Reference<css::beans::XPropertySet> own = newBackground(slide);
    for (const css::beans::PropertyValue &value : fill)
        own->setPropertyValue(value.Name, value.Value);
    return {own, false, std::move(fill)};
}

} // namespace velloran::office::detail

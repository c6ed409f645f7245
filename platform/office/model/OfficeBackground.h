#pragma once

// A slide's background as the layer changes it.
// Impress hands out a copy of a page's background; changes take effect when
// the copy is set back, and each setting makes the office redo the page.

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>

#include <optional>
#include <vector>

namespace velloran::office {

struct ObjectRef;

namespace detail {

// The copy of the background last given to one of a document's slides,
// kept while that slide has a fill of its own, so that the slide's next
// change edits it instead of fetching one from the office.
class BackgroundCopy {
public:
    // A background to change, whether the slide shows it already (a copy of
    // the slide's own, not one made like its master's), and the values this
    // layer gave it, which need no question to the office.
    struct Editable {
        css::uno::Reference<css::beans::XPropertySet> properties;
        bool shown;
        std::vector<css::beans::PropertyValue> known;

        std::optional<css::uno::Any> knownValue(const rtl::OUString &name) const;
        void noteValue(const rtl::OUString &name, const css::uno::Any &value);
    };

    // The slide's background to change. The kept copy is taken out of
    // keeping, so that a change that fails halfway leaves none behind.
    Editable take(const ObjectRef &slide);
    // The slide shows the background as it is: kept for its next change.
    void keep(const ObjectRef &slide, Editable background);
    // Gives the slide the background. One without a fill leaves the slide
    // showing its master's, and is not the slide's own to keep.
    void set(const ObjectRef &slide, Editable background, bool filled = true);
    void drop();

private:
    bool isOf(const ObjectRef &slide) const;

    css::uno::Reference<css::drawing::XDrawPage> page_;
    Editable background_;
};

css::uno::Reference<css::beans::XPropertySet> pageProperties(const ObjectRef &slide);
// The slide's own background; none while it follows its master's.
css::uno::Reference<css::beans::XPropertySet> currentBackground(const ObjectRef &slide);
// A new, empty background made by the slide's document.
css::uno::Reference<css::beans::XPropertySet> newBackground(const ObjectRef &slide);
// A background of the slide's own that looks as its master's does, not yet
// shown.
BackgroundCopy::Editable backgroundLikeMaster(const ObjectRef &slide);

} // namespace detail
} // namespace velloran::office

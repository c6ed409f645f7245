#include "platform/office/OfficeFonts.h"

#include "platform/fonts/FontMatching.h"
#include "platform/office/OfficeMessages.h"
#include "platform/office/OfficeUno.h"

#include <com/sun/star/beans/PropertyState.hpp>
#include <com/sun/star/beans/UnknownPropertyException.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include <QChar>

#include <algorithm>
#include <iterator>
#include <limits>

namespace velloran::office {

namespace detail {

QProcessEnvironment officeEnvironment(const OfficeSettings &settings)
{
    static const QString kFontconfigFile = QStringLiteral("FONTCONFIG_FILE");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a written configuration the variable is left alone, and the office gets this
    // process's environment as it stands.
    if (const std::optional<QString> file = fonts::writeConfigurationWithAliases(settings.profileDir))
        environment.insert(kFontconfigFile, *file);
    return environment;
}

} // namespace detail

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// The Latin and the Asian font of a piece of text, in this order.
const char kLatinFontProperty[] = "CharFontName";
const char kAsianFontProperty[] = "CharFontNameAsian";
constexpr int kLatinFont = 0;
constexpr int kAsianFont = 1;
// What separates the paragraphs of a text read as one string.
constexpr QChar kParagraphEnd = QLatin1Char('\n');

// Which of its fonts a text draws with: the Asian one for Chinese, Japanese
// or Korean characters, the Latin one for the other scripts. Spaces, digits
// and punctuation are drawn in the font of the text around them.
struct Scripts {
    bool latin = false;
    bool asian = false;
};

bool isAsian(QChar::Script script)
{
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana
        || script == QChar::Script_Hangul || script == QChar::Script_Bopomofo;
}

Scripts scriptsOf(const QString &text)
{
    Scripts scripts;
    for (const char32_t code : text.toUcs4()) {
        const QChar::Script script = QChar::script(code);
        if (script == QChar::Script_Common || script == QChar::Script_Inherited)
            continue;
        (isAsian(script) ? scripts.asian : scripts.latin) = true;
    }
    return scripts;
}

css::uno::Sequence<OUString> fontProperties()
{
    const OUString names[] = {OUString(kLatinFontProperty), OUString(kAsianFontProperty)};
    return css::uno::Sequence<OUString>(names, std::size(names));
}

void addFonts(const Reference<css::uno::XInterface> &text, const Scripts &scripts, QStringList &families)
{
    const css::uno::Sequence<css::uno::Any> values =
        Reference<css::beans::XMultiPropertySet>(text, UNO_QUERY_THROW)->getPropertyValues(fontProperties());
    const auto add = [&](int index) {
        OUString family;
        if (values[index] >>= family)
            families << detail::toQString(family);
    };
    if (scripts.latin)
        add(kLatinFont);
    if (scripts.asian)
        add(kAsianFont);
}

// Whether one font holds for the whole text, so that the text's own values
// tell them without walking its paragraphs.
bool hasUniformFonts(const Reference<css::uno::XInterface> &text)
{
    const css::uno::Sequence<css::beans::PropertyState> states =
        Reference<css::beans::XPropertyState>(text, UNO_QUERY_THROW)->getPropertyStates(fontProperties());
    return std::none_of(states.begin(), states.end(),
                        [](css::beans::PropertyState state) { return state == css::beans::PropertyState_AMBIGUOUS_VALUE; });
}

// Calls each element of the enumerable object.
template <typename Visit>
void forEachElement(const Reference<css::uno::XInterface> &object, Visit &&visit)
{
    const Reference<css::container::XEnumeration> elements =
        Reference<css::container::XEnumerationAccess>(object, UNO_QUERY_THROW)->createEnumeration();
    while (elements->hasMoreElements())
        visit(Reference<css::uno::XInterface>(elements->nextElement(), UNO_QUERY_THROW));
}

Scripts scriptsOfRange(const Reference<css::uno::XInterface> &range)
{
    return scriptsOf(detail::toQString(Reference<css::text::XTextRange>(range, UNO_QUERY_THROW)->getString()));
}

void addPortionFonts(const Reference<css::uno::XInterface> &text, QStringList &families)
{
    forEachElement(text, [&](const Reference<css::uno::XInterface> &paragraph) {
        forEachElement(paragraph, [&](const Reference<css::uno::XInterface> &portion) {
            addFonts(portion, scriptsOfRange(portion), families);
        });
    });
}

// The range's fonts where one font holds for all of it; false where not.
bool addUniformFonts(const Reference<css::uno::XInterface> &range, const Scripts &scripts, QStringList &families)
{
    if (!hasUniformFonts(range))
        return false;
    addFonts(range, scripts, families);
    return true;
}

// Each paragraph's fonts, the cursor selecting one after the other by their
// texts' lengths, known already; false where one font does not hold for all
// of a paragraph, or a paragraph is too long for a cursor's step.
bool addParagraphFonts(const Reference<css::text::XTextCursor> &cursor, const QStringList &paragraphTexts,
                       QStringList &families)
{
    cursor->gotoStart(false);
    for (const QString &paragraphText : paragraphTexts) {
        if (paragraphText.size() >= std::numeric_limits<sal_Int16>::max())
            return false;
        const auto length = static_cast<sal_Int16>(paragraphText.size());
        const Scripts scripts = scriptsOf(paragraphText);
        sal_Int16 step = length + 1; // the paragraph and its end
        if (scripts.latin || scripts.asian) {
            cursor->goRight(length, true);
            if (!addUniformFonts(cursor, scripts, families))
                return false;
            step = 1;
        }
        cursor->goRight(step, false);
    }
    return true;
}

// A shape's text fonts. Neither the shape's font properties (those of its
// style) nor its paragraphs' (their own, not their characters') tell them: a
// cursor over a paragraph does, and where one font does not hold for all of
// a paragraph, the text's portions do. The cursor tells also over a whole
// text of one paragraph, but not over several. A shape without text costs
// four round trips, one with a paragraph of one font eight.
void addTextFonts(const Reference<css::text::XText> &text, QStringList &families)
{
    const QString content = detail::toQString(text->getString());
    const Scripts scripts = scriptsOf(content);
    if (!scripts.latin && !scripts.asian)
        return;
    const Reference<css::text::XTextCursor> cursor = text->createTextCursor();
    cursor->gotoEnd(true);
    const QStringList paragraphTexts = content.split(kParagraphEnd);
    try {
        const bool uniform = paragraphTexts.size() == 1 ? addUniformFonts(cursor, scripts, families)
                                                        : addParagraphFonts(cursor, paragraphTexts, families);
        if (!uniform)
            addPortionFonts(text, families);
    } catch (const css::beans::UnknownPropertyException &) {
        // A shape whose text has no fonts of its own to tell.
    }
}

// Groups are walked; a text shape is no group, so asking first for its text
// saves it a round trip.
void addShapesFonts(const Reference<css::container::XIndexAccess> &shapes, QStringList &families)
{
    const sal_Int32 count = shapes->getCount();
    for (sal_Int32 i = 0; i < count; ++i) {
        const Reference<css::uno::XInterface> shape(shapes->getByIndex(i), UNO_QUERY);
        if (const Reference<css::text::XText> text{shape, UNO_QUERY}; text.is())
            addTextFonts(text, families);
        else if (const Reference<css::container::XIndexAccess> group{shape, UNO_QUERY}; group.is())
            addShapesFonts(group, families);
    }
}

} // namespace

QStringList Slide::get_FontFamilies()
{
    return detail::officeCall("Slide.FontFamilies", detail::Failure{messages::FontsFailed, {}}, [&] {
        QStringList families;
        // A page is its own list of shapes: no round trip to ask for it.
        addShapesFonts(Reference<css::container::XIndexAccess>(ref_->page.get()), families);
        families.removeDuplicates();
            return families;
    });
}

} // namespace velloran::office

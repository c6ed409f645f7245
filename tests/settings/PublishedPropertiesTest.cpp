/*
 * Checks access to widget properties by name, the lookup of named components on a form, and the
 * list of registered forms. The property tests are tables: each row holds a factory, so the loop
 * builds a fresh object, applies the row to it and prints the row's name when a check fails. The
 * component tests run on the forms built by TestForms and compare lists of object names, which
 * makes order part of what they check.
 */
#include "TestForms.h"

#include "platform/core/AppError.h"
#include "platform/properties/BitmapButton.h"
#include "platform/properties/Components.h"
#include "platform/properties/PublishedProperties.h"

#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velloran {
namespace {

using MakeObject = std::function<std::unique_ptr<QObject>()>;

// Returns a factory instead of a widget, so a table row holds no live object and no state passes
// from one row to another. The unique_ptr to T converts to one to QObject when the std::function
// returns it.
template <typename T>
MakeObject Maker()
{
    return [] { return std::make_unique<T>(); };
}

// Index values need items to point at: with three of them 0 to 2 can be selected. Adding items to
// an empty combo box also makes item 0 current, so a row that sets -1 really changes something.
std::unique_ptr<QObject> MakeComboBox()
{
    auto combo = std::make_unique<QComboBox>();
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    return combo;
}

// A spin box starts with the range 0 to 99 and clamps what it is given, so without the wider range
// the value -3 would end up as 0.
std::unique_ptr<QObject> MakeSpinBox()
{
    auto spin = std::make_unique<QSpinBox>();
    spin->setRange(-10, 100);
    return spin;
}

QString BoolName(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The kind only labels failures; make, name and present decide the check.
struct PresenceCase {
    const char *kind;
    MakeObject make;
    const char *name;
    bool present;
};

// Qt's own "text" and "checked" on buttons and group boxes must stay hidden:
// the settings file holds only what the original controls published.
TEST(PublishedProperties, EachWidgetKindPresentsOnlyItsVclNamesInAnyCase)
{
    // Several rows name properties that Qt itself has, such as "text" on a push button or
    // "checked" on a group box, so a plain lookup in Qt's meta-object would wrongly find them. The
    // rows in odd letter case prove that case is ignored, and "Txt" that a near miss is not
    // accepted.
    const PresenceCase cases[] = {
        {"line edit", Maker<QLineEdit>(), "Text", true},
        {"line edit", Maker<QLineEdit>(), "tEXT", true},
        {"line edit", Maker<QLineEdit>(), "ItemIndex", false},
        {"line edit", Maker<QLineEdit>(), "Txt", false},
        {"combo box", MakeComboBox, "itemindex", true},
        {"combo box", MakeComboBox, "Text", false},
        {"check box", Maker<QCheckBox>(), "checked", true},
        {"check box", Maker<QCheckBox>(), "Text", false},
        {"radio button", Maker<QRadioButton>(), "CHECKED", true},
        {"spin box", MakeSpinBox, "value", true},
        {"spin box", MakeSpinBox, "Text", false},
        {"push button", Maker<QPushButton>(), "Text", false},
        {"push button", Maker<QPushButton>(), "checked", false},
        {"bitmap button", Maker<BitmapButton>(), "Text", false},
        {"group box", Maker<QGroupBox>(), "checked", false},
        {"group box", Maker<QGroupBox>(), "Text", false},
        {"plain object", Maker<QObject>(), "Text", false},
        {"plain object", Maker<QObject>(), "Value", false},
    };
    for (const PresenceCase &c : cases) {
        const auto object = c.make();
        EXPECT_EQ(HasPublishedProperty(*object, QString::fromLatin1(c.name)), c.present)
            << c.kind << " " << c.name;
    }
}

// One value written by name and then read in two ways. The field qtValue asks the widget through
// Qt's own getter, so a setter and a getter that are wrong in matching ways can't hide each
// other's mistake.
struct ValueCase {
    const char *kind;
    MakeObject make;
    const char *name;
    QString text;
    // Differs from text where reading back normalises the spelling: "TRUE" goes in and "True"
    // comes out.
    QString expected;
    std::function<QString(const QObject &)> qtValue;
};

TEST(PublishedProperties, ValuesGoInFromTextAndComeBackAsText)
{
    // These casts are unchecked, so a row must pair each reader with a factory that makes the
    // matching widget type.
    const auto lineText = [](const QObject &o) { return static_cast<const QLineEdit &>(o).text(); };
    const auto comboIndex = [](const QObject &o) {
        return QString::number(static_cast<const QComboBox &>(o).currentIndex());
    };
    // Check boxes and radio buttons share the base QAbstractButton, so one reader serves both.
    const auto checked = [](const QObject &o) { return BoolName(static_cast<const QAbstractButton &>(o).isChecked()); };
    const auto spinValue = [](const QObject &o) { return QString::number(static_cast<const QSpinBox &>(o).value()); };

    // The null QString row clears the line edit; QString compares null and empty as equal, so
    // either form may come back. The path row has backslashes and a comma, which must pass through
    // untouched.
    const ValueCase cases[] = {
        {"line edit", Maker<QLineEdit>(), "Text", QStringLiteral("D:\\Decks\\a,b.ppt"),
         QStringLiteral("D:\\Decks\\a,b.ppt"), lineText},
        {"line edit", Maker<QLineEdit>(), "text", QString(), QString(), lineText},
        {"line edit", Maker<QLineEdit>(), "Text", QStringLiteral("演示文稿.ppt"), QStringLiteral("演示文稿.ppt"),
         lineText},
        {"combo box", MakeComboBox, "itemindex", QStringLiteral("2"), QStringLiteral("2"), comboIndex},
        {"combo box", MakeComboBox, "ItemIndex", QStringLiteral("-1"), QStringLiteral("-1"), comboIndex},
        {"check box", Maker<QCheckBox>(), "checked", QStringLiteral("True"), QStringLiteral("True"), checked},
        {"check box", Maker<QCheckBox>(), "checked", QStringLiteral("false"), QStringLiteral("False"), checked},
        {"radio button", Maker<QRadioButton>(), "Checked", QStringLiteral("TRUE"), QStringLiteral("True"),
         checked},
        {"spin box", MakeSpinBox, "Value", QStringLiteral("42"), QStringLiteral("42"), spinValue},
        {"spin box", MakeSpinBox, "value", QStringLiteral("-3"), QStringLiteral("-3"), spinValue},
    };
    for (const ValueCase &c : cases) {
        const auto object = c.make();
        SetPropertyValue(*object, QString::fromLatin1(c.name), c.text);
        EXPECT_EQ(c.qtValue(*object), c.expected) << c.kind << " " << c.name;
        EXPECT_EQ(GetPropertyValue(*object, QString::fromLatin1(c.name)), c.expected) << c.kind << " " << c.name;
    }
}

// The message is compared in full, so its wording, quotes included, is part of what is tested.
struct ErrorCase {
    MakeObject make;
    const char *name;
    QString text;
    QString message;
};

TEST(PublishedProperties, MissingPropertiesAndBadTextsRaiseTheirMessage)
{
    // A missing property is named in the caller's spelling. An empty number and one too large for
    // a 32-bit int, 99999999999 against a maximum of 2147483647, both get the same message as a
    // word like "two".
    const ErrorCase cases[] = {
        {Maker<QLineEdit>(), "Txt", QStringLiteral("x"), QStringLiteral("Property Txt does not exist")},
        {Maker<QPushButton>(), "Text", QStringLiteral("x"), QStringLiteral("Property Text does not exist")},
        {Maker<QObject>(), "Value", QStringLiteral("1"), QStringLiteral("Property Value does not exist")},
        {MakeComboBox, "itemindex", QStringLiteral("two"), QStringLiteral("'two' is not a valid integer value")},
        {MakeSpinBox, "Value", QString(), QStringLiteral("'' is not a valid integer value")},
        {MakeSpinBox, "Value", QStringLiteral("99999999999"),
         QStringLiteral("'99999999999' is not a valid integer value")},
        {Maker<QCheckBox>(), "checked", QStringLiteral("yes"), QStringLiteral("'yes' is not a valid boolean value")},
    };
    for (const ErrorCase &c : cases) {
        const auto object = c.make();
        // ADD_FAILURE is reached only when nothing was thrown. An exception of another type isn't
        // caught here and fails the test through GoogleTest.
        try {
            SetPropertyValue(*object, QString::fromLatin1(c.name), c.text);
            ADD_FAILURE() << "no error for " << c.name << " = " << c.text.toStdString();
        } catch (const AppError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // Reading a property that isn't published raises too, not just writing one. Qt's group box
    // does have a "checked" property, which must not answer here.
    const QGroupBox groupBox;
    EXPECT_THROW(GetPropertyValue(groupBox, u"Checked"), AppError);
}

// Turns pointers into names, so a failed comparison prints something readable.
QStringList Names(const QList<QObject *> &objects)
{
    QStringList names;
    for (const QObject *object : objects)
        names.append(object->objectName());
    return names;
}

TEST(Components, AFormOwnsItsNamedDescendantsInCreationOrder)
{
    // The expected list goes below the direct children: each group box is followed by the controls
    // inside it, then the next box. SkinData1 is a plain QObject and still counts as a component.
    const test::MainWindowForm main = test::BuildMainWindowForm();
    EXPECT_EQ(Names(OwnedComponents(*main.form)),
              QStringList({"GroupBox1", "edtdocFilename", "btnselword", "GroupBox2", "edtpdffileName", "btnsavepdf",
                           "btnexp", "Button1", "btnexit", "SkinData1"}));
}

TEST(Components, QtsInnerPartsAreNotComponents)
{
    const test::ControlsForm controls = test::BuildControlsForm();
    // Qt builds helper objects inside some widgets, such as the line edit in a spin box. They are
    // descendants of the form as well, so a list of all descendants would be longer than these
    // eight names.
    const QStringList names = Names(OwnedComponents(*controls.form));
    EXPECT_EQ(names, QStringList({"grpQuality", "cboQuality", "rdoFast", "rdoBest", "chkOpenAfter", "spnSlides",
                                  "btnTitleFont", "btnPlainFont"}));
}

TEST(Components, LookupsIgnoreLetterCaseAndNeverMatchAnEmptyName)
{
    const test::MainWindowForm main = test::BuildMainWindowForm();
    const QWidget &form = *main.form;
    EXPECT_EQ(FindOwnedComponent(form, u"EDTDOCFILENAME"), main.edtdocFilename);
    EXPECT_EQ(FindOwnedComponent(form, u"skindata1")->objectName(), QStringLiteral("SkinData1"));
    EXPECT_EQ(FindOwnedComponent(form, u""), nullptr);
    EXPECT_EQ(FindOwnedComponent(form, u"edtNothing"), nullptr);

    // ASSERT stops the test here on null, because the next line dereferences the result.
    ASSERT_NE(FindChildControl(form, u"groupbox2"), nullptr);
    EXPECT_EQ(FindChildControl(form, u"groupbox2")->objectName(), QStringLiteral("GroupBox2"));
    // FindChildControl is narrower than FindOwnedComponent in two ways: edtdocFilename sits inside
    // GroupBox1, not directly on the form, and SkinData1 is a direct child but no widget.
    // FindOwnedComponent finds both.
    EXPECT_EQ(FindChildControl(form, u"edtdocFilename"), nullptr) << "not a direct child";
    EXPECT_EQ(FindChildControl(form, u"SkinData1"), nullptr) << "not a control";
}

TEST(Components, TagsAndBitmapButtons)
{
    BitmapButton bitmapButton;
    const QPushButton pushButton;
    // A button whose tag was never set reads as 0.
    EXPECT_EQ(Tag(bitmapButton), 0);
    SetTag(bitmapButton, 89);
    EXPECT_EQ(Tag(bitmapButton), 89);
    EXPECT_TRUE(IsBitmapButton(bitmapButton));
    EXPECT_FALSE(IsBitmapButton(pushButton));
}

TEST(Components, ABitmapButtonShowsItsFontAndColour)
{
    BitmapButton button;
    ControlFont font;
    font.font.setFamily(QStringLiteral("Noto Serif CJK SC"));
    font.font.setPixelSize(15);
    // The low byte is red: 0x00336699 splits into blue 33, green 66 and red 99, which is why the
    // palette check below expects QColor(0x99, 0x66, 0x33).
    font.color = 0x00336699;
    font.charset = 134;
    font.pitch = FontPitch::Fixed;
    button.setControlFont(font);

    EXPECT_EQ(button.font().pixelSize(), 15);
    EXPECT_TRUE(button.font().fixedPitch());
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(0x99, 0x66, 0x33));
    // QFont has no field for the charset, so the button has to keep that value itself for it to
    // come back.
    const ControlFont back = button.controlFont();
    EXPECT_EQ(back.color, font.color);
    EXPECT_EQ(back.charset, font.charset);
    EXPECT_EQ(back.pitch, font.pitch);
}

TEST(ApplicationComponents, FormsStayInRegistrationOrderUntilDestroyed)
{
    // Held by pointer so that it can be destroyed halfway through the test, while the second form
    // lives on.
    auto first = std::make_unique<QWidget>();
    first->setObjectName(QStringLiteral("FrmFirst"));
    QWidget second;
    second.setObjectName(QStringLiteral("FrmSecond"));

    RegisterApplicationComponent(*first);
    RegisterApplicationComponent(second);
    // Registering a form again must neither add a second entry nor move it: first stays ahead of
    // second.
    RegisterApplicationComponent(*first);
    EXPECT_EQ(ApplicationComponents(), QList<QObject *>({first.get(), &second}));
    EXPECT_EQ(FindApplicationComponent(u"frmsecond"), &second);

    // No unregister call is made; destroying the widget alone must take it out of the list and out
    // of lookups by name.
    first.reset();
    EXPECT_EQ(ApplicationComponents(), QList<QObject *>({&second}));
    EXPECT_EQ(FindApplicationComponent(u"FrmFirst"), nullptr);
}

} // namespace
} // namespace velloran

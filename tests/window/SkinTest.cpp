#include "app/MainWindow.h"
#include "app/Skin.h"
#include "convert/Progress.h"
#include "platform/properties/Components.h"
#include "tests/support/SkipOrFail.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QIcon>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

namespace velloran {
namespace {

QImage looks(const char *caption, int tag = 0)
{
    QPushButton button(QString::fromUtf8(caption));
    // Tag 0 stands for an untagged button, so SetTag is left out and the button keeps its initial
    // state.
    if (tag != 0)
        SetTag(button, tag);
    // No focus ring and no default frame, so that only the skin can differ.
    button.setFocusPolicy(Qt::NoFocus);
    button.setAutoDefault(false);
    button.setFixedSize(75, 25);
    button.show();
    return button.grab().toImage();
}

TEST(Skin, IsAComponentOfTheWindowWithItsSettings)
{
    const TFrmwordtopdf window;
    const QObject *skin = window.findChild<SkinData *>(QStringLiteral("SkinData1"));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->property("Active"), QVariant(true));
    EXPECT_EQ(skin->property("SkinStore"), QVariant(QStringLiteral("(Good)")));
    EXPECT_EQ(skin->property("DisableTag"), QVariant(99));
}

TEST(Skin, AppliesToTheWholeApplicationWhileTheWindowLives)
{
    auto window = std::make_unique<TFrmwordtopdf>();
    window->show();
    const auto *skin = window->findChild<SkinData *>(QStringLiteral("SkinData1"));
    // Stops the test here, because two empty style sheets would also pass the comparison below.
    ASSERT_FALSE(skin->styleSheet().isEmpty()) << "the embedded skin is found";
    EXPECT_EQ(qApp->styleSheet(), skin->styleSheet());
    EXPECT_EQ(window->property(kSkinnedProperty), QVariant(QLatin1String(kSkinnedWindow)));

    // Windows the application opens later share the look.
    QProgressBar bar;
    bar.show();
    EXPECT_EQ(bar.property(kSkinnedProperty), QVariant(QLatin1String(kSkinnedWindow)));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velloran"), QStringLiteral("text"), QMessageBox::Ok);
    box.show();
    EXPECT_EQ(box.property(kSkinnedProperty), QVariant(QLatin1String(kSkinnedWindow)));
    EXPECT_EQ(box.button(QMessageBox::Ok)->property(kSkinnedProperty), QVariant(QLatin1String(kSkinnedControl)));
    box.hide();

    window.reset();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

// Drawn pixels: the skin changes a button, except one tagged 99.
TEST(Skin, AWidgetTaggedWithTheDisableTagKeepsItsPlainLook)
{
    const QImage plain = looks("浏览");
    QImage skinned;
    QImage tagged;
    {
        // The window is never shown: constructing it is enough to apply the skin.
        const TFrmwordtopdf window;
        skinned = looks("浏览");
        tagged = looks("浏览", kDefaultDisableTag);
    }
    EXPECT_NE(skinned, plain);
    EXPECT_EQ(tagged, plain);
}

TEST(Skin, SwitchedOffGivesThePlainLookBack)
{
    const QImage plain = looks("退出");
    TFrmwordtopdf window;
    auto *skin = window.findChild<SkinData *>(QStringLiteral("SkinData1"));
    // Proves that the skin shows on this button at all; otherwise the match after switching off
    // would mean nothing.
    ASSERT_NE(looks("退出"), plain);
    skin->setProperty("Active", false);
    EXPECT_EQ(looks("退出"), plain);
    skin->setProperty("Active", true);
    EXPECT_NE(looks("退出"), plain);
}

} // namespace
} // namespace velloran

namespace velloran {
namespace {

// The main window's family in every window and box, whatever sizes the
// desktop gives them.
TEST(OneLook, EveryWindowAndBoxUsesTheWindowFontsFamily)
{
    const TFrmwordtopdf window;
    const QString family = QFontInfo(window.font()).family();
    QMessageBox box(QMessageBox::Question, QStringLiteral("终止"), QStringLiteral("你确定终止吗"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QFileDialog dialog;
    TMyProgress progress(true, [] { return false; });
    for (const QWidget *shown : {static_cast<QWidget *>(&box), static_cast<QWidget *>(&dialog), progress.Window()})
        EXPECT_EQ(QFontInfo(shown->font()).family(), family) << shown->metaObject()->className();
}

// With an icon theme that has them, the boxes show its icons, drawn for the
// box's scale rather than the style's small bitmaps. The theme is set as a
// desktop sets it; the test platform names none.
TEST(OneLook, MessageBoxesShowTheIconThemesIcons)
{
    const QString savedTheme = QIcon::themeName();
    const QStringList savedPaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    // Adwaita has the full-colour icons up to Debian 12's, only the symbolic
    // ones in Debian 13's.
    const struct {
        QMessageBox::Icon icon;
        QStringList themeNames;
    } cases[] = {{QMessageBox::Critical, {QStringLiteral("dialog-error"), QStringLiteral("dialog-error-symbolic")}},
                 {QMessageBox::Question, {QStringLiteral("dialog-question"), QStringLiteral("dialog-question-symbolic")}}};
    for (const auto &c : cases) {
        const auto found = std::find_if(c.themeNames.begin(), c.themeNames.end(), [](const QString &name) { return QIcon::hasThemeIcon(name); });
        if (found == c.themeNames.end()) {
            VELLORAN_SKIP_OR_FAIL("the Adwaita icon theme has none of " << c.themeNames.join(QLatin1Char(' ')).toStdString());
            break;
        }
        QMessageBox box(c.icon, QStringLiteral("Velloran"), QStringLiteral("text"), QMessageBox::Ok);
        const QPixmap shown = box.iconPixmap();
        const QIcon themed = QIcon::fromTheme(*found);
        const QImage expected = themed.pixmap(shown.deviceIndependentSize().toSize(), box.devicePixelRatio()).toImage();
        EXPECT_FALSE(expected.isNull()) << found->toStdString();
        EXPECT_EQ(shown.toImage(), expected) << found->toStdString();
        EXPECT_EQ(shown.devicePixelRatio(), box.devicePixelRatio()) << found->toStdString();
    }
    QIcon::setThemeName(savedTheme);
    QIcon::setThemeSearchPaths(savedPaths);
}

} // namespace
} // namespace velloran

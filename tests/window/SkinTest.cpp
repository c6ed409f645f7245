/*
 * Checks that a TFrmwordtopdf brings the skin with it: its SkinData child styles the whole
 * application from the window's construction until its destruction, or until Active is switched
 * off. Some tests read properties and style sheets. The others compare pixels, with looks()
 * drawing the same button under different conditions. Since the skin acts through qApp, a plain
 * reference image has to be drawn before a window exists.
 */
#include "app/MainWindow.h"
#include "app/Skin.h"
#include "platform/properties/Components.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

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

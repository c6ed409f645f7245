#include "app/WindowControls.h"

#include <QGroupBox>
#include <QKeySequence>
#include <QPushButton>
#include <QStringList>

namespace velloran {
namespace {

// "宋体", a Song typeface, is what the layout was drawn with; these Song faces
// stand in for it.
constexpr char kWindowFontFamily[] = "宋体";
const QStringList kWindowFontSubstitutes{QStringLiteral("AR PL SungtiL GB"), QStringLiteral("Noto Serif CJK SC")};
constexpr int kWindowFontPixelSize = 12;

const QString kKeysTip = QStringLiteral("%1 (%2)");

} // namespace

QFont WindowFont()
{
    const QString family = QString::fromUtf8(kWindowFontFamily);
    QFont::insertSubstitutions(family, kWindowFontSubstitutes);
    QFont font(family);
    font.setPixelSize(kWindowFontPixelSize);
    return font;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const char *caption, const QRect &geometry)
{
    auto *button = MakeControl<QPushButton>(parent, name, geometry);
    button->setText(QString::fromUtf8(caption));
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QGroupBox *MakeGroupBox(QWidget *parent, const char *name, const char *caption, int top, int height)
{
    auto *box = MakeControl<QGroupBox>(parent, name, QRect(0, top, parent->width(), height));
    box->setTitle(QString::fromUtf8(caption));
    return box;
}

void SetButtonKeys(QPushButton &button, const QKeySequence &keys)
{
    // After the caption: setting a caption resets the shortcut to its mnemonic.
    button.setShortcut(keys);
    button.setToolTip(kKeysTip.arg(button.text(), keys.toString(QKeySequence::NativeText)));
}

} // namespace velloran

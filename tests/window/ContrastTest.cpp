// The texts the skin shows stay readable whatever palette the desktop gives
// the application: each is measured, from the colours the widget draws it
// with, against the ground it is drawn on, under a light and a dark palette.

#include "app/MainWindow.h"
#include "app/ResultLine.h"
#include "convert/Progress.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

namespace velloran {
namespace {

// What WCAG asks of text.
constexpr double kMinimumContrast = 4.5;

// A dark scheme as the desktop's settings tools give it: light text on dark
// grounds throughout.
QPalette darkPalette()
{
    QPalette palette;
    const struct {
        QPalette::ColorRole role;
        QColor color;
    } roles[] = {
        {QPalette::Window, QColor(0x31, 0x36, 0x3b)},       {QPalette::WindowText, QColor(0xef, 0xf0, 0xf1)},
        {QPalette::Base, QColor(0x23, 0x26, 0x29)},         {QPalette::AlternateBase, QColor(0x2a, 0x2e, 0x32)},
        {QPalette::Text, QColor(0xef, 0xf0, 0xf1)},         {QPalette::Button, QColor(0x31, 0x36, 0x3b)},
        {QPalette::ButtonText, QColor(0xef, 0xf0, 0xf1)},   {QPalette::Highlight, QColor(0x3d, 0xae, 0xe9)},
        {QPalette::HighlightedText, QColor(0xfc, 0xfc, 0xfc)}, {QPalette::Link, QColor(0x8a, 0xc4, 0xf8)},
        {QPalette::ToolTipBase, QColor(0x31, 0x36, 0x3b)},  {QPalette::ToolTipText, QColor(0xef, 0xf0, 0xf1)},
        {QPalette::PlaceholderText, QColor(0x9a, 0x9f, 0xa4)},
    };
    // Without a colour group, setColor sets the role for active, inactive and disabled widgets
    // alike, so it does not matter which window has the focus.
    for (const auto &[role, color] : roles)
        palette.setColor(role, color);
    return palette;
}

// Holds a function and not a finished palette: the cases are made while the tests are registered,
// when there may be no QApplication yet to ask for a style. SetUp calls it.
struct PaletteCase {
    const char *label;
    std::function<QPalette()> palette;
};

// GoogleTest finds this by the argument's namespace and prints the label in place of the object's
// raw bytes.
void PrintTo(const PaletteCase &palette, std::ostream *out)
{
    *out << palette.label;
}

// WCAG's relative luminance, from 0 for black to 1 for white. The channels are made linear before
// they are weighted, since sRGB values do not grow in proportion to light.
double luminance(const QColor &color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. Black on white
// gives 1.05 / 0.05 = 21, equal colours give 1, and #777777 on white about 4.48, just below the
// limit.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour the widget's ground is painted in: its own when it fills it,
// else that of the first one beneath it that does.
QColor groundOf(const QWidget &widget)
{
    const QWidget *filler = &widget;
    // Stopping at a window keeps the walk from running out of parents, as a widget that is not a
    // window has one. The role and the palette are then both the filler's, not the first widget's.
    while (!filler->isWindow() && !filler->autoFillBackground())
        filler = filler->parentWidget();
    return filler->palette().color(filler->backgroundRole());
}

struct MeasuredText {
    QString what;
    QColor text;
    QColor ground;
};

// A label's text: its palette's colour, and the colour its rich text gives
// a part of it.
std::vector<MeasuredText> labelTexts(const QLabel &label, const QString &what)
{
    const QColor ground = groundOf(label);
    // The label's own colour is entered first, so the list is never empty, even for plain text.
    std::vector<MeasuredText> texts{{what, label.palette().color(label.foregroundRole()), ground}};
    QTextDocument document;
    document.setHtml(label.text());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            // A fragment without a brush of its own is drawn in the label's colour, which is
            // already in the list.
            if (format.foreground().style() != Qt::NoBrush)
                texts.push_back({what + QStringLiteral(": ") + fragment.fragment().text(), format.foreground().color(),
                                 ground});
        }
    }
    return texts;
}

// Every label of a window that shows some text.
std::vector<MeasuredText> windowLabels(const QWidget &window, const QString &what)
{
    std::vector<MeasuredText> texts;
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        // Hidden labels are passed over, so a window must be shown before it is measured; so are
        // labels without text, such as one holding a picture.
        if (label->isVisible() && !label->text().isEmpty()) {
            const auto found = labelTexts(*label, what + QStringLiteral(" ") + label->text());
            texts.insert(texts.end(), found.begin(), found.end());
        }
    }
    return texts;
}

// The bar's percentage over the filled part and over the rest.
std::vector<MeasuredText> barTexts(const QProgressBar &bar)
{
    // Read from the palette's roles and not from painted pixels, so both pairs are measured
    // whatever the bar's value.
    const QPalette palette = bar.palette();
    return {{QStringLiteral("percentage on the filled part"), palette.color(QPalette::HighlightedText),
             palette.color(QPalette::Highlight)},
            {QStringLiteral("percentage on the rest"), palette.color(QPalette::Text), palette.color(QPalette::Base)}};
}

// Sets the case's palette for the whole application before the test body makes its widgets, and
// puts the former one back afterwards so that later tests do not inherit it.
class Contrast : public testing::TestWithParam<PaletteCase> {
protected:
    void SetUp() override
    {
        saved_ = QApplication::palette();
        QApplication::setPalette(GetParam().palette());
    }
    void TearDown() override { QApplication::setPalette(saved_); }

    static void expectReadable(const std::vector<MeasuredText> &texts)
    {
        // Without this an empty list would pass with nothing measured. The loop uses EXPECT, so
        // that one run reports all the unreadable texts.
        ASSERT_FALSE(texts.empty());
        for (const MeasuredText &text : texts) {
            EXPECT_GE(contrast(text.text, text.ground), kMinimumContrast)
                << text.what.toStdString() << ": " << text.text.name().toStdString() << " on "
                << text.ground.name().toStdString();
        }
    }

private:
    QPalette saved_;
};

TEST_P(Contrast, TheResultLineIsReadable)
{
    TFrmwordtopdf window;
    window.show();
    auto *line = window.findChild<ResultLine *>();
    ASSERT_NE(line, nullptr);
    line->showResult({15, 10, false, {}, {}}, QStringLiteral("/tmp/季度报告_图片版.ppt"));
    const auto texts = labelTexts(*line, QStringLiteral("result line"));
    // One entry for the label and one for each coloured link: 1 + 2 = 3. Fewer would mean that a
    // link's colour went unmeasured.
    EXPECT_GE(texts.size(), 3u) << "the text and its two links";
    expectReadable(texts);
}

TEST_P(Contrast, TheProgressWindowsTextsAreReadable)
{
    const TFrmwordtopdf window;
    TMyProgress progress(true, [] { return false; });
    progress.ShowBusy(QStringLiteral("/tmp/季度报告.pptx"));
    progress.SetPercent(50);
    auto texts = windowLabels(*progress.Window(), QStringLiteral("progress window"));
    const auto *bar = progress.Window()->findChild<QProgressBar *>();
    ASSERT_NE(bar, nullptr);
    // The percentage is no QLabel, so windowLabels does not find it and it is added separately.
    const auto percentages = barTexts(*bar);
    texts.insert(texts.end(), percentages.begin(), percentages.end());
    expectReadable(texts);
}

TEST_P(Contrast, DialogsAndMessageBoxesAreReadable)
{
    const TFrmwordtopdf window;
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velloran"), QStringLiteral("word文档文件不能为空."),
                    QMessageBox::Ok);
    // Shown with show and not exec, which would wait for an answer that never comes.
    box.show();
    auto texts = windowLabels(dialog, QStringLiteral("save dialog"));
    const auto boxTexts = windowLabels(box, QStringLiteral("message box"));
    texts.insert(texts.end(), boxTexts.begin(), boxTexts.end());
    expectReadable(texts);
}

// The label ends each test's name, as in Palettes/Contrast.TheResultLineIsReadable/Dark, so it
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Palettes, Contrast,
    testing::Values(PaletteCase{"Light", [] { return QApplication::style()->standardPalette(); }},
                    PaletteCase{"Dark", darkPalette}),
    [](const testing::TestParamInfo<PaletteCase> &info) { return std::string(info.param.label); });

} // namespace
} // namespace velloran

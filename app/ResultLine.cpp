/*
 * Puts the outcome of a finished conversion into words and shows it in a label of two lines.
 * DescribeResult builds a report of headline, output name and notes; showResult stores it, gives
 * the label a version cut to its width and the tooltip the whole text. The links act on the stored
 * report too: a click hands back a fixed word, and openLink takes the path from the report.
 */
#include "app/ResultLine.h"

#include "convert/FontCheck.h"
#include "platform/core/ShownText.h"
#include "platform/shell/ShellOpen.h"
#include "util/Shell.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QStringList>

namespace velloran {
namespace {

const QString kConvertedCount = QStringLiteral("已转换 %1/%2 张幻灯片");
const QString kTowardsOutput = QStringLiteral(" →");
const QString kNothingWritten = QStringLiteral("已终止，未写出文件");
const QString kStoppedNote = QStringLiteral("已终止，保留已转换的 %1 张幻灯片");
const QString kLeftOutNote = QStringLiteral("只转换了前 %1 张，其余 %2 张未转换");
const QString kStartedOverNote = QStringLiteral("办公套件中途退出，已在新的办公套件上重新转换");
const QString kNoteSeparator = QStringLiteral("；");
const QString kOpenLink = QStringLiteral("打开");
const QString kOpenFolderLink = QStringLiteral("打开所在文件夹");

const QString kOpenTarget = QStringLiteral("open");
const QString kFolderTarget = QStringLiteral("folder");
// Coloured where it is written: rich text would colour a bare link in the
// application's palette, not the line's.
const QString kLinkMarkup = QStringLiteral("<a href=\"%1\" style=\"color:%3\">%2</a>");
const QString kLineBreakMarkup = QStringLiteral("<br>");
constexpr QChar kSpace = QLatin1Char(' ');
constexpr QChar kLineBreak = QLatin1Char('\n');
// Kept by rich text, where plain spaces run together.
constexpr QChar kGap = QChar(0x3000);

} // namespace

QString ResultReport::text() const
{
    QString all = summary;
    if (!output.isEmpty())
        all += kSpace + ShownText(output);
    if (!notes.isEmpty())
        all += kLineBreak + ShownText(notes);
    return all;
}

namespace {

// A stop before the first picture slide leaves no output; a later one
// saves the slides made so far.
bool Written(const ConversionResult &result)
{
    return !result.stopped || result.savedSlides > 0;
}

} // namespace

QString ResultHeadline(const ConversionResult &result)
{
    if (!Written(result))
        return kNothingWritten;
    return kConvertedCount.arg(result.savedSlides).arg(result.sourceSlides);
}

ResultReport DescribeResult(const ConversionResult &result, const QString &outputName)
{
    const bool written = Written(result);
    QStringList notes;
    // A stop and a shortfall are told apart here: stopped after 3 of 10 slides, the note names the
    // 3 kept; not stopped but with 8 of 10 saved, it names the first 8 and the other 2. A stop
    // that wrote nothing adds no note, since the headline already says so.
    if (result.stopped && written)
        notes << kStoppedNote.arg(result.savedSlides);
    else if (!result.stopped && result.savedSlides < result.sourceSlides)
        notes << kLeftOutNote.arg(result.savedSlides).arg(result.sourceSlides - result.savedSlides);
    if (!result.unmatchedFonts.isEmpty())
        notes << UnmatchedFontsMessage(result.unmatchedFonts);
    if (result.officeLost)
        notes << kStartedOverNote;
    // The empty output makes text() and fittedText() leave out the path and the links.
    if (!written)
        return {ResultHeadline(result), {}, notes.join(kNoteSeparator)};
    return {ResultHeadline(result) + kTowardsOutput, outputName, notes.join(kNoteSeparator)};
}

ResultLine::ResultLine(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(this, &QLabel::linkActivated, this, &ResultLine::openLink);
    hide();
}

void ResultLine::showResult(const ConversionResult &result, const QString &outputName)
{
    report_ = DescribeResult(result, outputName);
    setText(fittedText());
    setToolTip(report_.text());
    show();
}

void ResultLine::setLinkColor(const QColor &color)
{
    linkColor_ = color;
    // Before the first result there is nothing to fit. After it the text has to be set again,
    // because the colour is written into the links' markup.
    if (!report_.summary.isEmpty())
        setText(fittedText());
}

QString ResultLine::link(const QString &target, const QString &caption) const
{
    const QColor color = linkColor_.isValid() ? linkColor_ : palette().color(QPalette::Link);
    return kLinkMarkup.arg(target, caption, color.name());
}

// The output's path gives way in its middle, the notes at their end.
QString ResultLine::fittedText() const
{
    const QFontMetrics metrics = fontMetrics();
    QString first = report_.summary.toHtmlEscaped();
    if (!report_.output.isEmpty()) {
        const QString besidePath = report_.summary + kSpace + kGap + kOpenLink + kGap + kOpenFolderLink;
        // What the summary, the gaps and the link captions leave for the path, at the label's
        // present width. They are measured as plain text, since markup would add characters that
        // are not shown.
        const int room = width() - metrics.horizontalAdvance(besidePath);
        // Cut first and escaped after: the other way round, entities would be measured at their
        // written length and could be cut in half.
        first += kSpace + metrics.elidedText(ShownText(report_.output), Qt::ElideMiddle, room).toHtmlEscaped() + kGap
               + link(kOpenTarget, kOpenLink) + kGap + link(kFolderTarget, kOpenFolderLink);
    }
    const QString second = metrics.elidedText(ShownText(report_.notes), Qt::ElideRight, width()).toHtmlEscaped();
    return first + kLineBreakMarkup + second;
}

void ResultLine::openLink(const QString &link) const
{
    // Any target but the folder's opens the output itself. For an output /a/b.ppt the folder link
    // opens /a.
    const QString target = link == kFolderTarget ? QFileInfo(report_.output).absolutePath() : report_.output;
    ShellOpen(target, QLatin1String(shell::kVerbOpen), window());
}

} // namespace velloran

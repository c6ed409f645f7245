#pragma once

// The line under the main window's buttons that says how its last
// conversion went: what was written and where, with links that open the
// output and its folder, what was left out or kept, and the font families the
// pictures could not be drawn with. Quiet: there is nothing to dismiss, and
// errors keep their boxes.

#include "convert/ConversionJob.h"

#include <QColor>
#include <QLabel>
#include <QString>

namespace velloran {

// A conversion's outcome in words.
struct ResultReport {
    QString summary; // what was written
    QString output;  // where; empty when nothing was written
    QString notes;   // what the user should know besides; may be empty

    // All of it, the notes on a line of their own. The output and the notes
    // are shown escaped: a name with a new line in it would seem two lines.
    QString text() const;
};

ResultReport DescribeResult(const ConversionResult &result, const QString &outputName);

// What a conversion did, in a few words: how many slides it converted, or
// that it was stopped before writing anything.
QString ResultHeadline(const ConversionResult &result);

class ResultLine : public QLabel {
    Q_OBJECT
    // The links' colour, for a skin that draws the line on a ground of its
    // own; invalid: the palette's.
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor)

public:
    // Hidden until the first result.
    explicit ResultLine(QWidget *parent);

    void showResult(const ConversionResult &result, const QString &outputName);
    const ResultReport &report() const { return report_; }

    QColor linkColor() const { return linkColor_; }
    void setLinkColor(const QColor &color);

private:
    // Two lines cut to the width, escaped as text() is; the tooltip has them
    // whole.
    QString fittedText() const;
    void openLink(const QString &link) const;

    QString link(const QString &target, const QString &caption) const;

    ResultReport report_;
    QColor linkColor_;
};

} // namespace velloran

#pragma once

// What a PDF reader makes of a file: poppler's own tools, not ours.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace velloran::test {

// What the tool printed on standard output; empty when it failed.
QString popplerSays(const QString &tool, const QStringList &arguments);

// What pdfinfo says of the PDF: its page count (-1 when it cannot read the
// file) and its first page's size in points, as "720 x 540".
struct PdfInfo {
    int pages = -1;
    QString pageSize;
};
PdfInfo pdfInfoOf(const QString &pdf);

// Page number page (from 1) of the PDF as a reader draws it, size pixels
// large; the picture file goes into folder. A null image when it failed.
QImage renderedPdfPage(const QString &pdf, int page, QSize size, const QString &folder);

} // namespace velloran::test

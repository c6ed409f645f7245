/*
 * Runs poppler's command-line tools as child processes and turns what they print or write into
 * values a test can compare; a run that fails comes back as an empty or null result, not as an
 * exception.
 */
#include "tests/support/PdfPages.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace velloran::test {

QString popplerSays(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // Without an argument this waits 30 seconds at most; it also returns false when the tool could
    // not be started.
    if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

PdfInfo pdfInfoOf(const QString &pdf)
{
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption);
    static const QRegularExpression pageSize(QStringLiteral("^Page size:\\s+(.+) pts"), QRegularExpression::MultilineOption);
    const QString info = popplerSays(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch pagesMatch = pages.match(info);
    if (!pagesMatch.hasMatch())
        return {};
    return {pagesMatch.captured(1).toInt(), pageSize.match(info).captured(1)};
}

QImage renderedPdfPage(const QString &pdf, int page, QSize size, const QString &folder)
{
    const QString number = QString::number(page);
    const QString prefix = QDir(folder).filePath(QStringLiteral("page-") + number);
    // -singlefile makes the tool write exactly prefix.png, without a page number of its own. Its
    // exit is not looked at: a missing picture loads as a null image.
    popplerSays(QStringLiteral("pdftoppm"),
                {QStringLiteral("-scale-to-x"), QString::number(size.width()), QStringLiteral("-scale-to-y"),
                 QString::number(size.height()), QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                 QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

} // namespace velloran::test

#include "tests/support/TestDecks.h"

#include "platform/office/OfficeServer.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <stdexcept>

namespace velloran::test {

namespace {

QByteArray pictureBase64()
{
    QImage image(96, 72, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 96, 72);
    gradient.setColorAt(0, QColor(0x2a, 0x6f, 0x97));
    gradient.setColorAt(1, QColor(0xe0, 0x7a, 0x1f));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

QString pageXml(int number, const QByteArray &picture)
{
    QString page = QStringLiteral(
                       "<draw:page draw:name=\"page%1\" draw:master-page-name=\"Default\">"
                       "<draw:frame draw:style-name=\"gr3\" svg:x=\"2cm\" svg:y=\"1.5cm\" svg:width=\"24cm\" svg:height=\"3cm\">"
                       "<draw:text-box><text:p text:style-name=\"P1\">第%1页 Slide %1</text:p></draw:text-box></draw:frame>"
                       "<draw:rect draw:style-name=\"gr1\" svg:x=\"%2cm\" svg:y=\"8cm\" svg:width=\"6cm\" svg:height=\"5cm\"/>")
                       .arg(number)
                       .arg(2 + (number % 4) * 5);
    if (number % 3 == 0)
        page += QStringLiteral("<draw:frame svg:x=\"14cm\" svg:y=\"7cm\" svg:width=\"9.6cm\" svg:height=\"7.2cm\">"
                               "<draw:image><office:binary-data>%1</office:binary-data></draw:image></draw:frame>")
                    .arg(QString::fromLatin1(picture));
    return page + QStringLiteral("</draw:page>");
}

} // namespace

QString writeFlatDeck(const QString &folder, const QString &baseName, int slideCount)
{
    const QByteArray picture = pictureBase64();
    QString pages;
    for (int n = 1; n <= slideCount; ++n)
        pages += pageXml(n, picture);
    const QString document = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
        " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
        " xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\""
        " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.presentation\">"
        "<office:automatic-styles>"
        "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"solid\" draw:fill-color=\"#2a6f97\" draw:stroke=\"none\"/></style:style>"
        "<style:style style:name=\"gr3\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"none\" draw:stroke=\"none\"/></style:style>"
        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"36pt\" fo:color=\"#1b3a57\" style:font-size-asian=\"36pt\"/></style:style>"
        "</office:automatic-styles>"
        "<office:master-styles><style:master-page style:name=\"Default\"/></office:master-styles>"
        "<office:body><office:presentation>%1</office:presentation></office:body></office:document>")
                                 .arg(pages);
    const QString path = QDir(folder).filePath(baseName + QStringLiteral(".fodp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document.toUtf8()) < 0)
        throw std::runtime_error("cannot write the test deck");
    return path;
}

QString makeDeck(const QString &folder, const QString &fileName, int slideCount)
{
    const QString flat = writeFlatDeck(folder, QStringLiteral(".source-") + QFileInfo(fileName).completeBaseName(),
                                       slideCount);
    const QString target = QDir(folder).filePath(fileName);
    office::OfficeApplicationServer server;
    server.Connect();
    office::Presentation deck =
        server.application().get_Presentations().Open(flat, office::msoFalse, office::msoFalse, office::msoFalse);
    deck.SaveAs(target, office::ppSaveAsDefault, office::msoFalse);
    deck.Close();
    QFile::remove(flat);
    return target;
}

int slideCountOf(const QString &fileName)
{
    office::OfficeApplicationServer server;
    server.Connect();
    office::Presentation deck = server.application().get_Presentations().Open(
        fileName, office::msoFalse, office::msoFalse, office::msoFalse);
    const int count = deck.get_Slides().get_Count();
    deck.Close();
    return count;
}

} // namespace velloran::test

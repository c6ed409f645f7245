/*
 * Collects JPEG files as pages in memory and writes them out as one PDF. Adding a page reads the
 * file at once and takes its pixel size and component count from the JPEG itself, so the picture
 * file is not needed afterwards. Saving numbers the objects by a fixed scheme, lets ObjectWriter
 * string them together while noting their byte offsets, and hands the finished bytes to a
 * QSaveFile. The numbering matters: pages refer to objects that are written later, so references
 * are computed, not looked up.
 */
#include "platform/pdf/PicturePdf.h"

#include "platform/core/AppError.h"
#include "platform/core/SystemErrors.h"
#include "platform/jpeg/Jpeg.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace velloran::pdf {

namespace {

const QString kPictureUnreadable = QStringLiteral("无法读取图片 \"%s\"：%s");
const QString kSaveFailed = QStringLiteral("无法保存 PDF 文件 \"%s\"：%s");

// The objects every document has before its pages: the catalogue, the tree
// of pages. Each page then takes three: the page, its picture, its drawing.
constexpr int kCatalogObject = 1;
constexpr int kPagesObject = 2;
// Page i starts at object 3 + 3 * i: the first page takes 3, 4 and 5, the second 6, 7 and 8.
constexpr int kFirstPageObject = 3;
constexpr int kObjectsPerPage = 3;
// With the ten characters that follow the offset, each table entry is exactly 20 bytes, which PDF
// readers rely on to jump to an entry.
constexpr int kXrefEntryWidth = 10;
constexpr int kDecimals = 2;
// A PDF comment line whose bytes above 127 show transfer programs that the file is binary.
constexpr char kBinaryMarker[] = "%\xE2\xE3\xCF\xD3\n";

// Fixed notation, because PDF numbers may not have an exponent; 595.276 becomes 595.28.
QByteArray number(double value)
{
    return QByteArray::number(value, 'f', kDecimals);
}

QByteArray reference(int object)
{
    return QByteArray::number(object) + " 0 R";
}

// Any count other than 1 or 4 is taken as RGB, including the usual 3.
const char *colourSpaceOf(int components)
{
    switch (components) {
    case 1:
        return "/DeviceGray";
    case 4:
        return "/DeviceCMYK";
    default:
        return "/DeviceRGB";
    }
}

// Objects written one after the other, each one's place noted for the
// cross-reference table.
class ObjectWriter {
public:
    ObjectWriter() { pdf_ = QByteArray("%PDF-1.4\n") + kBinaryMarker; }

    // Numbers start at 1 and must end up without gaps: a skipped number would keep offset 0 and
    // still be listed as in use. The caller puts the stream's /Length into the dictionary; the
    // line break before endstream is not part of it.
    void object(int number, const QByteArray &dictionary, const QByteArray &stream = {}, bool hasStream = false)
    {
        if (static_cast<int>(offsets_.size()) < number)
            offsets_.resize(static_cast<std::size_t>(number));
        // Taken before anything is appended, so it points at the object's first byte. The header
        // is 15 bytes long, so the first object written gets offset 15.
        offsets_[static_cast<std::size_t>(number - 1)] = pdf_.size();
        pdf_ += QByteArray::number(number) + " 0 obj\n" + dictionary + "\n";
        if (hasStream)
            pdf_ += "stream\n" + stream + "\nendstream\n";
        pdf_ += "endobj\n";
    }

    QByteArray finish()
    {
        const qsizetype xref = pdf_.size();
        // Entry 0 is the head of the list of free objects, hence the one added to the count: a
        // document of one page has 5 objects and a size of 6.
        pdf_ += "xref\n0 " + QByteArray::number(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype offset : offsets_)
            pdf_ += QByteArray::number(offset).rightJustified(kXrefEntryWidth, '0') + " 00000 n \n";
        pdf_ += "trailer\n<< /Size " + QByteArray::number(offsets_.size() + 1) + " /Root " + reference(kCatalogObject)
            + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return pdf_;
    }

private:
    QByteArray pdf_;
    std::vector<qsizetype> offsets_;
};

} // namespace

void PicturePdf::addPage(const QString &jpegFile, double widthPoints, double heightPoints)
{
    QFile file(jpegFile);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(formatMessage(kPictureUnreadable, {jpegFile, SystemErrorText(errno)}));
    QByteArray jpeg = file.readAll();
    // Read before the bytes are moved into the page; if it throws, no page has been added.
    const jpeg::JpegFrame frame = jpeg::ReadJpegFrame(jpeg, jpegFile);
    pages_.push_back({std::move(jpeg), frame.width, frame.height, frame.components, widthPoints, heightPoints});
}

QByteArray PicturePdf::document() const
{
    ObjectWriter writer;
    QByteArray kids;
    // Two pages give "3 0 R 6 0 R " here; the last space is trimmed when the list is written.
    for (std::size_t i = 0; i < pages_.size(); ++i)
        kids += reference(kFirstPageObject + kObjectsPerPage * static_cast<int>(i)) + ' ';
    writer.object(kCatalogObject, "<< /Type /Catalog /Pages " + reference(kPagesObject) + " >>");
    writer.object(kPagesObject, "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pages_.size()) + " >>");
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const Page &page = pages_[i];
        const int pageObject = kFirstPageObject + kObjectsPerPage * static_cast<int>(i);
        const QByteArray width = number(page.widthPoints);
        const QByteArray height = number(page.heightPoints);
        writer.object(pageObject, "<< /Type /Page /Parent " + reference(kPagesObject) + " /MediaBox [0 0 " + width + ' ' + height
                                      + "] /Resources << /XObject << /Picture " + reference(pageObject + 1)
                                      + " >> >> /Contents " + reference(pageObject + 2) + " >>");
        writer.object(pageObject + 1,
                      "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(page.pixelWidth) + " /Height "
                          + QByteArray::number(page.pixelHeight) + " /ColorSpace " + colourSpaceOf(page.components)
                          + " /BitsPerComponent 8 /Filter /DCTDecode /Length " + QByteArray::number(page.jpeg.size()) + " >>",
                      page.jpeg, true);
        // The picture's unit square stretched over the whole page.
        const QByteArray drawing = "q " + width + " 0 0 " + height + " 0 0 cm /Picture Do Q";
        writer.object(pageObject + 2, "<< /Length " + QByteArray::number(drawing.size()) + " >>", drawing, true);
    }
    return writer.finish();
}

void PicturePdf::save(const QString &fileName) const
{
    QSaveFile file(fileName);
    const auto fail = [&] {
        // Kept first, since the calls below may change errno. A shortage of space found in the
        // target folder takes precedence over it.
        const int error = errno;
        throw AppError(formatMessage(kSaveFailed, {fileName, SystemErrorText(SpaceShortage(QFileInfo(fileName).absolutePath()).value_or(error))}));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    const QByteArray pdf = document();
    // Until commit succeeds the bytes are only in a temporary file, so a short write leaves an
    // existing file untouched.
    if (file.write(pdf) != pdf.size() || !file.commit())
        fail();
}

} // namespace velloran::pdf

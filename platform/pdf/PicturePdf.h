#pragma once

// A PDF of pictures, one a page: each page has the size asked for and shows
// its JPEG picture over the whole of it, and nothing else. The pictures go
// into the file as they are (DCTDecode): nothing is decoded, recompressed or
// scaled, so the PDF shows exactly the pixels of the picture files.

#include <QByteArray>
#include <QString>

#include <vector>

namespace velloran::pdf {

// PDF's unit, 1/72 inch, in the office's 1/100 mm.
inline constexpr double kHundredthsOfMillimetrePerPoint = 2540.0 / 72.0;

class PicturePdf {
public:
    // A page of widthPoints x heightPoints showing the JPEG file; AppError
    // naming the file when it cannot be read or holds no JPEG picture.
    void addPage(const QString &jpegFile, double widthPoints, double heightPoints);
    int pageCount() const { return static_cast<int>(pages_.size()); }

    // Writes the document; an existing file of that name is replaced only by
    // the whole document. AppError naming the file when it cannot be written.
    void save(const QString &fileName) const;

private:
    struct Page {
        QByteArray jpeg;
        int pixelWidth;
        int pixelHeight;
        int components;
        double widthPoints;
        double heightPoints;
    };

    QByteArray document() const;

    std::vector<Page> pages_;
};

} // namespace velloran::pdf

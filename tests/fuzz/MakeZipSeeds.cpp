// Writes the zip fuzzing run's first inputs: small zips of the kinds the
// reader meets, made here so that nothing is kept in the repository.
#include "tests/support/ZipFiles.h"

#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(corpus.path()))
        return 1;
    using velloran::test::ZipPart;
    ZipPart zeros{"ppt/media/image1.bmp"};
    zeros.zeros = 4096;
    const std::vector<ZipPart> parts{{"[Content_Types].xml", "<Types/>"}, zeros};
    velloran::test::ZipLayout zip64;
    zip64.zip64 = true;
    zip64.comment = "comment";
    const bool written = velloran::test::writeZipFile(corpus.filePath(QStringLiteral("plain.zip")), parts)
        && velloran::test::writeZipFile(corpus.filePath(QStringLiteral("zip64.zip")), parts, zip64);
    return written ? 0 : 1;
}

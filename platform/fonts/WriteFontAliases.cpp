// Writes the fontconfig aliases that the package installs, made at build time
// from the same table the program matches with.

#include "platform/fonts/FontMatching.h"

#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(velloran::fonts::aliasConfiguration()) < 0)
        return 1;
    return 0;
}

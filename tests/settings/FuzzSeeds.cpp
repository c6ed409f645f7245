// Writes the starting corpus of the restore fuzzer: the valid settings file and
// a few damaged ones.

#include "DamagedFiles.h"
#include "TestForms.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

// A fixed seed rather than a random one, so the program itself puts no variation between one
// corpus and the next.
constexpr unsigned kSeed = 1;
constexpr int kDamagedSeedCount = 32;

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before the application, which would otherwise make its runtime folder
    // in the system's temporary folder and leave it there.
    const velloran::test::TestHome home;
    QApplication application(argc, argv);
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    if (!corpus.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    velloran::test::WriteWholeFile(corpus.filePath(QStringLiteral("valid.set")), velloran::test::ValidSettingsFile());
    velloran::test::DamagedFiles damaged(kSeed);
    for (int i = 0; i < kDamagedSeedCount; ++i)
        velloran::test::WriteWholeFile(corpus.filePath(QStringLiteral("damaged-%1.set").arg(i)), damaged.next());
    return 0;
}

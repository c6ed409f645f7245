// libFuzzer entry: restores each input as a settings file into fresh forms.
// Only AppError may come out of a restore; anything else, a crash, a hang or an
// allocation beyond the format's bounds is a finding.

#include "DamagedFiles.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QByteArrayView>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own arguments, not libFuzzer's.
    static int argc = 1;
    static char name[] = "settings_restore_fuzzer";
    static char *argv[] = {name, nullptr};
    // Before the application, which would otherwise make its runtime folder
    // in the system's temporary folder and leave it there.
    static const velloran::test::TestHome home;
    static QApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QTemporaryDir dir;
    velloran::test::RestoreUntrustedFile(QByteArrayView(data, qsizetype(size)),
                                         dir.filePath(QStringLiteral("fuzz.set")));
    return 0;
}

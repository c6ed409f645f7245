// libFuzzer entry: restores each input as a settings file into fresh forms.
// Only AppError may come out of a restore; anything else, a crash, a hang or an
// allocation beyond the format's bounds is a finding.

#include "DamagedFiles.h"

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

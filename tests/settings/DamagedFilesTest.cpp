#include "DamagedFiles.h"

#include "TestForms.h"

#include "platform/properties/Components.h"
#include "settings/ControlState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velloran::test {
namespace {

// The same inputs on every run, so that a failure can be repeated.
constexpr unsigned kSeed = 20240601;
constexpr int kDamagedFileCount = 3000;

// The damage starts from a file that reaches every part of the restore.
TEST(DamagedFiles, TheUndamagedFileRestoresEveryValue)
{
    const QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("velloran.set"));
    WriteWholeFile(fileName, ValidSettingsFile());
    const MainWindowForm main = BuildMainWindowForm();
    const ControlsForm controls = BuildControlsForm();
    RegisterApplicationComponent(*main.form);
    RegisterApplicationComponent(*controls.form);

    RestoreAppSettings(fileName);
    EXPECT_EQ(main.edtpdffileName->text(), QStringLiteral("D:\\Decks\\x.ppt"));
    EXPECT_EQ(controls.cboQuality->currentIndex(), 1);
    EXPECT_TRUE(controls.rdoBest->isChecked());
    EXPECT_TRUE(controls.chkOpenAfter->isChecked());
    EXPECT_EQ(controls.spnSlides->value(), 4);
    EXPECT_EQ(controls.btnTitleFont->controlFont().color, 0x00336699);
    EXPECT_TRUE(controls.btnTitleFont->font().bold());
}

// A restore of a damaged file may refuse it with AppError and nothing else: no
// crash, no other exception, no endless loop.
TEST(DamagedFiles, RestoringThemRaisesNothingButAppError)
{
    const QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("velloran.set"));
    DamagedFiles damaged(kSeed);
    for (int i = 0; i < kDamagedFileCount; ++i) {
        const QByteArray file = damaged.next();
        ASSERT_NO_THROW(RestoreUntrustedFile(file, fileName)) << "damaged file " << i << ": "
                                                              << file.toHex().toStdString();
    }
}

} // namespace
} // namespace velloran::test

/*
 * Checks that edit texts, indexes, check marks and fonts of registered forms survive a store to
 * the settings file and a restore from it, and what both do when a file is missing, cut short or
 * oddly put together. The fixture gives each test a temporary folder and a registered main window
 * whose two edit boxes hold known texts. The bytes to restore come from a real store or from lists
 * of records, and the tests then compare records, boxes or the AppError message. A form has to be
 * registered before a store or restore can reach it.
 */
#include "TestForms.h"

#include "platform/core/AppError.h"
#include "platform/properties/Components.h"
#include "settings/ControlState.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace velloran {
namespace {

// Stores write the marks at these full lengths, while a restore goes by their first three
// characters, as one of the hand-made files shows.
const QString kFormStart(28, QLatin1Char('*'));
const QString kSection(18, QLatin1Char('-'));
const QString kEnd(21, QLatin1Char('|'));

// Only text to these tests: neither path is ever opened.
const QString kSourceDeck = QStringLiteral("D:\\Decks\\Quarterly.ppt");
const QString kOutputDeck = QStringLiteral("D:\\Decks\\Quarterly-pictures.ppt");
// Put into the boxes of a new window, so a box that still shows one was not written by the
// restore.
const QString kDesignDoc = QStringLiteral("design-time source");
const QString kDesignPdf = QStringLiteral("design-time output");

// The whole-file example: the main window's block with both edit boxes set.
QStringList WholeFileRecords()
{
    // The first section mark ends the properties and the second ends the list of fonts, which is
    // empty here. A record takes two bytes of length and two for each character, so these take 58,
    // 26, 86, 104, 38, 38 and 44 bytes, 394 in all. The source record, for instance, has 42
    // characters: 2 + 84 = 86.
    return {kFormStart,
            test::kMainFormName,
            QStringLiteral("edtdocFilename,Text,") + kSourceDeck,
            QStringLiteral("edtpdffileName,Text,") + kOutputDeck,
            kSection,
            kSection,
            kEnd};
}

QByteArray FileOf(const QStringList &records)
{
    return test::RecordFile().strings(records).data();
}

// Fails the test both when the action ends without an error and when the message differs. Another
// kind of exception is not caught here and goes on to GoogleTest.
void ExpectError(const std::function<void()> &action, const QString &message)
{
    try {
        action();
        ADD_FAILURE() << "no error, expected " << message.toStdString();
    } catch (const AppError &error) {
        EXPECT_EQ(error.message(), message);
    }
}

// Hidden entries count too, so that a temporary file left by a failed store shows up whatever its
// name.
QStringList FilesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// GoogleTest makes a new object of this class for each test, so every test begins with an empty
// folder and no settings file.
class ControlState : public testing::Test {
protected:
    void SetUp() override { RebuildMainWindow(); }

    // A new window, as at the next start of the program.
    void RebuildMainWindow()
    {
        main_ = test::BuildMainWindowForm();
        RegisterApplicationComponent(*main_.form);
        main_.edtdocFilename->setText(kDesignDoc);
        main_.edtpdffileName->setText(kDesignPdf);
    }

    QString settingsPath() const { return dir_.filePath(QStringLiteral("velloran.set")); }

    void RestoreFrom(QByteArrayView file) const
    {
        // Each call puts a new file in place of the last one, so one test can restore many in
        // turn.
        test::WriteWholeFile(settingsPath(), file);
        RestoreAppSettings(settingsPath());
    }

    void ExpectEditTexts(const QString &doc, const QString &pdf, const char *what = "") const
    {
        EXPECT_EQ(main_.edtdocFilename->text(), doc) << what;
        EXPECT_EQ(main_.edtpdffileName->text(), pdf) << what;
    }

    QTemporaryDir dir_;
    test::MainWindowForm main_;
};

TEST_F(ControlState, StoringWritesTheWholeFileExampleAndRestoringPutsItBack)
{
    main_.edtdocFilename->setText(kSourceDeck);
    main_.edtpdffileName->setText(kOutputDeck);
    StoreAppSettings(settingsPath());

    const QByteArray stored = test::ReadWholeFile(settingsPath());
    // Pins the byte layout as well, which comparing the decoded records alone would not do.
    EXPECT_EQ(stored.size(), 394);
    EXPECT_EQ(test::StringRecords(stored), WholeFileRecords());

    RebuildMainWindow();
    RestoreAppSettings(settingsPath());
    ExpectEditTexts(kSourceDeck, kOutputDeck);
}

TEST_F(ControlState, WithoutAFileRestoreChangesNothingAndStoreCreatesIt)
{
    // No file is the normal first start, not an error, and the restore must not create one either.
    RestoreAppSettings(settingsPath());
    ExpectEditTexts(kDesignDoc, kDesignPdf);
    EXPECT_FALSE(QFile::exists(settingsPath()));

    main_.edtdocFilename->clear();
    StoreAppSettings(settingsPath());
    // Index 2 is the first property, after the start mark and the form name. An empty box is still
    // written, with nothing after its second comma, so that a restore can empty the box again.
    EXPECT_EQ(test::StringRecords(test::ReadWholeFile(settingsPath())).at(2), QStringLiteral("edtdocFilename,Text,"));
}

// The names in it are the user's business: no other user may read them,
// whatever the umask, also where an earlier file could be read by all.
TEST_F(ControlState, TheStoredFileIsItsUsersAloneWhateverTheUmask)
{
    // With a mask of 0 the system takes no permission away, so any limit seen below comes from the
    // store itself. The mask belongs to the whole process and is put back after the loop.
    const mode_t saved = ::umask(0);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        if (existing)
            QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        StoreAppSettings(settingsPath());
        // Qt reports the rights of the current user beside those of the owner, so a file with mode
        // 0600 shows both pairs of flags.
        EXPECT_EQ(QFile::permissions(settingsPath()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    ::umask(saved);
}

struct RestoreCase {
    const char *what;
    QByteArray file;
    QString doc;
    QString pdf;
    QString error; // empty: none expected
};

TEST_F(ControlState, RestoringHandMadeFiles)
{
    const QString name = test::kMainFormName;
    // Values take effect as they are read, and a later error or early end does not undo them. In
    // the Txt case the source box already holds "a" when the unknown property raises the error,
    // and the output box keeps its design text. A property record needs two commas, and its value
    // is all that follows the second, so a path with commas stays whole. After the section mark a
    // record names the component of a font, which is why btnexp there raises a typecast error and
    // is not skipped.
    const RestoreCase cases[] = {
        {"an empty value restores an empty box",
         FileOf({kFormStart, name, "edtdocFilename,Text,", "edtpdffileName,Text,b", kSection, kSection, kEnd}), "",
         "b", ""},
        {"a value with commas is restored whole",
         FileOf({kFormStart, name, "edtdocFilename,Text,D:\\a,b,,c.ppt", kSection, kSection, kEnd}),
         "D:\\a,b,,c.ppt", kDesignPdf, ""},
        {"unknown controls and records without two commas are skipped",
         FileOf({kFormStart, name, "edtNothing,Text,x", "edtdocFilename;Text;x", "edtdocFilename,Text",
                 "edtpdffileName,Text,b", kSection, kSection, kEnd}),
         kDesignDoc, "b", ""},
        {"names in other letter cases",
         FileOf({kFormStart, "FRMWORDTOPDF", "EDTDOCFILENAME,text,a", kSection, kSection, kFormStart, "frmWordToPdf",
                 "edtPdfFileName,TEXT,b", kSection, kSection, kEnd}),
         "a", "b", ""},
        {"the end marker first", FileOf({kEnd, kFormStart, name, "edtdocFilename,Text,a"}), kDesignDoc, kDesignPdf,
         ""},
        {"a form name without its start record",
         FileOf({name, "edtdocFilename,Text,a", kSection, kSection, name, "edtpdffileName,Text,b", kSection, kSection,
                 kEnd}),
         "a", "b", ""},
        {"markers are known by their first three characters",
         FileOf({"***", name, "edtdocFilename,Text,a", "---", "---anything", "|||x", "edtpdffileName,Text,b"}), "a",
         kDesignPdf, ""},
        {"an unknown form ends the restore quietly",
         FileOf({kFormStart, "FrmNothing", "edtdocFilename,Text,a", kSection, kSection, kEnd}), kDesignDoc,
         kDesignPdf, ""},
        {"a font entry naming no component ends the restore quietly",
         FileOf({kFormStart, name, "edtdocFilename,Text,a", kSection, "btnNothing", "edtpdffileName,Text,b"}), "a",
         kDesignPdf, ""},
        {"a property the box does not have",
         FileOf({kFormStart, name, "edtdocFilename,Text,a", "edtdocFilename,Txt,x", "edtpdffileName,Text,b", kSection,
                 kSection, kEnd}),
         "a", kDesignPdf, "Property Txt does not exist"},
        {"a font entry naming a component that is not a bitmap button",
         FileOf({kFormStart, name, "edtdocFilename,Text,a", kSection, "btnexp", kSection, kEnd}), "a", kDesignPdf,
         "Invalid class typecast"},
        {"an empty file", QByteArray(), kDesignDoc, kDesignPdf, "Stream read error"},
    };
    for (const RestoreCase &c : cases) {
        // A new window for each case, or a text restored by the case before could pass for a
        // result of this one.
        RebuildMainWindow();
        if (c.error.isEmpty())
            EXPECT_NO_THROW(RestoreFrom(c.file)) << c.what;
        else
            ExpectError([&] { RestoreFrom(c.file); }, c.error);
        // Checked after an expected error too, to show how far the restore came.
        ExpectEditTexts(c.doc, c.pdf, c.what);
    }
}

// The offsets add up record sizes. The source record fills bytes 84 to 169, so a cut at 58 + 26 +
// 40 = 124 falls inside it and neither box changes. A cut at 220 falls inside the output record,
// after the source text was already set. Even with just the end mark missing, or its last byte,
// the restore reports an error, although both boxes are set by then.
TEST_F(ControlState, AFileCutInTheMiddleRestoresWhatCameBeforeTheCut)
{
    const QByteArray whole = FileOf(WholeFileRecords());
    ASSERT_EQ(whole.size(), 394);
    const struct {
        qsizetype cut;
        QString doc;
        QString pdf;
    } cases[] = {
        {1, kDesignDoc, kDesignPdf},
        {58 + 26 + 40, kDesignDoc, kDesignPdf},   // inside the source record
        {58 + 26 + 86 + 50, kSourceDeck, kDesignPdf}, // inside the output record
        {394 - 44, kSourceDeck, kOutputDeck},        // before the end marker
        {393, kSourceDeck, kOutputDeck},
    };
    for (const auto &c : cases) {
        RebuildMainWindow();
        ExpectError([&] { RestoreFrom(whole.first(c.cut)); }, QStringLiteral("Stream read error"));
        ExpectEditTexts(c.doc, c.pdf);
    }
}

TEST_F(ControlState, EveryKeptKindOfValueAndTaggedFontsTravelThroughTheFile)
{
    test::ControlsForm controls = test::BuildControlsForm();
    RegisterApplicationComponent(*controls.form);
    // It has no object name, and the records expected below hold nothing for it: the store passes
    // over unnamed components.
    QWidget unnamed;
    RegisterApplicationComponent(unnamed);

    controls.cboQuality->setCurrentIndex(2);
    controls.rdoBest->setChecked(true);
    controls.chkOpenAfter->setChecked(true);
    controls.spnSlides->setValue(7);
    ControlFont titleFont = controls.btnTitleFont->controlFont();
    titleFont.font.setFamily(QStringLiteral("Noto Serif CJK SC"));
    titleFont.font.setPixelSize(19);
    titleFont.font.setItalic(true);
    titleFont.color = 0x000080FF;
    titleFont.charset = 134;
    // The changes above were made to a copy, so the button has them only from here on.
    controls.btnTitleFont->setControlFont(titleFont);
    main_.edtdocFilename->setText(kSourceDeck);
    StoreAppSettings(settingsPath());

    // Read back in the order the file keeps, a font record among the strings.
    auto file = std::make_unique<QFile>(settingsPath());
    ASSERT_TRUE(file->open(QIODevice::ReadOnly));
    TZarnReadStream reader(std::move(file));
    QStringList strings;
    // The main window gives 6 strings up to its second section mark. The controls form gives 8:
    // start mark, name, five properties and the section mark before the fonts. The loop must stop
    // there, because the font record that follows the button's name is not a string and needs
    // ReadFont.
    for (int i = 0; i < 6 + 8; ++i)
        strings.append(reader.ReadString());
    EXPECT_EQ(strings, QStringList({kFormStart, test::kMainFormName, "edtdocFilename,Text," + kSourceDeck,
                                    "edtpdffileName,Text," + kDesignPdf, kSection, kSection, kFormStart,
                                    test::kControlsFormName, "cboQuality,itemindex,2", "rdoFast,checked,False",
                                    "rdoBest,checked,True", "chkOpenAfter,checked,True", "spnSlides,Value,7",
                                    kSection}));
    EXPECT_EQ(reader.ReadString(), QStringLiteral("btnTitleFont"));
    ControlFont stored;
    reader.ReadFont(stored);
    EXPECT_EQ(stored.color, titleFont.color);
    EXPECT_EQ(reader.ReadString(), kSection);
    EXPECT_EQ(reader.ReadString(), kEnd);

    // Both forms are new and now registered in the opposite order to the blocks in the file. That
    // does no harm, since a block finds its form by name.
    controls = test::BuildControlsForm();
    RegisterApplicationComponent(*controls.form);
    RebuildMainWindow();
    RestoreAppSettings(settingsPath());
    EXPECT_EQ(main_.edtdocFilename->text(), kSourceDeck);
    EXPECT_EQ(controls.cboQuality->currentIndex(), 2);
    EXPECT_TRUE(controls.rdoBest->isChecked());
    EXPECT_FALSE(controls.rdoFast->isChecked());
    EXPECT_TRUE(controls.chkOpenAfter->isChecked());
    EXPECT_EQ(controls.spnSlides->value(), 7);
    const ControlFont restored = controls.btnTitleFont->controlFont();
    EXPECT_EQ(restored.font.family(), titleFont.font.family());
    EXPECT_EQ(restored.font.pixelSize(), 19);
    EXPECT_TRUE(restored.font.italic());
    EXPECT_EQ(restored.color, titleFont.color);
    EXPECT_EQ(restored.charset, 134);
}

// Only edtDirect is a child of the embedded form itself; edtInner belongs to the group box and
// must not appear. The expected records also begin directly with the property, without a start
// mark or form name.
TEST_F(ControlState, AFormInsideAnotherControlKeepsOnlyItsDirectChildControls)
{
    QWidget host;
    auto *embedded = new QWidget(&host);
    auto *direct = new QLineEdit(embedded);
    direct->setObjectName(QStringLiteral("edtDirect"));
    direct->setText(QStringLiteral("kept"));
    auto *box = new QGroupBox(embedded);
    box->setObjectName(QStringLiteral("grpInner"));
    auto *inner = new QLineEdit(box);
    inner->setObjectName(QStringLiteral("edtInner"));

    auto file = std::make_unique<QFile>(settingsPath());
    ASSERT_TRUE(file->open(QIODevice::WriteOnly));
    TZarnSaveSet(std::move(file)).SaveForm(*embedded);
    EXPECT_EQ(test::StringRecords(test::ReadWholeFile(settingsPath())),
              QStringList({"edtDirect,Text,kept", kSection, kSection}));
}

// Store and restore both refuse such a component. The restore spells the name in lower case, so
// the component is found first and the error comes from its kind, not from an unknown name, which
// would end the restore quietly.
TEST_F(ControlState, ANamedComponentThatIsNotAFormIsAnInvalidTypecast)
{
    QObject dataModule;
    dataModule.setObjectName(QStringLiteral("DataModule1"));
    RegisterApplicationComponent(dataModule);

    ExpectError([&] { StoreAppSettings(settingsPath()); }, QStringLiteral("Invalid class typecast"));
    ExpectError([&] { RestoreFrom(FileOf({kFormStart, "datamodule1", kSection, kSection, kEnd})); },
                QStringLiteral("Invalid class typecast"));
}

TEST_F(ControlState, AStoreThatCannotCreateTheFileNamesItAndTheReason)
{
    // A folder with the name of the settings file cannot be opened for writing, while the second
    // path fails because its parent folder does not exist.
    const QString folder = dir_.filePath(QStringLiteral("velloran.set"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString missing = dir_.filePath(QStringLiteral("no-such-folder/velloran.set"));
    for (const QString &path : {folder, missing}) {
        try {
            StoreAppSettings(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const AppError &error) {
            const QString prefix = QStringLiteral("Cannot create file \"%1\". ").arg(path);
            EXPECT_TRUE(error.message().startsWith(prefix)) << error.message().toStdString();
            // The wording of the reason depends on the system, so the test asks only that
            // something follows the prefix.
            EXPECT_GT(error.message().size(), prefix.size()) << "the system's reason";
        }
    }
    // The failed store must not have removed the folder or put a file in its place.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ControlState, ARestoreThatCannotOpenTheFileNamesItAndTheReason)
{
    // Something exists at the path but cannot be read as a file. Unlike a missing file, this is an
    // error.
    ASSERT_TRUE(QDir().mkdir(settingsPath()));
    try {
        RestoreAppSettings(settingsPath());
        ADD_FAILURE() << "no error";
    } catch (const AppError &error) {
        const QString prefix = QStringLiteral("Cannot open file \"%1\". ").arg(settingsPath());
        EXPECT_TRUE(error.message().startsWith(prefix)) << error.message().toStdString();
        EXPECT_GT(error.message().size(), prefix.size()) << "the system's reason";
    }
    ExpectEditTexts(kDesignDoc, kDesignPdf);
}

// Stands in for a disk that fills up part-way, which no real part does on demand.
class FailingSaveFile : public QSaveFile {
public:
    FailingSaveFile(const QString &name, qint64 bytesBeforeFailure) : QSaveFile(name), budget_(bytesBeforeFailure) {}

protected:
    // A write that does not fit is refused whole, and the budget stays as it was. A write that
    // fits exactly still passes, since only a larger length fails.
    qint64 writeData(const char *data, qint64 length) override
    {
        if (length > budget_)
            return -1;
        budget_ -= length;
        return QSaveFile::writeData(data, length);
    }

private:
    qint64 budget_;
};

TEST_F(ControlState, AStoreThatFailsPartWayKeepsThePreviousFile)
{
    const QByteArray previous = FileOf(WholeFileRecords());
    test::WriteWholeFile(settingsPath(), previous);
    main_.edtdocFilename->setText(QStringLiteral("D:\\new.ppt"));

    // A real failure after the first form's records: a named component that is
    // not a form.
    QObject dataModule;
    dataModule.setObjectName(QStringLiteral("DataModule1"));
    RegisterApplicationComponent(dataModule);
    EXPECT_THROW(StoreAppSettings(settingsPath()), AppError);
    EXPECT_EQ(test::ReadWholeFile(settingsPath()), previous);
    // QSaveFile writes to a temporary file and renames it on commit. A store that fails has to
    // drop that file as well as leave the old one alone.
    EXPECT_EQ(FilesIn(dir_), QStringList({"velloran.set"}));

    // The disk refusing bytes in the middle of a record.
    dataModule.setObjectName(QString());
    // The name was cleared so that the store skips the component and gets as far as the disk
    // error. The start mark and form name take 58 + 26 = 84 bytes, and the 62-byte source record
    // would bring that to 146, past the budget of 100.
    auto failing = std::make_unique<FailingSaveFile>(settingsPath(), 100);
    ASSERT_TRUE(failing->open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    ExpectError([&] { TZarnAppSaveSet store(std::move(failing)); }, QStringLiteral("Stream write error"));
    EXPECT_EQ(test::ReadWholeFile(settingsPath()), previous);
    EXPECT_EQ(FilesIn(dir_), QStringList({"velloran.set"}));

    // The same store with room for every byte replaces the file.
    auto roomy = std::make_unique<FailingSaveFile>(settingsPath(), 394);
    ASSERT_TRUE(roomy->open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // Creating this temporary object and letting it go does the whole store, commit included. The
    // new texts need 344 bytes, so the budget of 394 is enough.
    TZarnAppSaveSet{std::move(roomy)};
    EXPECT_EQ(test::StringRecords(test::ReadWholeFile(settingsPath())).at(2),
              QStringLiteral("edtdocFilename,Text,D:\\new.ppt"));
}

TEST(SettingsFileName, IsTheExecutablePathWithTheExtensionSet)
{
    // Holds only while the test program itself is called settings_tests.
    const QString name = SettingsFileName();
    EXPECT_TRUE(name.endsWith(QStringLiteral("/settings_tests.set"))) << name.toStdString();
}

} // namespace
} // namespace velloran

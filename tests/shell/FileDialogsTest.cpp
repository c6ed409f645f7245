/*
 * Checks how the open and save dialogs fill a line edit, and how "description|pattern" filters
 * become Qt's own form. The browse functions block until their dialog closes, so a test first
 * makes a driver, which acts on the dialog from inside that wait. The driver records how the
 * dialog looked before it runs the test's action. The assertions then compare this record and the
 * text left in the edit.
 */
#include "tests/shell/ElfFiles.h"
#include "tests/support/ModalCatcher.h"

#include "util/FileDialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velloran {
namespace {

const QString kFilter = QStringLiteral("*.ppt|*.ppt");
// Descriptions and patterns alternate, so this makes four entries. The third holds two globs, and
// the last has a bare star, which gives no extension to add.
const QString kSaveFilter = QStringLiteral("*.ppt|*.ppt|新格式|*.pptx|文档|*.pdf;*.PDF|所有文件|*");

void cancel(QFileDialog &dialog)
{
    dialog.reject();
}

TEST(QtNameFilters, TurnsDescriptionPatternPairsIntoQtFilters)
{
    EXPECT_EQ(QtNameFilters(QStringLiteral("*.ppt|*.ppt")), QStringLiteral("*.ppt (*.ppt)"));
    EXPECT_EQ(QtNameFilters(QStringLiteral("Presentations|*.ppt;*.pps|All files|*")),
              QStringLiteral("Presentations (*.ppt *.pps);;All files (*)"));
    EXPECT_EQ(QtNameFilters(QString()), QString());
}

// Only a plain extension counts: "*.tar.gz" gives ".tar.gz", while a wildcard in it ("*.pp?"), a
// lone star or a bare dot gives an empty text. In "(a) 文档 (*.odp)" the first parentheses belong to
// the description and must not be taken for the globs.
TEST(QtNameFilters, AnEntryNamesTheExtensionOfItsFirstGlob)
{
    const struct {
        const char *entry;
        const char *ext;
    } cases[] = {
        {"*.ppt (*.ppt)", ".ppt"},         {"演示文稿 (*.pptx *.ppt)", ".pptx"}, {"所有文件 (*)", ""},
        {"备份 (*.pp?)", ""},                {"压缩 (*.tar.gz)", ".tar.gz"},      {"no globs", ""},
        {"(a) 文档 (*.odp)", ".odp"},        {"任意 (*.)", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NameFilterExtension(QString::fromUtf8(c.entry)), QString::fromUtf8(c.ext)) << c.entry;
}

// GoogleTest builds a new fixture for each test, so no file or box text carries over from one to
// the next.
class FileDialogs : public testing::Test {
protected:
    QString path(const QString &name) const { return QDir(dir_.path()).filePath(name); }

    QTemporaryDir dir_;
    QLineEdit edit_;
};

TEST_F(FileDialogs, OpenDialogStartsOnTheBoxTextAndPutsTheChosenFullPath)
{
    const QString current = path(QStringLiteral("old.ppt"));
    const QString chosen = path(QStringLiteral("new deck.ppt"));
    test::writeFile(current, "old");
    test::writeFile(chosen, "new");
    edit_.setText(current);

    // The driver must exist before the browse call, which does not return while its dialog is
    // open.
    test::FileDialogDriver driver(test::chooseFile(chosen));
    EXPECT_TRUE(BrowseOpenFile(edit_, kFilter));
    // Stops here if no dialog came up, since the state would then hold nothing but defaults.
    ASSERT_TRUE(driver.opened());
    EXPECT_EQ(edit_.text(), chosen);

    const test::DialogState &state = driver.state();
    EXPECT_EQ(state.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(state.fileMode, QFileDialog::AnyFile) << "neither the file nor its folder has to exist";
    EXPECT_EQ(state.nameFilters, QStringList{QStringLiteral("*.ppt (*.ppt)")});
    EXPECT_EQ(state.selectedFiles, QStringList{current});
    EXPECT_TRUE(state.defaultSuffix.isEmpty());
    EXPECT_FALSE(state.hasOwner);
}

// The typed name has no folder. It ends up in the folder of the box's old text, although neither
// file exists.
TEST_F(FileDialogs, OpenDialogTakesANameThatNamesNoFile)
{
    edit_.setText(path(QStringLiteral("not there.ppt")));
    test::FileDialogDriver driver(test::chooseFile(QStringLiteral("typed.ppt")));
    EXPECT_TRUE(BrowseOpenFile(edit_, kFilter));
    EXPECT_EQ(driver.state().selectedFiles, QStringList{path(QStringLiteral("not there.ppt"))});
    EXPECT_EQ(edit_.text(), path(QStringLiteral("typed.ppt")));
}

TEST_F(FileDialogs, CancelLeavesEitherBoxAsItWas)
{
    edit_.setText(QStringLiteral("as typed"));
    {
        // A driver serves one dialog, so each browse call gets its own, and the block ends the
        // first before the second starts.
        test::FileDialogDriver driver(cancel);
        EXPECT_FALSE(BrowseOpenFile(edit_, kFilter));
        EXPECT_TRUE(driver.opened());
    }
    {
        test::FileDialogDriver driver(cancel);
        BrowseSaveFile(edit_, kSaveFilter);
        EXPECT_TRUE(driver.opened());
    }
    EXPECT_EQ(edit_.text(), QStringLiteral("as typed"));
}

// The entry chosen when the dialog opens follows the box's extension; a name
// typed with an extension an entry names keeps it, any other gets the one of
// the entry confirmed.
TEST_F(FileDialogs, SaveDialogKeepsATypedExtensionAndGivesOtherNamesTheChosenEntrys)
{
    // "talk.txt" becomes "talk.txt.ppt" because no entry names .txt, and "my.deck" gains .pptx for
    // the same reason. "deck.PPT" and "start.PPTX" show that case is ignored in the match. A start
    // with an unlisted extension, .odp, opens on the first entry.
    const struct {
        const char *start;
        const char *entryAtOpen;
        const char *entryChosen; // none: the one at opening stays
        const char *chosen;
        const char *expected;
    } cases[] = {
        {"start.ppt", "*.ppt (*.ppt)", nullptr, "report", "report.ppt"},
        {"start.ppt", "*.ppt (*.ppt)", nullptr, "twice.pptx", "twice.pptx"},
        {"start.ppt", "*.ppt (*.ppt)", nullptr, "deck.PPT", "deck.PPT"},
        {"start.ppt", "*.ppt (*.ppt)", "新格式 (*.pptx)", "my.deck.pdf", "my.deck.pdf"},
        {"start.ppt", "*.ppt (*.ppt)", "新格式 (*.pptx)", "my.deck", "my.deck.pptx"},
        {"start.ppt", "*.ppt (*.ppt)", nullptr, "talk.txt", "talk.txt.ppt"},
        {"start.PPTX", "新格式 (*.pptx)", nullptr, "report", "report.pptx"},
        {"start.pdf", "文档 (*.pdf *.PDF)", nullptr, "report.ppt", "report.ppt"},
        {"start.odp", "*.ppt (*.ppt)", nullptr, "report", "report.ppt"},
        {"start.ppt", "*.ppt (*.ppt)", "所有文件 (*)", "deck.PPT", "deck.PPT"},
        {"start.ppt", "*.ppt (*.ppt)", "所有文件 (*)", "report", "report"},
    };
    for (const auto &c : cases) {
        edit_.setText(path(QString::fromUtf8(c.start)));
        test::FileDialogDriver driver([&c](QFileDialog &dialog) {
            // The entry has to change while the dialog is still open, so before the name is
            // chosen.
            if (c.entryChosen)
                dialog.selectNameFilter(QString::fromUtf8(c.entryChosen));
            test::chooseFile(QString::fromUtf8(c.chosen))(dialog);
        });
        BrowseSaveFile(edit_, kSaveFilter);
        ASSERT_TRUE(driver.opened());
        // This is the entry from before the action ran, so a later choice in the same row does not
        // show here.
        EXPECT_EQ(driver.state().selectedNameFilter, QString::fromUtf8(c.entryAtOpen)) << c.start;
        EXPECT_EQ(edit_.text(), path(QString::fromUtf8(c.expected))) << c.chosen << " " << c.start;
        EXPECT_EQ(driver.state().acceptMode, QFileDialog::AcceptSave);
        EXPECT_TRUE(driver.state().defaultSuffix.isEmpty()) << "the dialog adds no extension of its own";
    }
}

// The conversion asks before it deletes an existing output, so the dialog
// does not ask as well.
TEST_F(FileDialogs, SaveDialogDoesNotAskBeforeOverwriting)
{
    const QString existing = path(QStringLiteral("existing.ppt"));
    test::writeFile(existing, "deck");
    // Were a question to appear, the catcher would answer it and record it, so the test would fail
    // below instead of hanging.
    test::MessageBoxCatcher boxes(QMessageBox::No);
    test::FileDialogDriver driver(test::chooseFile(existing));
    BrowseSaveFile(edit_, kSaveFilter);
    EXPECT_FALSE(driver.state().confirmsOverwrite);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(edit_.text(), existing);
}

} // namespace
} // namespace velloran

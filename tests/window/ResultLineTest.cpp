// After a conversion the window says in its result line what was written,
// where, and what the user should know.

#include "tests/shell/ModalCatcher.h"
#include "tests/support/TestDecks.h"
#include "tests/support/WindowConversion.h"

#include "app/MainWindow.h"
#include "app/ResultLine.h"
#include "convert/Progress.h"
#include "settings/ControlState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace velloran {
namespace {

const QString kMissingFamily = QStringLiteral("No Such Font 123");

class ResultLineTest : public testing::Test {
protected:
    void SetUp() override { QFile::remove(SettingsFileName()); }
    void TearDown() override { QFile::remove(SettingsFileName()); }

    QString path(const QString &name) const { return QDir(folder_.path()).filePath(name); }

    // A window with the deck and the output named, as the user types them.
    std::unique_ptr<TFrmwordtopdf> openWindow(const QString &deck) const
    {
        auto window = std::make_unique<TFrmwordtopdf>();
        window->show();
        sourceBox(*window)->setText(deck);
        window->findChild<QLineEdit *>(QStringLiteral("edtpdffileName"))->setText(output());
        return window;
    }

    static QLineEdit *sourceBox(const TFrmwordtopdf &window)
    {
        return window.findChild<QLineEdit *>(QStringLiteral("edtdocFilename"));
    }

    static ResultLine *resultLine(const TFrmwordtopdf &window) { return window.findChild<ResultLine *>(); }

    QString output() const { return path(QStringLiteral("pictures.ppt")); }

    QTemporaryDir folder_;
};

// Enter in the source box starts the conversion, as 转换 would.
bool convertByEnter(TFrmwordtopdf &window, QLineEdit *box)
{
    QSignalSpy ended(&window, &TFrmwordtopdf::conversionEnded);
    QTest::keyClick(box, Qt::Key_Return);
    return !ended.isEmpty() || ended.wait(test::kConversionWaitMs);
}

TEST_F(ResultLineTest, SaysWhatWasWrittenWhereAndWhatWasLeftOutKeptOrMissing)
{
    const auto textDeck = [this] {
        const test::TextBox box{kMissingFamily, QStringLiteral("Velloran 字体"), 24, 1000, 1000, 20000, 3000};
        return test::makeTextDeck(folder_.path(), QStringLiteral("fonts.pptx"), {box});
    };
    const struct {
        const char *label;
        std::function<QString()> deck;
        bool stopWhileBuilding;
        int slides; // in the output
        QString summary;
        QString notes;
    } cases[] = {
        {"fifteen slides", [this] { return test::makeDeck(folder_.path(), QStringLiteral("fifteen.ppt"), 15); }, false,
         10, QStringLiteral("已转换 10/15 张幻灯片 →"), QStringLiteral("只转换了前 10 张，其余 5 张未转换")},
        {"stopped while building", [this] { return test::makeDeck(folder_.path(), QStringLiteral("four.ppt"), 4); },
         true, 1, QStringLiteral("已转换 1/4 张幻灯片 →"), QStringLiteral("已终止，保留已转换的 1 张幻灯片")},
        {"a family missing", textDeck, false, 1, QStringLiteral("已转换 1/1 张幻灯片 →"),
         QStringLiteral("字体 \"%1\" 未安装，文字的换行可能与原稿不同").arg(kMissingFamily)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(output());
        const std::unique_ptr<TFrmwordtopdf> window = openWindow(c.deck());
        bool stopAsked = false;
        // On the job's thread, as the first picture slide is being made: a
        // stop as the user's confirmed one.
        window->progress().SetJobPhaseObserver([&](JobPhase phase) {
            if (c.stopWhileBuilding && phase == JobPhase::Build && !std::exchange(stopAsked, true))
                window->progress().RequestStop();
        });
        const test::MessageBoxCatcher boxes;
        ASSERT_TRUE(convertByEnter(*window, sourceBox(*window)));
        window->progress().SetJobPhaseObserver({});

        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
        const ResultLine *line = resultLine(*window);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->report().summary, c.summary);
        EXPECT_EQ(line->report().output, output());
        EXPECT_EQ(line->report().notes, c.notes);
        EXPECT_EQ(line->toolTip(), line->report().text());
        EXPECT_TRUE(line->text().contains(QStringLiteral("href"))) << "links open the output and its folder";
        EXPECT_EQ(test::slideCountOf(output()), c.slides);
    }
}

} // namespace
} // namespace velloran

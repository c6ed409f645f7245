/*
 * Drives the real TFrmwordtopdf form with synthetic Qt mouse, key, drag and drop events and checks
 * what the user would see: text in the boxes, message boxes, file dialogs, focus and window state.
 * Controls are found by object name, so those names are part of what the tests fix. A test sets up
 * its message box catcher or file dialog driver before the action that opens the box or dialog,
 * then reads back what was recorded. Closing a window writes a settings file that the next window
 * reads, so the fixture clears that file around each test, and tests of restoring make two windows
 * in turn.
 */
#include "tests/support/EventWait.h"
#include "tests/support/ModalCatcher.h"

#include "app/MainWindow.h"
#include "convert/ConversionJob.h"
#include "platform/properties/Components.h"
#include "settings/ControlState.h"
#include "util/Files.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace velloran {
namespace {

// The buttons' lower edge is at 133 + 25 = 158, so the row fits inside the height of 209.
constexpr QSize kClientSize{525, 209};
using test::kEventWaitMs;
// Compared as a whole list, so order counts as well as wording; the first entry must also be the
// one selected when the source dialog opens.
const QStringList kOpenFilters{
    QStringLiteral("演示文稿 (*.ppt *.pptx *.pps *.ppsx *.pot *.potx *.odp *.fodp *.otp)"),
    QStringLiteral("*.ppt (*.ppt)"), QStringLiteral("所有文件 (*)")};

// Each test starts without a settings file beside the test program and
// leaves none behind.
class MainWindow : public testing::Test {
protected:
    // Cleared before as well as after, since an interrupted run gets no TearDown. A leftover file
    // would fill the source box, and tests that expect the empty-source error would then fail.
    void SetUp() override { removeSettings(); }
    void TearDown() override { removeSettings(); }

    static void removeSettings()
    {
        // The path can hold a file, written by a closing window, or a folder, made by the test of
        // a failing store. QFile::remove does not delete a folder, so both calls are needed. Their
        // results are ignored because finding nothing there is the normal case.
        const QString settings = SettingsFileName();
        QFile::remove(settings);
        QDir(settings).removeRecursively();
    }

    template <typename T>
    T *control(const TFrmwordtopdf &window, const char *name)
    {
        // Searches all descendants, so a control inside a group box is found from the window. The
        // type must match as well as the name; asking for QWidget accepts any widget kind.
        T *found = window.findChild<T *>(QLatin1String(name));
        // ASSERT_NE works only in functions returning void, so a missing control is recorded as a
        // failure and null is still returned. A caller that dereferences the result at once would
        // crash after that message.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QLineEdit *edit(const TFrmwordtopdf &window, const char *name) { return control<QLineEdit>(window, name); }
    QPushButton *button(const TFrmwordtopdf &window, const char *name) { return control<QPushButton>(window, name); }
};

TEST_F(MainWindow, CaptionCarriesTheProgramVersionAndCreationShowsNoBox)
{
    // Set up before the window, so that a box shown during construction is caught too.
    test::MessageBoxCatcher catcher;
    const TFrmwordtopdf window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velloran V1.1"));
    EXPECT_EQ(window.objectName(), QStringLiteral("Frmwordtopdf"));
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Velloran"));
    EXPECT_TRUE(catcher.boxes().empty());
}

TEST_F(MainWindow, IsTheApplicationsRegisteredForm)
{
    TFrmwordtopdf window;
    // Compares addresses: the lookup must return this very object. The window is never shown, so
    // construction alone has to register it.
    EXPECT_EQ(FindApplicationComponent(u"Frmwordtopdf"), &window);
}

// One size at every start, the first and those after it, and no resizing:
// the controls keep their places. The offscreen platform draws no frame.
TEST_F(MainWindow, HasOneSizeCentredWithCloseButtonOnly)
{
    // The close at the end of the first pass stores settings, so the second window starts with a
    // settings file present and must still come up at the same size.
    for (const char *start : {"first", "after a stored close"}) {
        TFrmwordtopdf window;
        window.show();
        EXPECT_EQ(window.size(), kClientSize) << start;
        EXPECT_EQ(window.minimumSize(), window.maximumSize()) << start;
        // Equal minimum and maximum sizes make Qt clamp this request, so 700 by 260 must leave the
        // window at 525 by 209.
        window.resize(700, 260);
        EXPECT_EQ(window.size(), kClientSize) << start;
        // QRect::center() rounds to whole pixels, so odd and even sizes can differ by one on each
        // axis; a Manhattan length of 2 allows for exactly that.
        const QPoint offCentre = window.frameGeometry().center() - window.screen()->availableGeometry().center();
        EXPECT_LE(offCentre.manhattanLength(), 2) << start;
        window.close();
    }

    TFrmwordtopdf window;

    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(MainWindow, ControlsHaveTheirNamesKindsParentsCaptionsAndPlaces)
{
    TFrmwordtopdf window;
    const int clientWidth = window.width();
    // Geometry is relative to the parent. The two edit boxes share {16, 24, 401, 20}, yet the
    // second sits 55 pixels lower in the window because GroupBox2 starts at y = 55. The rows stand
    // in creation order, which is checked at the end, so a new control needs its row in the right
    // position.
    const struct {
        const char *name;
        const char *kind;
        const char *parent;
        const char *caption;
        QRect geometry;
    } rows[] = {
        {"GroupBox1", "QGroupBox", "Frmwordtopdf", "选择PPT文件", {0, 0, clientWidth, 55}},
        {"edtdocFilename", "QLineEdit", "GroupBox1", "", {16, 24, 401, 20}},
        {"btnselword", "QPushButton", "GroupBox1", "浏览", {424, 24, 75, 25}},
        {"GroupBox2", "QGroupBox", "Frmwordtopdf", "选择输出的PPT", {0, 55, clientWidth, 55}},
        {"edtpdffileName", "QLineEdit", "GroupBox2", "", {16, 24, 401, 20}},
        {"btnsavepdf", "QPushButton", "GroupBox2", "浏览", {424, 24, 75, 25}},
        {"btnexp", "QPushButton", "Frmwordtopdf", "转换", {178, 133, 75, 25}},
        {"Button1", "QPushButton", "Frmwordtopdf", "帮助", {293, 133, 75, 25}},
        {"btnexit", "QPushButton", "Frmwordtopdf", "退出", {408, 133, 75, 25}},
    };
    QStringList creationOrder;
    for (const auto &row : rows) {
        auto *widget = control<QWidget>(window, row.name);
        // The lines below dereference the widget, so the test stops here if it is missing.
        ASSERT_NE(widget, nullptr);
        creationOrder << QLatin1String(row.name);
        // Compares the exact meta-object class name, so a subclass with its own Q_OBJECT macro
        // would fail even though it is still a QLineEdit or QPushButton.
        EXPECT_STREQ(widget->metaObject()->className(), row.kind) << row.name;
        EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(row.parent)) << row.name;
        EXPECT_EQ(widget->geometry(), row.geometry) << row.name;
        EXPECT_EQ(widget->font(), window.font()) << row.name;
        QString caption;
        // Each kind keeps its caption in a different property. For an edit box it is the text,
        // which must be empty because no settings were restored.
        if (auto *box = qobject_cast<QGroupBox *>(widget))
            caption = box->title();
        else if (auto *push = qobject_cast<QPushButton *>(widget))
            caption = push->text();
        else if (auto *line = qobject_cast<QLineEdit *>(widget))
            caption = line->text();
        EXPECT_EQ(caption, QString::fromUtf8(row.caption)) << row.name;
        if (auto *push = qobject_cast<QPushButton *>(widget)) {
            // In a Qt dialog a focused auto-default button becomes the default one, which would
            // take Enter away from btnexp. With the property off, btnexp stays the default
            // wherever the focus is.
            EXPECT_FALSE(push->autoDefault()) << row.name;
            EXPECT_EQ(push->isDefault(), push->objectName() == QLatin1String("btnexp")) << row.name;
        }
    }
    // Not a widget, so it has no row in the table. It is looked up among direct children only and
    // comes last in the expected order.
    QObject *skin = window.findChild<QObject *>(QStringLiteral("SkinData1"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(skin, nullptr);
    EXPECT_FALSE(skin->isWidgetType());
    creationOrder << QStringLiteral("SkinData1");

    // Nine controls and then SkinData1: an extra, missing or reordered component makes the lists
    // differ.
    QStringList components;
    for (const QObject *component : OwnedComponents(window))
        components << component->objectName();
    EXPECT_EQ(components, creationOrder);
}

TEST_F(MainWindow, WindowFontIsASongFaceOfTwelvePixels)
{
    const TFrmwordtopdf window;
    EXPECT_EQ(window.font().family(), QStringLiteral("宋体"));
    // QFont::pixelSize() returns -1 for a font set in points, so this also requires the size to be
    // given in pixels.
    EXPECT_EQ(window.font().pixelSize(), 12);
    // family() only repeats the name asked for; QFontInfo tells which installed face is used in
    // its place. Either of two substitutes is accepted, and a fallback to any other face fails.
    const QString resolved = QFontInfo(window.font()).family();
    EXPECT_TRUE(resolved == QStringLiteral("AR PL SungtiL GB") || resolved == QStringLiteral("Noto Serif CJK SC"))
        << resolved.toStdString();
}

TEST_F(MainWindow, ShowsTheApplicationIcon)
{
    const TFrmwordtopdf window;
    // QIcon may return a smaller pixmap than requested, so the size check below shows that an
    // image is really available at 32 pixels.
    const QImage icon = window.windowIcon().pixmap(QSize(32, 32)).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
}

// As the controls stand, starting in the source box.
TEST_F(MainWindow, TabVisitsTheControlsInTheKeyboardOrder)
{
    TFrmwordtopdf window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The first name is repeated at the end to check that Tab wraps from btnexit back to the
    // source box.
    const char *const order[] = {"edtdocFilename", "btnselword", "edtpdffileName", "btnsavepdf",
                                 "btnexp",         "Button1",    "btnexit",        "edtdocFilename"};
    EXPECT_EQ(QApplication::focusWidget(), edit(window, "edtdocFilename"));
    // Starts at 1 because entry 0 is the focus before any key. The key goes to whichever widget
    // has the focus, so one wrong step throws off the steps after it.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(order[i])) << "after " << order[i - 1];
    }
}

// Enter in either box presses 转换, the default button; without a source
// that shows its error. Escape does nothing.
TEST_F(MainWindow, EnterInEitherBoxPressesConvert)
{
    TFrmwordtopdf window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const char *box : {"edtdocFilename", "edtpdffileName"}) {
        // Return is the main key and Enter the one on the keypad; Qt reports them as different
        // keys, so both are tried.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            // A new catcher for each key press, so that the count of one below belongs to that
            // press alone.
            test::MessageBoxCatcher boxes;
            edit(window, box)->setFocus();
            QTest::keyClick(edit(window, box), key);
            const auto shown = boxes.boxes();
            if (key == Qt::Key_Escape) {
                EXPECT_TRUE(shown.empty()) << box;
                continue;
            }
            ASSERT_EQ(shown.size(), 1u) << box << " " << key;
            EXPECT_EQ(shown.front().text, QStringLiteral("word文档文件不能为空.")) << box;
        }
    }
    // Escape closes an ordinary Qt dialog; here the window must still be open after Escape was
    // pressed in both boxes.
    EXPECT_TRUE(window.isVisible());
}

// The captions stay as written: the keys are named in the tooltips.
TEST_F(MainWindow, KeysPressTheButtonsTheirTooltipsName)
{
    TFrmwordtopdf window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // btnexit has to stay last: its key closes the window, which the other cases need active. F1
    // is a second key for Button1 and the tooltip need not mention it.
    const struct {
        const char *button;
        QKeySequence keys;
        bool named; // in the button's tooltip
    } cases[] = {
        {"btnselword", QKeySequence(Qt::ALT | Qt::Key_B), true}, {"btnsavepdf", QKeySequence(Qt::ALT | Qt::Key_S), true},
        {"btnexp", QKeySequence(Qt::ALT | Qt::Key_C), true},     {"Button1", QKeySequence(Qt::ALT | Qt::Key_H), true},
        {"Button1", QKeySequence(Qt::Key_F1), false},            {"btnexit", QKeySequence(Qt::ALT | Qt::Key_X), true},
    };
    for (const auto &c : cases) {
        // The offscreen platform activates no window when a dialog closes.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << c.button;
        // Both helpers are present for each case because the keys lead to different things: the
        // browse buttons open file dialogs, while convert without a source and help without a help
        // file show message boxes.
        const test::MessageBoxCatcher boxes;
        const test::FileDialogDriver dialogs([](QFileDialog &dialog) { dialog.reject(); });
        QSignalSpy pressed(button(window, c.button), &QPushButton::clicked);
        QTest::keySequence(&window, c.keys);
        // A button's own shortcut presses it as a click animates it.
        EXPECT_TRUE(!pressed.isEmpty() || pressed.wait(kEventWaitMs)) << c.button;
        if (c.named) {
            EXPECT_TRUE(button(window, c.button)->toolTip().contains(c.keys.toString(QKeySequence::NativeText)))
                << c.button;
        }
    }
    EXPECT_FALSE(window.isVisible()) << "退出 closed it";
}

// A box stands over the window whose command it belongs to: with two windows
// open, a conversion that finds the work folder held says so over its own.
TEST_F(MainWindow, ABoxStandsOverTheWindowItBelongsTo)
{
    TFrmwordtopdf first;
    TFrmwordtopdf second;
    first.show();
    second.show();
    // Held until the end of the test, so both windows are refused. Neither has a source, yet the
    // box speaks of the work folder and not of the empty name: the folder is checked before the
    // source.
    const WorkFolderLock held;
    // The window shown last is tried first and the earlier one second, so an owner fixed to either
    // window would fail one of the passes.
    for (TFrmwordtopdf *window : {&second, &first}) {
        test::MessageBoxCatcher boxes;
        QTest::mouseClick(button(*window, "btnexp"), Qt::LeftButton);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(boxes.boxes().front().text.startsWith(QStringLiteral("另一个转换正在使用工作文件夹")));
        EXPECT_EQ(boxes.boxes().front().owner, window);
    }
}

// An error must leave the form usable: after the box is answered the window is still open and the
// convert button can be pressed again.
TEST_F(MainWindow, ConvertWithoutSourceShowsTheErrorAndTheWindowGoesOn)
{
    TFrmwordtopdf window;
    window.show();
    test::MessageBoxCatcher catcher;
    QTest::mouseClick(button(window, "btnexp"), Qt::LeftButton);
    ASSERT_EQ(catcher.boxes().size(), 1u);
    const test::CapturedBox &box = catcher.boxes().front();
    EXPECT_EQ(box.caption, QStringLiteral("Velloran"));
    EXPECT_EQ(box.text, QStringLiteral("word文档文件不能为空."));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(button(window, "btnexp")->isEnabled());
}

TEST_F(MainWindow, HelpWithoutAHelpFileShowsFileNotFound)
{
    // The help file is looked for beside the program under the same base name, so a program named
    // tests.exe would look for tests.chm.
    const QString helpFile = ChangeFileExt(GetAppPath(), QStringLiteral(".chm"));
    // A precondition, not a result: if the file existed, the error expected below would not be the
    // right outcome.
    ASSERT_FALSE(QFile::exists(helpFile));
    TFrmwordtopdf window;
    window.show();
    test::MessageBoxCatcher catcher;
    QTest::mouseClick(button(window, "Button1"), Qt::LeftButton);
    ASSERT_EQ(catcher.boxes().size(), 1u);
    // The title and the path are joined without a separator.
    EXPECT_EQ(catcher.boxes().front().caption, QStringLiteral("打开文件") + helpFile);
    EXPECT_EQ(catcher.boxes().front().text, QStringLiteral("文件找不到！"));
    EXPECT_TRUE(window.isVisible());
}

class MainWindowBrowse : public MainWindow {
protected:
    // Only builds a name inside the temporary folder. The decks named in these tests are never
    // created, so the tests work on names and not on contents.
    QString path(const QString &name) const { return QDir(dir_.path()).filePath(name); }

    // Each test gets its own fixture object and so its own folder, which is deleted along with it.
    QTemporaryDir dir_;
};

// The source dialog shows every deck the office reads first; the output
// dialog offers what the conversion writes, PowerPoint 97-2003 first.
TEST_F(MainWindowBrowse, DialogsOfferEveryDeckAndEveryOutput)
{
    TFrmwordtopdf window;
    window.show();
    const struct {
        const char *button;
        QStringList filters;
    } cases[] = {
        {"btnselword", kOpenFilters},
        {"btnsavepdf",
         {QStringLiteral("*.ppt (*.ppt)"), QStringLiteral("PowerPoint 演示文稿 (*.pptx)"),
          QStringLiteral("OpenDocument 演示文稿 (*.odp)"), QStringLiteral("PDF 文档 (*.pdf)")}},
    };
    for (const auto &c : cases) {
        test::FileDialogDriver driver([](QFileDialog &dialog) { dialog.reject(); });
        QTest::mouseClick(button(window, c.button), Qt::LeftButton);
        ASSERT_TRUE(driver.opened()) << c.button;
        // The state is read after the dialog was rejected and the click returned, so the driver
        // has to keep a record of its own.
        EXPECT_EQ(driver.state().nameFilters, c.filters) << c.button;
        EXPECT_EQ(driver.state().selectedNameFilter, c.filters.front()) << c.button;
    }
}

// A source chosen or given on the command line proposes an output beside
// it while the output box is empty or holds an earlier proposal; a name of
// the user's, or one restored from the last session, stays.
TEST_F(MainWindowBrowse, ASourceProposesItsOwnOutputUnlessTheBoxHoldsAName)
{
    const QString deck = path(QStringLiteral("季度 报告.v2.pptx"));
    // Only the last ending is replaced: .pptx goes, .v2 stays as part of the name, then _图片版 and
    // .ppt are added. The space and the Chinese characters pass through unchanged.
    const QString proposed = path(QStringLiteral("季度 报告.v2_图片版.ppt"));
    const QString named = path(QStringLiteral("named.pptx"));
    const std::function<void(TFrmwordtopdf &)> ways[] = {
        [&](TFrmwordtopdf &w) {
            test::FileDialogDriver driver(test::chooseFile(deck));
            QTest::mouseClick(button(w, "btnselword"), Qt::LeftButton);
        },
        [&](TFrmwordtopdf &w) { w.openDeck(deck); },
    };
    // nameOutput puts the output box into its starting state and kept tells whether that name must
    // survive. For an earlier source the box first holds earlier_图片版.ppt, which the new source
    // must replace.
    const struct {
        const char *how;
        std::function<void(TFrmwordtopdf &)> nameOutput;
        bool kept;
    } outputs[] = {
        {"none", [](TFrmwordtopdf &) {}, false},
        {"proposed for an earlier source", [&](TFrmwordtopdf &w) { w.openDeck(path(QStringLiteral("earlier.odp"))); },
         false},
        {"restored", [&](TFrmwordtopdf &w) { edit(w, "edtpdffileName")->setText(named); }, true},
        {"typed", [&](TFrmwordtopdf &w) { QTest::keyClicks(edit(w, "edtpdffileName"), named); }, true},
        {"chosen",
         [&](TFrmwordtopdf &w) {
             test::FileDialogDriver driver(test::chooseFile(named));
             QTest::mouseClick(button(w, "btnsavepdf"), Qt::LeftButton);
         },
         true},
    };
    // Two ways of setting the source times five output states gives ten runs, each with a window
    // of its own.
    for (const auto &setSource : ways) {
        for (const auto &output : outputs) {
            TFrmwordtopdf window;
            window.show();
            // The output must be named before the source is set, because setting the source is
            // what decides between keeping and proposing.
            output.nameOutput(window);
            setSource(window);
            EXPECT_EQ(edit(window, "edtdocFilename")->text(), deck) << output.how;
            EXPECT_EQ(edit(window, "edtpdffileName")->text(), output.kept ? named : proposed) << output.how;
        }
    }
}

// A window made again restores the stored names first; a deck then given, as
// "open with" gives it, takes the source box and keeps the stored output,
// one the conversion refused included, which it names again only when 转换
// is pressed. An empty one gets a proposal.
TEST_F(MainWindowBrowse, ADeckGivenAfterTheRestoreKeepsTheStoredOutput)
{
    const QString deck = path(QStringLiteral("given.odp"));
    const struct {
        const char *label;
        QString stored;
        QString expected;
    } cases[] = {
        {"empty", QString(), path(QStringLiteral("given_图片版.ppt"))},
        {"named", path(QStringLiteral("stored out.ppt")), path(QStringLiteral("stored out.ppt"))},
        {"refused", path(QStringLiteral("x.docx")), path(QStringLiteral("x.docx"))},
    };
    for (const auto &c : cases) {
        {
            // This window exists only to store the names. It is closed, which writes the settings,
            // and destroyed before the next one is made.
            TFrmwordtopdf window;
            window.show();
            edit(window, "edtdocFilename")->setText(path(QStringLiteral("stored.ppt")));
            edit(window, "edtpdffileName")->setText(c.stored);
            window.close();
        }
        // In place before the window is made, so a box from either the restore or openDeck would
        // be caught.
        test::MessageBoxCatcher catcher;
        TFrmwordtopdf window;
        window.openDeck(deck);
        EXPECT_TRUE(catcher.boxes().empty()) << c.label;
        EXPECT_EQ(edit(window, "edtdocFilename")->text(), deck) << c.label;
        EXPECT_EQ(edit(window, "edtpdffileName")->text(), c.expected) << c.label;
    }
}

// What a file manager drags: the files' addresses, and the same as text.
std::unique_ptr<QMimeData> DraggedFiles(const QList<QUrl> &urls)
{
    // Carries both forms because a plain QLineEdit accepts dropped text: with the text present, a
    // box that took it instead of the file would show a file URL and fail.
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    QStringList text;
    for (const QUrl &url : urls)
        text << url.toString();
    data->setText(text.join(QLatin1Char('\n')));
    return data;
}

// Drags the data onto the widget; whether it accepted the drop.
bool DropOn(QWidget *target, const QMimeData &data)
{
    // Sends the events in Qt's own order: enter, move, drop. The drop goes only to a target that
    // accepted the enter, so a refusal there ends the drag with false. The events store just a
    // pointer to the data, which the caller must keep alive during the call.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// A deck dropped on the output box names the output; anywhere else it is the
// source, whose output is proposed when none is named.
TEST_F(MainWindowBrowse, ADroppedDeckReplacesTheNameOfTheBoxItLandsOn)
{
    // In a URL a bare # starts a fragment, so this name comes back whole only if it is converted
    // properly from URL to local path.
    const QString deck = path(QStringLiteral("拖入的 deck #x.ppt"));
    const QString other = path(QStringLiteral("second.odp"));
    const struct {
        const char *target; // a control, or the window itself
        const char *source;
        const char *output;
    } cases[] = {
        {"edtdocFilename", "dropped", "proposed"},
        {"edtpdffileName", "typed source", "dropped"},
        {"Frmwordtopdf", "dropped", "proposed"},
        {"GroupBox2", "dropped", "proposed"},
    };
    // Two files are dropped together and only the first may be used; second.odp must appear in
    // neither box.
    const std::unique_ptr<QMimeData> data =
        DraggedFiles({QUrl::fromLocalFile(deck), QUrl::fromLocalFile(other)});
    for (const auto &c : cases) {
        TFrmwordtopdf window;
        window.show();
        // Text already in the box shows that a drop replaces it. The usual text drop of a line
        // edit would insert into it instead.
        edit(window, "edtdocFilename")->setText(QStringLiteral("typed source"));
        // findChild searches below the window and never returns the window itself, so that case is
        // handled apart.
        QWidget *target = window.objectName() == QLatin1String(c.target) ? &window : control<QWidget>(window, c.target);
        // The window takes what its children leave, as Qt passes a drop up.
        while (!target->acceptDrops())
            target = target->parentWidget();
        ASSERT_TRUE(DropOn(target, *data)) << c.target;
        // Turns the table's words into names: dropped is the deck's full path, proposed is the
        // name derived from it, and anything else, such as typed source, stands for itself.
        const auto expected = [&](const char *what) {
            const QString text = QString::fromUtf8(what);
            return text == QLatin1String("dropped")    ? deck
                   : text == QLatin1String("proposed") ? path(QStringLiteral("拖入的 deck #x_图片版.ppt"))
                                                       : text;
        };
        EXPECT_EQ(edit(window, "edtdocFilename")->text(), expected(c.source)) << c.target;
        EXPECT_EQ(edit(window, "edtpdffileName")->text(), expected(c.output)) << c.target;
    }
}

// Only local files are names: a web address dropped on a box is text, as
// before, and the window takes none.
TEST_F(MainWindowBrowse, AnAddressThatIsNoLocalFileIsNoName)
{
    TFrmwordtopdf window;
    window.show();
    const std::unique_ptr<QMimeData> data = DraggedFiles({QUrl(QStringLiteral("https://example.com/deck.ppt"))});
    EXPECT_FALSE(DropOn(&window, *data));
    EXPECT_TRUE(edit(window, "edtdocFilename")->text().isEmpty());
    QLineEdit *source = edit(window, "edtdocFilename");
    // The box itself still accepts the drag as ordinary text, and since that is no file name, no
    // output is proposed from it.
    EXPECT_TRUE(DropOn(source, *data));
    EXPECT_EQ(source->text(), QStringLiteral("https://example.com/deck.ppt"));
    EXPECT_TRUE(edit(window, "edtpdffileName")->text().isEmpty());
}

TEST_F(MainWindowBrowse, BrowseButtonsAndDoubleClicksOpenTheirDialogs)
{
    TFrmwordtopdf window;
    window.show();
    // The rows share one window and run in order. The last row depends on the one before: the box
    // then holds twice.pptx, so the dialog opens on that type and the bare name report becomes
    // report.pptx. A name that already has its ending, such as twice.pptx, gets no second one.
    const struct {
        const char *what;
        std::function<void(TFrmwordtopdf &)> trigger;
        const char *box;
        // Typed into the box first, for the dialog to open on; none leaves
        // the box as it is.
        const char *typed;
        QFileDialog::AcceptMode mode;
        const char *chosen;
        const char *expected;
    } cases[] = {
        {"source button", [&](TFrmwordtopdf &w) { QTest::mouseClick(button(w, "btnselword"), Qt::LeftButton); },
         "edtdocFilename", nullptr, QFileDialog::AcceptOpen, "deck.pptx", "deck.pptx"},
        {"source double click", [&](TFrmwordtopdf &w) { QTest::mouseDClick(edit(w, "edtdocFilename"), Qt::LeftButton); },
         "edtdocFilename", "typed.ppt", QFileDialog::AcceptOpen, "chosen.ppt", "chosen.ppt"},
        {"output button", [&](TFrmwordtopdf &w) { QTest::mouseClick(button(w, "btnsavepdf"), Qt::LeftButton); },
         "edtpdffileName", nullptr, QFileDialog::AcceptSave, "twice.pptx", "twice.pptx"},
        // The dialog opens on the type of the name the box has.
        {"output double click", [&](TFrmwordtopdf &w) { QTest::mouseDClick(edit(w, "edtpdffileName"), Qt::LeftButton); },
         "edtpdffileName", nullptr, QFileDialog::AcceptSave, "report", "report.pptx"},
    };
    for (const auto &c : cases) {
        if (c.typed)
            edit(window, c.box)->setText(path(QString::fromUtf8(c.typed)));
        test::FileDialogDriver driver(test::chooseFile(path(QString::fromUtf8(c.chosen))));
        c.trigger(window);
        ASSERT_TRUE(driver.opened()) << c.what;
        EXPECT_EQ(driver.state().acceptMode, c.mode) << c.what;
        if (c.typed) {
            // Expects the typed name and not the chosen one, so the recorded state is the dialog
            // as it opened, before the driver picked a file.
            EXPECT_EQ(driver.state().selectedFiles, QStringList{path(QString::fromUtf8(c.typed))}) << c.what;
        }
        if (c.mode == QFileDialog::AcceptOpen) {
            EXPECT_EQ(driver.state().nameFilters, kOpenFilters) << c.what;
        }
        EXPECT_EQ(edit(window, c.box)->text(), path(QString::fromUtf8(c.expected))) << c.what;
    }
}

TEST_F(MainWindowBrowse, CancelledDialogsLeaveTheBoxes)
{
    TFrmwordtopdf window;
    window.show();
    // Neither text is a path or has an ending, so any tidying, completing or proposing on cancel
    // would show up as a change.
    edit(window, "edtdocFilename")->setText(QStringLiteral("source as typed"));
    edit(window, "edtpdffileName")->setText(QStringLiteral("output as typed"));
    for (const char *name : {"btnselword", "btnsavepdf"}) {
        test::FileDialogDriver driver([](QFileDialog &dialog) { dialog.reject(); });
        QTest::mouseClick(button(window, name), Qt::LeftButton);
        EXPECT_TRUE(driver.opened()) << name;
    }
    EXPECT_EQ(edit(window, "edtdocFilename")->text(), QStringLiteral("source as typed"));
    EXPECT_EQ(edit(window, "edtpdffileName")->text(), QStringLiteral("output as typed"));
}

// Every way of closing stores the two boxes; the next window has them back
// before it is shown.
TEST_F(MainWindow, ClosingStoresTheBoxesAndTheNextWindowRestoresThem)
{
    const std::function<void(TFrmwordtopdf &)> closers[] = {
        [this](TFrmwordtopdf &w) { QTest::mouseClick(button(w, "btnexit"), Qt::LeftButton); },
        [](TFrmwordtopdf &w) { w.close(); },
    };
    int n = 0;
    for (const auto &close : closers) {
        // The number differs between passes, 0 and then 1, so the second way of closing cannot
        // pass on names stored by the first. It is increased only after the output name is built,
        // so both names share it.
        const QString source = QStringLiteral("/decks/源文件 %1.ppt").arg(n);
        const QString output = QStringLiteral("/decks/输出 %1.ppt").arg(n++);
        {
            TFrmwordtopdf window;
            window.show();
            edit(window, "edtdocFilename")->setText(source);
            edit(window, "edtpdffileName")->setText(output);
            close(window);
            EXPECT_FALSE(window.isVisible());
        }
        ASSERT_TRUE(QFile::exists(SettingsFileName()));
        // Never shown, so the names must already be back when construction ends.
        const TFrmwordtopdf next;
        EXPECT_EQ(edit(next, "edtdocFilename")->text(), source);
        EXPECT_EQ(edit(next, "edtpdffileName")->text(), output);
    }
}

TEST_F(MainWindow, AStoreThatFailsIsShownAndTheWindowStillCloses)
{
    // Made before the folder is put in place, so only the store on closing meets the obstacle, not
    // the restore.
    TFrmwordtopdf window;
    window.show();
    // A folder where the settings file would go: the store cannot write it.
    ASSERT_TRUE(QDir().mkpath(SettingsFileName()));
    test::MessageBoxCatcher catcher;
    QTest::mouseClick(button(window, "btnexit"), Qt::LeftButton);
    ASSERT_EQ(catcher.boxes().size(), 1u);
    EXPECT_EQ(catcher.boxes().front().caption, QStringLiteral("Velloran"));
    EXPECT_EQ(catcher.boxes().front().icon, QMessageBox::Critical);
    // The wording is left open; the box only has to say something.
    EXPECT_FALSE(catcher.boxes().front().text.isEmpty());
    // A failed store must not keep the window open. The folder left at the settings path is
    // removed by TearDown.
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace velloran

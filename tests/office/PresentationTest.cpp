// Opening decks, exporting their slides, and the decks that must not open.

#include "OfficeTestSupport.h"

#include "platform/core/AppError.h"
#include "platform/office/calls/OfficeMessages.h"
#include "tests/support/TestDecks.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/drawing/XMasterPageTarget.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>

#include <functional>

namespace velloran::office::test {
namespace {

const QString kJpegFilter = QStringLiteral(".jpg");

// The caller closes the deck; until then it counts among the office's open documents.
Presentation openDeck(OfficeApplicationServer &server, const QString &fileName)
{
    return server.application().get_Presentations().Open(fileName, msoFalse, msoFalse, msoFalse);
}

void writeFile(const QString &fileName, const QByteArray &content)
{
    // A failed ASSERT leaves this helper but not the calling test, which runs on with the failure
    // recorded. The file is flushed and closed when it goes out of scope, so the content is on
    // disk once the call returns.
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class PresentationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        server.Connect();
    }

    QString path(const QString &name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    OfficeApplicationServer server{suiteSession()};
};

TEST_F(PresentationTest, ExportWritesEachSlideAsAJpegOfTheAskedSize)
{
    Presentation deck = openDeck(server, sampleDeckPpt());
    Slides slides = deck.get_Slides();
    ASSERT_EQ(slides.get_Count(), 3);

    // The first two sizes are 4:3 and the last is about 3.4:1, so an export that kept the slide's
    // proportions could not match them all.
    for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(333, 97)}) {
        for (int i = 1; i <= slides.get_Count(); ++i) {
            SCOPED_TRACE(QStringLiteral("slide %1 at %2 x %3").arg(i).arg(size.width()).arg(size.height()).toStdString());
            // The names repeat for each size, so the later rounds also show that Export replaces
            // an existing file: a picture left from the round before would have the wrong size.
            const QString image = path(QStringLiteral("幻灯片%1.jpg").arg(i));
            slides.Item(i).Export(image, kJpegFilter, size.width(), size.height());
            QImageReader reader(image);
            EXPECT_EQ(reader.format(), "jpeg");
            const QImage picture = reader.read();
            EXPECT_EQ(picture.size(), size);
            // The slide itself, not another one or the whole deck.
            EXPECT_TRUE(similarColors(centreColor(picture), sampleSlideColors().at(i - 1))) << centreColor(picture).name().toStdString();
        }
    }
    deck.Close();
}

TEST_F(PresentationTest, PageSetupGivesTheSlideSizeAndSetsItForEverySlide)
{
    Presentation deck = server.application().get_Presentations().Add(msoFalse);
    // In hundredths of a millimetre, like the page sizes UNO reports: a new deck is 254 mm by
    // 190.5 mm, which is 4:3.
    PageSetup page = deck.get_PageSetup();
    EXPECT_EQ(page.get_SlideWidth(), 25400);
    EXPECT_EQ(page.get_SlideHeight(), 19050);

    // 33867 by 19050 is 16:9. It is set while the deck is still empty, so the slides added
    // afterwards have to take it over.
    page.put_SlideWidth(33867);
    page.put_SlideHeight(19050);
    Slides slides = deck.get_Slides();
    for (int n = 1; n <= 3; ++n)
        slides.Add(n, ppLayoutTitle);
    const QString saved = path(QStringLiteral("wide.odp"));
    deck.SaveAs(saved, ppSaveAsDefault, msoFalse);
    deck.Close();

    // Read beside the layer first, so a mistake the layer made alike in writing and reading the
    // size would still show.
    const UnoDocument document(saved);
    ASSERT_EQ(document.pageCount(), 3);
    for (int i = 0; i < document.pageCount(); ++i) {
        const css::uno::Reference<css::beans::XPropertySet> properties(document.page(i), css::uno::UNO_QUERY_THROW);
        sal_Int32 width = 0;
        sal_Int32 height = 0;
        properties->getPropertyValue("Width") >>= width;
        properties->getPropertyValue("Height") >>= height;
        EXPECT_EQ(QSize(width, height), QSize(33867, 19050)) << "slide " << i + 1;
    }
    Presentation reopened = openDeck(server, saved);
    const PageSetup reopenedPage = reopened.get_PageSetup();
    EXPECT_EQ(reopenedPage.get_SlideWidth(), 33867);
    EXPECT_EQ(reopenedPage.get_SlideHeight(), 19050);
    reopened.Close();
}

TEST_F(PresentationTest, ExportIntoAMissingFolderFails)
{
    Presentation deck = openDeck(server, sampleDeckPpt());
    const QString image = path(QStringLiteral("img/幻灯片1.jpg"));
    // Written out instead of EXPECT_THROW because the message matters too: it must contain the
    // full path of the picture.
    try {
        deck.get_Slides().Item(1).Export(image, kJpegFilter, 800, 600);
        ADD_FAILURE() << "exported into a missing folder";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(image)) << error.what();
    }
    // Export must not create the folder on its own.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("img"))));
    deck.Close();
}

TEST_F(PresentationTest, DeckMarkedInUseByAnotherOfficeOpens)
{
    const QString deckFile = path(QStringLiteral("in use.ppt"));
    // A copy, so that the lock file lies beside it in the test's own folder. The office derives
    // the lock's name from the deck's, here ".~lock.in use.ppt#", so the two names must change
    // together.
    ASSERT_TRUE(QFile::copy(sampleDeckPpt(), deckFile));
    // The lock file another user's office keeps beside a deck it has open.
    writeFile(path(QStringLiteral(".~lock.in use.ppt#")),
        "Someone Else,otherhost,someone,15.12.2025 09:30,file:///home/someone/.config/libreoffice/4;");
    Presentation deck = openDeck(server, deckFile);
    EXPECT_EQ(deck.get_Slides().get_Count(), 3);
    deck.Close();
}

TEST_F(PresentationTest, SlideTakesABackgroundLikeItsMasters)
{
    // UNO's order, red in the high byte: 0x33 red, 0x66 green, 0x99 blue. It is written and read
    // back through UNO, so no conversion to PowerPoint's order is involved.
    constexpr sal_Int32 masterColor = 0x336699;
    const QString withMaster = path(QStringLiteral("master.odp"));
    {
        // The block ends the document's life, and so closes it, before the layer opens the stored
        // file.
        const UnoDocument document(sampleDeckText());
        const css::uno::Reference<css::drawing::XMasterPageTarget> slide(document.page(0), css::uno::UNO_QUERY_THROW);
        const css::uno::Reference<css::beans::XPropertySet> master(slide->getMasterPage(), css::uno::UNO_QUERY_THROW);
        // The document's own factory makes the background object, which is filled in first and
        // then handed to the master page.
        const css::uno::Reference<css::beans::XPropertySet> background(
            css::uno::Reference<css::lang::XMultiServiceFactory>(document.model(), css::uno::UNO_QUERY_THROW)
                ->createInstance("com.sun.star.drawing.Background"),
            css::uno::UNO_QUERY_THROW);
        background->setPropertyValue("FillStyle", css::uno::Any(css::drawing::FillStyle_SOLID));
        background->setPropertyValue("FillColor", css::uno::Any(masterColor));
        master->setPropertyValue("Background", css::uno::Any(background));
        document.storeTo(withMaster, detail::properties({detail::property("FilterName", css::uno::Any(OUString("impress8")))}));
    }
    Presentation deck = openDeck(server, withMaster);
    Slide slide = deck.get_Slides().Item(1);
    // The starting point must hold, or the switch below would change nothing and prove nothing.
    ASSERT_EQ(slide.get_FollowMasterBackground(), msoTrue);
    // No colour is given here, so the slide has to take over the one its master shows.
    slide.put_FollowMasterBackground(msoFalse);
    EXPECT_EQ(slide.get_FollowMasterBackground(), msoFalse);
    const QString saved = path(QStringLiteral("own.odp"));
    deck.SaveAs(saved, ppSaveAsDefault, msoFalse);
    deck.Close();

    const UnoDocument document(saved);
    css::uno::Reference<css::beans::XPropertySet> background;
    css::uno::Reference<css::beans::XPropertySet>(document.page(0), css::uno::UNO_QUERY_THROW)->getPropertyValue("Background") >>= background;
    // Empty if the slide still followed its master in the saved file, since the page would then
    // have no background of its own.
    ASSERT_TRUE(background.is());
    sal_Int32 color = 0;
    background->getPropertyValue("FillColor") >>= color;
    EXPECT_EQ(color, masterColor);
}

TEST_F(PresentationTest, SlidesOutOfRangeAreErrors)
{
    Presentation deck = openDeck(server, sampleDeckPpt());
    // The sample deck has slides 1 to 3, so 0 and 4 are the nearest positions outside either end.
    EXPECT_THROW(deck.get_Slides().Item(0), AppError);
    EXPECT_THROW(deck.get_Slides().Item(4), AppError);
    deck.Close();
}

// The secret is passed as an Any because its type depends on the name: "Password" takes a string,
// "EncryptionData" a sequence of named values. Both names must be plain ASCII.
css::uno::Sequence<css::beans::PropertyValue> storeArguments(const char *filter, const char *secretName, const css::uno::Any &secret)
{
    return detail::properties({
        detail::property("FilterName", css::uno::Any(OUString::createFromAscii(filter))),
        detail::property(secretName, secret),
    });
}

struct UnopenableCase {
    const char *label;
    const char *fileName;
    // Creates the file at the path it is given, before the test tries to open it.
    std::function<void(const QString &fileName)> make;
    // Null where just the beginning of the message is checked. As a pointer it can be set while
    // the table is built, and the text is read when the test runs.
    const QString *description; // the expected description, where the layer knows it
};

class UnopenableDeckTest : public PresentationTest, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableDeckTest, OpenFailsAtOnceNamingTheFile)
{
    const QString fileName = path(QString::fromUtf8(GetParam().fileName));
    GetParam().make(fileName);
    // Counted after make, which may itself load and close documents in the same office.
    const int openBefore = openDocumentCount();
    try {
        openDeck(server, fileName);
        ADD_FAILURE() << "opened " << fileName.toStdString();
    } catch (const AppError &error) {
        // With an empty description the template gives the part of the message that names the
        // file, so this holds whatever reason follows; the reason is checked separately below.
        EXPECT_TRUE(error.message().startsWith(formatMessage(messages::OpenFailed, {fileName, QString()}))) << error.what();
        if (GetParam().description) {
            EXPECT_TRUE(error.message().endsWith(*GetParam().description)) << error.what();
        }
    }
    // Nothing opened as something else stays behind in the office.
    EXPECT_EQ(openDocumentCount(), openBefore);
}

// Leaves the path without a file, which is the case itself.
void makeNothing(const QString &) {}

INSTANTIATE_TEST_SUITE_P(Cases, UnopenableDeckTest,
    ::testing::Values(
        UnopenableCase{"Missing", "缺少的 deck.ppt", makeNothing, &messages::FileMissing},
        UnopenableCase{"Folder", "folder.ppt", [](const QString &name) { QDir().mkpath(name); }, &messages::IsFolder},
        UnopenableCase{"Empty", "empty.ppt", [](const QString &name) { writeFile(name, {}); }, &messages::FileEmpty},
        UnopenableCase{"Corrupt", "corrupt.ppt",
            [](const QString &name) {
                QByteArray noise(16384, '\0');
                // The fixed seed gives the same bytes on every run, so a failure can be repeated.
                QRandomGenerator generator(7);
                for (char &byte : noise)
                    byte = static_cast<char>(generator.bounded(256));
                writeFile(name, noise);
            },
            nullptr},
        UnopenableCase{"Truncated", "truncated.ppt",
            [](const QString &name) {
                QFile deck(sampleDeckPpt());
                ASSERT_TRUE(deck.open(QIODevice::ReadOnly));
                // The first 4096 bytes keep the genuine start of a PowerPoint file, unlike the
                // noise above, while the rest is cut off.
                writeFile(name, deck.read(4096));
            },
            nullptr},
        UnopenableCase{"TextNamedPpt", "notes.ppt", [](const QString &name) { writeFile(name, "Velloran notes\nnot a deck\n"); }, nullptr},
        UnopenableCase{"PasswordOdp", "password.odp",
            [](const QString &name) {
                // The temporary document is closed at the end of this statement, so it does not
                // disturb the count of open documents.
                UnoDocument(sampleDeckText()).storeTo(name, storeArguments("impress8", "Password", css::uno::Any(OUString("secret"))));
            },
            &messages::PasswordProtected},
        // PowerPoint's own encryption, which the office refuses as a version
        // it does not read, with either key length PowerPoint offers.
        UnopenableCase{"PasswordPpt97", "password97.ppt",
            [](const QString &name) { velloran::test::writeEncryptedPowerPointDeck(name, QStringLiteral("secret"), velloran::test::PowerPointCipher::Rc4Key128); },
            &messages::PasswordProtected},
        UnopenableCase{"PasswordPpt97Key40", "password97-40.ppt",
            [](const QString &name) { velloran::test::writeEncryptedPowerPointDeck(name, QStringLiteral("secret"), velloran::test::PowerPointCipher::Rc4Key40); },
            &messages::PasswordProtected},
        // An encrypted PowerPoint 2007 package named .ppt asks for a password.
        UnopenableCase{"PasswordPpt", "password.ppt",
            [](const QString &name) {
                // The sequence built below copies these entries; its length, 2, must match the
                // array.
                const css::beans::NamedValue secret[] = {
                    {"OOXPassword", css::uno::Any(OUString("secret"))},
                    {"CryptoType", css::uno::Any(OUString("Standard"))},
                };
                UnoDocument(sampleDeckText())
                    .storeTo(name, storeArguments("Impress MS PowerPoint 2007 XML", "EncryptionData",
                                       css::uno::Any(css::uno::Sequence<css::beans::NamedValue>(secret, 2))));
            },
            &messages::PasswordProtected}),
    [](const ::testing::TestParamInfo<UnopenableCase> &info) { return std::string(info.param.label); });

TEST_F(PresentationTest, AnyFileNameSavesAndOpens)
{
    // Characters with a meaning elsewhere: to a shell (quotes, $(), a leading dash), in lists of
    // options (comma, semicolon, equals sign) and in file URLs, where an unescaped # starts a
    // fragment and %20 would turn into a space.
    const QStringList names{
        QStringLiteral("带 空格 的演示文稿.ppt"),
        QStringLiteral("it's \"quoted\".ppt"),
        QStringLiteral("$(touch pwned).ppt"),
        QStringLiteral("-leading-dash.ppt"),
        QStringLiteral("a,b;c=d.ppt"),
        QStringLiteral("hash#and%20percent.ppt"),
        QStringLiteral("Ünïcödé 演示.pptx"),
    };
    Presentation deck = openDeck(server, sampleDeckPpt());
    // One open deck is saved under all seven names in turn, so a SaveAs must leave it usable for
    // the next.
    for (const QString &name : names)
        deck.SaveAs(path(name), ppSaveAsDefault, msoFalse);
    deck.Close();

    const QString previous = QDir::currentPath();
    // The office is a process with a working folder of its own, so a relative name opens just if
    // it is resolved on this side. The change affects the whole test program and is undone below.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFileInfo(path(name)).isFile());
        Presentation reopened = openDeck(server, name); // relative to the working folder
        EXPECT_EQ(reopened.get_Slides().get_Count(), 3);
        reopened.Close();
    }
    QDir::setCurrent(previous);
    // Hidden entries are included so that a lock file left behind after Close would count. Seven
    // names must give exactly seven entries.
    const QStringList everything = QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(everything.size(), names.size()) << everything.join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace velloran::office::test

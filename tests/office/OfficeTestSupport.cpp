/*
 * Gives the office tests their shared settings, sample deck, direct document access and colour
 * checks, and lets the test program run a second time as a child that owns an office. Settings
 * name a pipe and a profile folder; the suite has one pair and the child processes another, so
 * their offices stay apart. For a child, childArguments builds the command line,
 * runChildModeIfAsked recognises it and runChild connects, prints the office's process id as one
 * line and ends as its mode asks. UnoDocument goes past the wrapper classes to look at documents
 * through UNO itself.
 */
#include "OfficeTestSupport.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <string_view>
#include <unistd.h>

namespace velloran::office::test {

namespace {

using namespace std::chrono_literals;

constexpr char kChildFlag[] = "--office-child";
// Largest difference allowed per colour channel: a red of 16 matches 56 but not 57.
constexpr int kJpegTolerance = 40;

QTemporaryDir &suiteFolder()
{
    // Made at first use and removed with its contents when the program exits, so the paths handed
    // out stay valid for the whole run.
    static QTemporaryDir folder;
    return folder;
}

QString pipeBase()
{
    // The process id keeps test programs that run at the same time off each other's pipes.
    return QStringLiteral("velloran-test-%1").arg(::getpid());
}

// Relies on the order set by childArguments: argv[2] is the pipe, argv[3] the profile folder and
// argv[4] the mode.
int runChild(int &argc, char **argv)
{
    const std::string_view mode = argv[4];
    // The program's usual shape: a Qt application, and the office ends with it.
    std::optional<QCoreApplication> application;
    // Declared before the session and the server, the application is destroyed after them.
    if (mode != kChildExitWithoutQt)
        application.emplace(argc, argv);
    OfficeSettings settings = defaultOfficeSettings();
    settings.pipeName = QString::fromLocal8Bit(argv[2]);
    settings.profileDir = QString::fromLocal8Bit(argv[3]);
    OfficeSession session(settings);
    OfficeApplicationServer server(session);
    server.Connect();
    // Like the presentation driver's current slide: a handle that lives
    // until the program ends.
    static std::optional<Slide> lastSlide;
    // Being static, this handle is released after the session and server are gone, so the exit
    // path is tested with a slide still held.
    lastSlide = server.application().get_Presentations().Add(msoFalse).get_Slides().Add(1, ppLayoutTitle);
    // The parent reads this line as the office's process id; 0 tells it that the child started
    // none.
    std::printf("%lld\n", static_cast<long long>(session.status().startedProcessId().value_or(0)));
    // Output to a pipe is buffered, and a waiting child would otherwise keep the line back while
    // its parent waits for it.
    std::fflush(stdout);
    if (mode == kChildWait) {
        char ignored = 0;
        // Blocks until the parent closes the child's standard input; bytes that arrive before are
        // dropped.
        while (std::fread(&ignored, 1, 1, stdin) == 1) {
        }
    }
    return 0;
}

} // namespace

void OfficeEnvironment::SetUp()
{
    ASSERT_TRUE(suiteFolder().isValid());
    office_.emplace(suiteSettings());
}

void OfficeEnvironment::TearDown()
{
    // Ends the suite's use of the office before the pipe files are cleared away.
    office_.reset();
    // The offices the tests killed could not remove their pipes.
    velloran::test::removeStalePipeFiles();
}

const OfficeSettings &suiteSettings()
{
    static const OfficeSettings settings = [] {
        OfficeSettings result = defaultOfficeSettings();
        result.pipeName = pipeBase();
        result.profileDir = suiteFolder().filePath(QStringLiteral("profile"));
        return result;
    }();
    return settings;
}

OfficeSettings otherSettings()
{
    // A copy, which callers may change freely without touching the suite's settings.
    OfficeSettings settings = suiteSettings();
    settings.pipeName = pipeBase() + QStringLiteral("-other");
    settings.profileDir = suiteFolder().filePath(QStringLiteral("other-profile"));
    return settings;
}

const std::vector<QColor> &sampleSlideColors()
{
    static const std::vector<QColor> colors{QColor(0x10, 0x40, 0xd0), QColor(0xd0, 0x20, 0x20), QColor(0x00, 0xa0, 0x00)};
    return colors;
}

QString sampleDeckText()
{
    return QStringLiteral(OFFICE_TEST_DATA_DIR "/sample-deck.fodp");
}

QString sampleDeckPpt()
{
    // Converted once, by the first caller, through whatever office the suite's session then uses.
    // If that throws, the static stays unset and the next call tries again.
    static const QString deck = [] {
        const QString fileName = suiteFolder().filePath(QStringLiteral("sample-deck.ppt"));
        OfficeApplicationServer server{suiteSession()};
        server.Connect();
        Presentation source = server.application().get_Presentations().Open(sampleDeckText(), msoFalse, msoFalse, msoFalse);
        source.SaveAs(fileName, ppSaveAsDefault, msoFalse);
        source.Close();
        return fileName;
    }();
    return deck;
}

std::optional<int> runChildModeIfAsked(int argc, char **argv)
{
    // Five counts the program's own name and the four values of childArguments. Any other command
    // line gives nullopt, and the normal test run goes on.
    if (argc != 5 || std::string_view(argv[1]) != kChildFlag)
        return std::nullopt;
    return runChild(argc, argv);
}

QStringList childArguments(const OfficeSettings &settings, const char *mode)
{
    return {QString::fromLatin1(kChildFlag), settings.pipeName, settings.profileDir, QString::fromLatin1(mode)};
}

QString testProgram()
{
    return QCoreApplication::applicationFilePath();
}

UnoDocument::UnoDocument(const QString &fileName)
{
    const css::uno::Reference<css::frame::XComponentLoader> loader(detail::connectedOfficeDesktop(suiteSession()), css::uno::UNO_QUERY_THROW);
    model_ = loader->loadComponentFromURL(detail::fileUrl(fileName), "_blank", 0,
        detail::properties({detail::property("Hidden", css::uno::Any(true))}));
    // A failed load can come back as an empty reference without an exception, so it is checked
    // before the other methods use the model.
    if (!model_.is())
        throw std::runtime_error("the office could not load " + fileName.toStdString());
}

UnoDocument::~UnoDocument()
{
    try {
        // With true, whoever objects to the close takes over closing the document later. UNO
        // exceptions are caught because one leaving a destructor would end the program.
        css::uno::Reference<css::util::XCloseable>(model_, css::uno::UNO_QUERY_THROW)->close(true);
    } catch (const css::uno::Exception &) {
        // Already gone with its office.
    }
}

int UnoDocument::pageCount() const
{
    return css::uno::Reference<css::drawing::XDrawPagesSupplier>(model_, css::uno::UNO_QUERY_THROW)->getDrawPages()->getCount();
}

css::uno::Reference<css::drawing::XDrawPage> UnoDocument::page(int index) const
{
    const auto pages = css::uno::Reference<css::drawing::XDrawPagesSupplier>(model_, css::uno::UNO_QUERY_THROW)->getDrawPages();
    // Counts from 0, unlike Item of the wrapper classes: page(0) is the slide that Item(1) gives.
    return css::uno::Reference<css::drawing::XDrawPage>(pages->getByIndex(index), css::uno::UNO_QUERY_THROW);
}

void UnoDocument::storeTo(const QString &fileName, const css::uno::Sequence<css::beans::PropertyValue> &arguments) const
{
    // Writes a copy; the document keeps its own location and modified state.
    css::uno::Reference<css::frame::XStorable>(model_, css::uno::UNO_QUERY_THROW)->storeToURL(detail::fileUrl(fileName), arguments);
}

int openDocumentCount()
{
    const css::uno::Reference<css::container::XEnumeration> documents
        = detail::connectedOfficeDesktop(suiteSession())->getComponents()->createEnumeration();
    int count = 0;
    // The enumeration covers the desktop's open components, hidden documents included.
    for (; documents->hasMoreElements(); documents->nextElement())
        ++count;
    return count;
}

QColor centreColor(const QImage &image)
{
    // An image of 80 by 60 is read at (40, 30), away from the edges. The image must not be empty.
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool similarColors(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= kJpegTolerance && std::abs(a.green() - b.green()) <= kJpegTolerance
        && std::abs(a.blue() - b.blue()) <= kJpegTolerance;
}

} // namespace velloran::office::test

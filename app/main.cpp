// Velloran: turns a presentation into a picture presentation.

#include "app/Application.h"
#include "app/DisplayLoss.h"
#include "app/MainWindow.h"
#include "platform/core/AppError.h"
#include "platform/core/EndSignals.h"
#include "platform/core/ShownText.h"
#include "util/FileLocations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMetaObject>

#include <csignal>
#include <cstdio>

namespace {

constexpr char kDeckArgument[] = "文件";
constexpr char kDeckArgumentHelp[] = "要转换的演示文稿";
constexpr char kDeckArgumentSyntax[] = "[文件]";
constexpr int kUsageExitCode = 2;

// The deck named on the command line (as a file manager's "open with"
// passes it), made absolute; empty when none is named.
QString DeckArgument(const QApplication &app)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QString::fromUtf8(kDeckArgument), QString::fromUtf8(kDeckArgumentHelp),
                                 QString::fromUtf8(kDeckArgumentSyntax));
    parser.process(app);
    const QStringList decks = parser.positionalArguments();
    if (decks.size() > 1)
        parser.showHelp(kUsageExitCode);
    return decks.isEmpty() ? QString() : QFileInfo(decks.front()).absoluteFilePath();
}

} // namespace

int main(int argc, char *argv[])
{
    // Before Qt decodes them: a deck named in bytes that are not UTF-8 would
    // be looked for, and its output proposed, under another name.
    try {
        velloran::RequireUtf8Arguments(argc, argv);
    } catch (const velloran::AppError &error) {
        const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
        std::fprintf(stderr, "%s: %s\n", program.toUtf8().constData(), error.message().toUtf8().constData());
        return kUsageExitCode;
    }
    velloran::FillInHome();
    velloran::FillInRuntimeFolder();
    QApplication app(argc, argv);
    velloran::PrepareApplication(app);
    const QString deck = DeckArgument(app);
    // A request to end (Ctrl-C, kill, a closed terminal) closes the window as
    // the user would, so that the office is asked to quit and leaves nothing
    // behind. It is heard from before the window is made: one that comes
    // while the window shows a box as it is made (a damaged settings file)
    // closes that box, and then the window once it is there.
    const velloran::EndSignals endSignals({SIGINT, SIGTERM, SIGHUP});
    velloran::TFrmwordtopdf *made = nullptr;
    QObject::connect(&endSignals, &velloran::EndSignals::received, &app, [&made] {
        if (made)
            made->closeForExit();
        else if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    // The window restores the stored names as it is made; a deck named on
    // the command line takes the source box's place.
    velloran::TFrmwordtopdf window;
    if (!deck.isEmpty())
        window.openDeck(deck);
    if (velloran::EndSignals::arrived()) {
        // Never shown, so its close does not end the event loop by itself.
        window.close();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        return app.exec();
    }
    made = &window;
    // So does a display that goes away, as far as a program can without one.
    const velloran::DisplayLossWatch displayLoss([&window] { window.endWithoutDisplay(); });
    window.show();
    // The office starts while the user names the files, so that the first
    // conversion does not wait for it; a failure shows with that conversion.
    window.connectOfficeEarly();
    return app.exec();
}

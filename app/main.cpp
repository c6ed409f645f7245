// Velloran: turns a presentation into a picture presentation.

#include "app/Application.h"
#include "app/MainWindow.h"
#include "platform/core/EndSignals.h"
#include "platform/office/OfficeConnection.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    velloran::PrepareApplication(app);
    // The office runtime belongs to this, the user-interface thread, on which
    // every conversion runs.
    velloran::runCommand([] { velloran::office::bootstrapOfficeRuntime(); });
    velloran::TFrmwordtopdf window;
    // A request to end (Ctrl-C, kill, a closed terminal) closes the window as
    // the user would, so that the office is asked to quit and leaves nothing
    // behind.
    const velloran::EndSignals endSignals({SIGINT, SIGTERM, SIGHUP});
    QObject::connect(&endSignals, &velloran::EndSignals::received, &window, &velloran::TFrmwordtopdf::closeForExit);
    window.show();
    // The office starts while the user names the files, so that the first
    // conversion does not wait for it; a failure shows with that conversion.
    velloran::office::connectOfficeInBackground();
    return app.exec();
}

#include "util/HelpViewer.h"

#include "platform/core/PrivateFiles.h"
#include "platform/shell/RaiseWindows.h"
#include "platform/shell/ShellOpen.h"
#include "util/FileLocations.h"
#include "util/Shell.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

#include <iterator>

namespace velloran {
namespace {

constexpr char kHelpVerb[] = "open";
constexpr char kConfigFolderName[] = "help-viewer/";
constexpr char kConfigHomeVariable[] = "XDG_CONFIG_HOME";
// What the viewer says on its standard output and error, in the program's
// cache folder: its toolkit's warnings are no business of our terminal.
constexpr char kViewerLogName[] = "help-viewer.log";
// xchm's own settings file in its configuration folder. Its first window
// takes this size and place, with the contents pane this wide: room for the
// pages' widest lines and the contents' titles. Later sizes are the user's,
// which xchm stores there as it closes.
constexpr char kViewerSettingsName[] = "xchm.conf";
constexpr char kViewerSettings[] = "[Position]\n"
                                   "xOrig=60\n"
                                   "yOrig=40\n"
                                   "width=960\n"
                                   "height=680\n"
                                   "[Sash]\n"
                                   "leftMargin=240\n";

bool IsHelpViewer(const QString &executable)
{
    return QFileInfo(executable).fileName() == QLatin1String(kHelpViewerProgram);
}

// The folder with the viewer's settings in it; empty when it cannot be made,
// and the viewer then opens at its own size.
QString PreparedConfigFolder()
{
    const QString folder = HelpViewerConfigFolder();
    if (!MakePrivateFolder(folder))
        return {};
    const QString settings = folder + QLatin1String(kViewerSettingsName);
    if (QFile::exists(settings))
        return folder;
    QSaveFile file(settings);
    if (file.open(QIODevice::WriteOnly) && file.write(kViewerSettings) == qint64(std::size(kViewerSettings) - 1))
        file.commit();
    return folder;
}

} // namespace

QString HelpViewerConfigFolder()
{
    return AppFileLocations().settingsBase + QLatin1String(kConfigFolderName);
}

HelpViewer::HelpViewer(QWidget *window) : QObject(window), window_(window), viewer_(new QProcess(this))
{
    connect(viewer_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            reportStartFailure();
    });
}

HelpViewer::~HelpViewer()
{
    close();
}

void HelpViewer::close()
{
    if (viewer_->state() == QProcess::NotRunning)
        return;
    viewer_->kill();
    viewer_->waitForFinished();
}

void HelpViewer::open(const QString &helpFile)
{
    if (viewer_->state() != QProcess::NotRunning) {
        shell::RaiseWindowsOf(viewer_->processId());
        return;
    }
    QString executable;
    const int found = shell::AssociatedExecutable(helpFile, QLatin1String(kHelpVerb), executable);
    if (!shell::succeeded(found)) {
        ShowShellOpenError(helpFile, found, window_);
        return;
    }
    if (!IsHelpViewer(executable)) {
        ShellOpen(helpFile, QLatin1String(kHelpVerb), window_);
        return;
    }
    const QString program = QStandardPaths::findExecutable(executable);
    if (program.isEmpty()) {
        ShowShellOpenError(helpFile, shell::kAssociationIncomplete, window_);
        return;
    }
    start(program, helpFile);
}

void HelpViewer::start(const QString &program, const QString &helpFile)
{
    helpFile_ = helpFile;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (const QString config = PreparedConfigFolder(); !config.isEmpty())
        environment.insert(QLatin1String(kConfigHomeVariable), config);
    viewer_->setProcessEnvironment(environment);
    viewer_->setProcessChannelMode(QProcess::MergedChannels);
    if (const QString cache = ProgramCacheFolder(); MakePrivateFolder(cache))
        viewer_->setStandardOutputFile(cache + QLatin1String(kViewerLogName));
    else
        viewer_->setStandardOutputFile(QProcess::nullDevice());
    viewer_->setStandardInputFile(QProcess::nullDevice());
    viewer_->start(program, {helpFile});
}

void HelpViewer::reportStartFailure()
{
    ShowShellOpenError(helpFile_, shell::kLastErrorCode, window_);
}

qint64 HelpViewer::viewerId() const
{
    return viewer_->processId();
}

} // namespace velloran

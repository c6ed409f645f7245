#pragma once

// The help file in one viewer per program. When the desktop opens help files
// with xchm, the viewer is a process of ours: asked again while it runs, the
// program brings it to the front; once it ends it is reaped; what it prints
// goes to a log in the program's cache folder; and it opens large enough
// to show its contents pane beside the page. Any other associated program is
// started through the desktop, as a file manager would.

#include <QObject>
#include <QString>

class QProcess;
class QWidget;

namespace velloran {

// The CHM viewer the package recommends, as its desktop entry names it.
inline constexpr char kHelpViewerProgram[] = "xchm";

class HelpViewer : public QObject {
    Q_OBJECT

public:
    // Its boxes stand over window, which owns it.
    explicit HelpViewer(QWidget *window = nullptr);
    // A viewer still open ends with the program.
    ~HelpViewer() override;

    // Ends a viewer that is open, and waits for its end.
    void close();

    // Shows the help file; failures are shown in the boxes ShellOpen shows.
    void open(const QString &helpFile);

    // The running viewer's process id; 0 when none runs.
    qint64 viewerId() const;

private:
    void start(const QString &program, const QString &helpFile);
    void reportStartFailure();

    QWidget *const window_;
    QProcess *viewer_;
    QString helpFile_;
};

// The private configuration folder the viewer is started with, holding its
// settings file, which is written with the opening size when missing.
QString HelpViewerConfigFolder();

} // namespace velloran

#pragma once

// The main window: a source and an output presentation, and the commands to
// convert, to open the help file and to leave the program.

#include "convert/ConversionJob.h"
#include "platform/office/OfficeConnection.h"

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace velloran {

class ConversionRunner;
class HelpViewer;
class JobProgress;
class ResultLine;
class SkinData;

namespace office {
class OfficeSession;
class OfficeThread;
}

inline constexpr char kMainWindowName[] = "Frmwordtopdf";

class TFrmwordtopdf : public QWidget {
    Q_OBJECT

public:
    // Converts on the office that officeSettings find or start.
    explicit TFrmwordtopdf(QWidget *parent = nullptr,
                           const office::OfficeSettings &officeSettings = office::defaultOfficeSettings());
    // Asks the office that the window started to quit, within a bound.
    ~TFrmwordtopdf() override;

    // The commands, each run behind the application's error handler.
    void btnexpClick();
    void btnselwordClick();
    void FormCreate();
    void FormClose();
    void btnsavepdfClick();
    void btnexitClick();
    void Button1Click();

    // Puts the deck into the source box, as a deck dropped or given on the
    // command line, and proposes an output for it where the output box is
    // empty or holds an earlier proposal.
    void openDeck(const QString &fileName);

    // Closes every window as the user would, for a program asked to end: a
    // running conversion is stopped without a question, and the windows
    // close once it has returned.
    void closeForExit();

    // Ends as closeForExit does, at once and without the event loop, for a
    // program whose display has gone: the job is stopped and waited for,
    // the names are stored, the help viewer and the office end.
    void endWithoutDisplay();

    // Starts the office in the background, so that the first conversion
    // need not wait for it; a failure shows with that conversion.
    void connectOfficeEarly();

    // Whether a conversion has started and not yet ended.
    bool converting() const;
    // The thread of the office this window converts on.
    office::OfficeThread &officeThread() const { return *officeThread_; }
    // The progress of this window's conversions.
    JobProgress &progress() const { return *progress_; }

    // Reads the two names and checks them; true when the conversion may go on.
    bool CheckFileNames(const WorkFolderLock &lock, QString &sourceName, QString &outputName);

signals:
    // After a conversion has ended and its outcome was shown.
    void conversionEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createControls();
    void connectCommands();
    void setKeyboardOrder();
    void connectKeys();
    bool frameChanged();
    void centreOnScreen();
    void setConvertEnabled(bool enabled);
    void finishConversion(const std::function<void()> &showOutcome);
    void closeOnceConverted();
    void proposeOutputName();
    bool dropOnBox(QLineEdit *box, QEvent *event);

    QGroupBox *GroupBox1;
    QLineEdit *edtdocFilename;
    QPushButton *btnselword;
    QGroupBox *GroupBox2;
    QLineEdit *edtpdffileName;
    QPushButton *btnsavepdf;
    QPushButton *btnexp;
    QPushButton *Button1;
    QPushButton *btnexit;
    SkinData *SkinData1;
    ResultLine *resultLine_;
    HelpViewer *helpViewer_;
    // Conversions run on the office thread; the window only starts them and
    // shows how they went.
    std::unique_ptr<office::OfficeThread> officeThread_;
    JobProgress *progress_;
    ConversionRunner *runner_;

    // The names of the running conversion: its font note names the source,
    // its result line the output.
    QString jobSource_;
    QString jobOutput_;
    // The output the window last proposed: a source named later replaces
    // it, as it replaces no name of the user's.
    QString proposedOutput_;
    bool shown_ = false;
    bool closingForExit_ = false;
    // The user confirmed a stop to close the window: it closes once the
    // conversion has ended.
    bool closeAfterConversion_ = false;
    // Where Qt moved the focus when the convert button, focused, went off
    // for a job; it goes back to the button if it is still there.
    QPointer<QWidget> focusAwayFromConvert_;
    QMargins frame_;
};

} // namespace velloran

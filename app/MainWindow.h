#pragma once

// The main window: a source and an output presentation, and the commands to
// convert, to open the help file and to leave the program.

#include <QMargins>
#include <QString>
#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace velloran {

class HelpViewer;
class SkinData;
class WorkFolderLock;

inline constexpr char kMainWindowName[] = "Frmwordtopdf";

class TFrmwordtopdf : public QWidget {
    Q_OBJECT

public:
    explicit TFrmwordtopdf(QWidget *parent = nullptr);

    // The commands, each run behind the application's error handler.
    void btnexpClick();
    void btnselwordClick();
    void FormCreate();
    void FormClose();
    void btnsavepdfClick();
    void btnexitClick();
    void Button1Click();

    // Puts the deck into the source box, as a deck dropped or given on the
    // command line, and proposes an output beside it when none is named.
    void openDeck(const QString &fileName);

    // Closes every window as the user would, for a program asked to end: a
    // running conversion is stopped without a question, and the windows
    // close once it has returned.
    void closeForExit();

    // Reads the two names and checks them; true when the conversion may go on.
    bool CheckFileNames(const WorkFolderLock &lock, QString &sourceName, QString &outputName);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createControls();
    void connectCommands();
    void setKeyboardOrder();
    bool fitOuterSize();
    void centreOnScreen();
    void setConvertEnabled(bool enabled);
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
    HelpViewer *helpViewer_;

    bool shown_ = false;
    bool closingForExit_ = false;
    QMargins frame_;
};

} // namespace velloran

#include "app/MainWindow.h"

#include "app/Application.h"
#include "app/FileDrops.h"
#include "app/JobNotice.h"
#include "app/ResultLine.h"
#include "app/Skin.h"
#include "app/WindowControls.h"
#include "convert/ConversionJob.h"
#include "convert/ConversionRunner.h"
#include "convert/FontCheck.h"
#include "convert/Progress.h"
#include "platform/core/AppError.h"
#include "platform/formats/OutputFormats.h"
#include "platform/office/OfficeConnection.h"
#include "platform/office/OfficeThread.h"
#include "platform/properties/Components.h"
#include "settings/ControlState.h"
#include "util/FileDialogs.h"
#include "util/FileLocations.h"
#include "util/Files.h"
#include "util/MessageBoxes.h"
#include "util/HelpViewer.h"
#include "util/Version.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <cstdio>
#include <memory>
#include <utility>

namespace velloran {
namespace {

// The client size, as laid out at 96 pixels per inch; Qt's
// device-independent pixels scale it on other screens. Fixed: the controls
// keep their places, and the window measures the same whatever frame a
// window manager gives it, and whenever.
constexpr QSize kClientSize{525, 209};
constexpr int kGroupBoxHeight = 55;
constexpr QRect kEditRect{16, 24, 401, 20};
constexpr QRect kBrowseButtonRect{424, 24, 75, 25};
constexpr QRect kConvertButtonRect{178, 133, 75, 25};
constexpr QRect kHelpButtonRect{293, 133, 75, 25};
constexpr QRect kExitButtonRect{408, 133, 75, 25};
constexpr QRect kResultLineRect{16, 166, 493, 34};

constexpr char kStoredCaption[] = "Velloran";
constexpr char kCaptionPrefix[] = "Velloran V";
constexpr char kSourceGroupCaption[] = "选择PPT文件";
constexpr char kOutputGroupCaption[] = "选择输出的PPT";
constexpr char kBrowseCaption[] = "浏览";
constexpr char kConvertCaption[] = "转换";
constexpr char kHelpCaption[] = "帮助";
constexpr char kExitCaption[] = "退出";

// Every deck the office's presentation import reads, then the entry the
// window has always offered, then any file.
constexpr char kOpenFilter[] = "演示文稿|*.ppt;*.pptx;*.pps;*.ppsx;*.pot;*.potx;*.odp;*.fodp;*.otp|"
                               "*.ppt|*.ppt|所有文件|*";
// Proposed for a source the user names, while the output box is empty or
// holds the window's own proposal.
constexpr char kProposedOutputSuffix[] = "_图片版.ppt";

// The captions stay as written, so the keys are shortcuts named in the
// buttons' tooltips, with the letters Qt's Chinese dialogs would mark.
constexpr QKeyCombination kSourceBrowseKeys = Qt::ALT | Qt::Key_B;
constexpr QKeyCombination kOutputBrowseKeys = Qt::ALT | Qt::Key_S;
constexpr QKeyCombination kConvertKeys = Qt::ALT | Qt::Key_C;
constexpr QKeyCombination kHelpKeys = Qt::ALT | Qt::Key_H;
constexpr QKeyCombination kExitKeys = Qt::ALT | Qt::Key_X;

// The formats the conversion writes, the default first.
QString saveFilter()
{
    QStringList entries;
    for (const OutputType &type : kOutputTypes)
        entries << QString::fromUtf8(type.dialogEntry);
    return entries.join('|');
}

} // namespace

TFrmwordtopdf::TFrmwordtopdf(QWidget *parent, const office::OfficeSettings &officeSettings)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      officeThread_(std::make_unique<office::OfficeThread>(officeSettings))
{
    setObjectName(QLatin1String(kMainWindowName));
    setWindowTitle(QLatin1String(kStoredCaption));
    setFont(WindowFont());
    // A deck dropped anywhere but on the output box is the source.
    setAcceptDrops(true);
    setFixedSize(kClientSize);
    progress_ = new JobProgress({}, this);
    runner_ = new ConversionRunner(*officeThread_, this);
    createControls();
    connectCommands();
    setKeyboardOrder();
    connectKeys();
    SkinData1->setActive(true);
    RegisterApplicationComponent(*this);
    runCommand(this, [this] { FormCreate(); });
}

// In creation order, each container followed by its children: the settings
// file relies on the order of the window's components.
void TFrmwordtopdf::createControls()
{
    GroupBox1 = MakeGroupBox(this, "GroupBox1", kSourceGroupCaption, 0, kGroupBoxHeight);
    edtdocFilename = MakeControl<QLineEdit>(GroupBox1, "edtdocFilename", kEditRect);
    btnselword = MakeButton(GroupBox1, "btnselword", kBrowseCaption, kBrowseButtonRect);
    GroupBox2 = MakeGroupBox(this, "GroupBox2", kOutputGroupCaption, kGroupBoxHeight, kGroupBoxHeight);
    edtpdffileName = MakeControl<QLineEdit>(GroupBox2, "edtpdffileName", kEditRect);
    btnsavepdf = MakeButton(GroupBox2, "btnsavepdf", kBrowseCaption, kBrowseButtonRect);
    btnexp = MakeButton(this, "btnexp", kConvertCaption, kConvertButtonRect);
    Button1 = MakeButton(this, "Button1", kHelpCaption, kHelpButtonRect);
    btnexit = MakeButton(this, "btnexit", kExitCaption, kExitButtonRect);
    SkinData1 = new SkinData(this);
    // Unnamed, as the help viewer: no component, so the settings file stays.
    resultLine_ = new ResultLine(this);
    resultLine_->setGeometry(kResultLineRect);
    helpViewer_ = new HelpViewer(this);

    edtdocFilename->installEventFilter(this);
    edtpdffileName->installEventFilter(this);
}

void TFrmwordtopdf::connectCommands()
{
    const auto command = [this](QPushButton *button, void (TFrmwordtopdf::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { runCommand(this, [this, handler] { (this->*handler)(); }); });
    };
    command(btnselword, &TFrmwordtopdf::btnselwordClick);
    command(btnsavepdf, &TFrmwordtopdf::btnsavepdfClick);
    command(btnexp, &TFrmwordtopdf::btnexpClick);
    command(Button1, &TFrmwordtopdf::Button1Click);
    command(btnexit, &TFrmwordtopdf::btnexitClick);
    connect(runner_, &ConversionRunner::finished, this, [this](const ConversionResult &result) {
        if (InBackground(*this))
            NotifyFinishedJob(ResultHeadline(result), jobOutput_);
        finishConversion([this, result] {
            ReportUnmatchedFonts(jobSource_, result.unmatchedFonts);
            resultLine_->showResult(result, jobOutput_);
        });
    });
    connect(runner_, &ConversionRunner::failed, this,
            [this](std::exception_ptr error) { finishConversion([error] { std::rethrow_exception(error); }); });
}

TFrmwordtopdf::~TFrmwordtopdf() = default;

void TFrmwordtopdf::connectOfficeEarly()
{
    officeThread_->post([](office::OfficeSession &session) { session.connectInBackground(); });
}

// As the controls stand, from the source box on.
void TFrmwordtopdf::setKeyboardOrder()
{
    QWidget *const order[] = {edtdocFilename, btnselword, edtpdffileName, btnsavepdf,
                              btnexp,         Button1,    btnexit,        resultLine_};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

// Enter in either box converts, as the default button of a dialog would; the
// other buttons take Enter only while they have the focus.
void TFrmwordtopdf::connectKeys()
{
    btnexp->setDefault(true);
    for (QLineEdit *box : {edtdocFilename, edtpdffileName})
        connect(box, &QLineEdit::returnPressed, btnexp, &QPushButton::click);
    SetButtonKeys(*btnselword, kSourceBrowseKeys);
    SetButtonKeys(*btnsavepdf, kOutputBrowseKeys);
    SetButtonKeys(*btnexp, kConvertKeys);
    SetButtonKeys(*Button1, kHelpKeys);
    SetButtonKeys(*btnexit, kExitKeys);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, Button1, &QPushButton::click);
}

// The names are checked, and the question asked, here; the job itself runs on
// the office thread, holding the work folder until it ends there.
void TFrmwordtopdf::btnexpClick()
{
    QString sourceName;
    QString outputName;
    auto lock = std::make_shared<WorkFolderLock>();
    if (!CheckFileNames(*lock, sourceName, outputName))
        return;
    jobSource_ = sourceName;
    jobOutput_ = outputName;
    setConvertEnabled(false);
    resultLine_->hide();
    progress_->ShowPendingJob(sourceName);
    PrepareConversions();
    runner_->start([lock, progress = progress_, sourceName, outputName](office::OfficeSession &session) mutable {
        const ConversionResult result = RunConversion(session, *lock, *progress, sourceName, outputName);
        lock.reset();
        return result;
    });
}

bool TFrmwordtopdf::converting() const
{
    return runner_->isRunning();
}

// The convert button is off exactly while a job runs. A program asked to end
// meanwhile closes its windows once the job has returned; queued, so that an
// error box the job leaves is closed too.
void TFrmwordtopdf::setConvertEnabled(bool enabled)
{
    const bool hadFocus = focusWidget() == btnexp;
    btnexp->setEnabled(enabled);
    if (!enabled) {
        // Qt moves the focus off a button that goes off; it comes back with
        // the button unless the user has moved it since, so that Enter
        // converts again rather than opening the help.
        focusAwayFromConvert_ = hadFocus ? focusWidget() : nullptr;
        return;
    }
    if (focusAwayFromConvert_ && focusWidget() == focusAwayFromConvert_)
        btnexp->setFocus(Qt::OtherFocusReason);
    focusAwayFromConvert_.clear();
    if (closingForExit_)
        QMetaObject::invokeMethod(this, &QApplication::closeAllWindows, Qt::QueuedConnection);
}

void TFrmwordtopdf::finishConversion(const std::function<void()> &showOutcome)
{
    if (InBackground(*this))
        AlertFinishedJob(*this);
    // A job that failed before it began its progress leaves the window
    // shown when it was accepted.
    progress_->EndProgress();
    setConvertEnabled(true);
    runCommand(this, showOutcome);
    if (std::exchange(closeAfterConversion_, false))
        close();
    emit conversionEnded();
}

bool TFrmwordtopdf::CheckFileNames(const WorkFolderLock &lock, QString &sourceName, QString &outputName)
{
    sourceName = edtdocFilename->text();
    outputName = edtpdffileName->text();
    return velloran::CheckFileNames(lock, sourceName, outputName,
                                    [this](const QString &question) { return AskYesNo(question, question, this); });
}

// Open boxes and dialogs close too, so that none holds the program; during a
// job that is the question before a stop, which the stop makes moot.
void TFrmwordtopdf::closeForExit()
{
    closingForExit_ = true;
    progress_->RequestStopForExit();
    if (!converting())
        QApplication::closeAllWindows();
    else if (QWidget *question = QApplication::activeModalWidget())
        question->close();
}

void TFrmwordtopdf::endWithoutDisplay()
{
    progress_->RequestStopForExit();
    try {
        FormClose();
    } catch (const AppError &error) {
        // No box can show it.
        std::fprintf(stderr, "%s\n", error.message().toLocal8Bit().constData());
    }
    helpViewer_->close();
    officeThread_.reset();
}

void TFrmwordtopdf::btnselwordClick()
{
    if (BrowseOpenFile(*edtdocFilename, QString::fromUtf8(kOpenFilter)))
        proposeOutputName();
}

void TFrmwordtopdf::openDeck(const QString &fileName)
{
    edtdocFilename->setText(fileName);
    proposeOutputName();
}

// An output typed, chosen, dropped or restored stays; so does a refused
// one, which the next conversion names again.
void TFrmwordtopdf::proposeOutputName()
{
    const QString current = edtpdffileName->text();
    if (!current.isEmpty() && current != proposedOutput_)
        return;
    const QFileInfo source(edtdocFilename->text());
    const QString name = source.completeBaseName() + QString::fromUtf8(kProposedOutputSuffix);
    proposedOutput_ = QDir(ProposedOutputFolder(source.absolutePath())).filePath(name);
    edtpdffileName->setText(proposedOutput_);
}

void TFrmwordtopdf::FormCreate()
{
    setWindowTitle(QLatin1String(kCaptionPrefix) + GetVersionString(GetAppImage(), this));
    RestoreAppSettings();
}

void TFrmwordtopdf::FormClose()
{
    StoreAppSettings();
}

void TFrmwordtopdf::btnsavepdfClick()
{
    BrowseSaveFile(*edtpdffileName, saveFilter());
}

void TFrmwordtopdf::btnexitClick()
{
    close();
}

void TFrmwordtopdf::Button1Click()
{
    helpViewer_->open(HelpFileFor(GetAppPath()));
}

// A store that fails is shown, and the window closes all the same. During a
// conversion the window closes only once it has ended, and only when the
// user confirms the stop.
void TFrmwordtopdf::closeEvent(QCloseEvent *event)
{
    if (converting()) {
        event->ignore();
        if (!closingForExit_ && progress_->AskToStop(this)) {
            // The window is going: also a stop that comes before the job
            // has begun its progress holds.
            progress_->RequestStopForExit();
            closeOnceConverted();
        }
        return;
    }
    runCommand(this, [this] { FormClose(); });
    event->accept();
}

// The conversion may have ended while the question was open.
void TFrmwordtopdf::closeOnceConverted()
{
    if (converting())
        closeAfterConversion_ = true;
    else
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void TFrmwordtopdf::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    frameChanged();
    centreOnScreen();
}

// A window manager reports its frame only after the window is mapped: by the
// time it activates the window at the latest.
bool TFrmwordtopdf::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (shown_ && (event->type() == QEvent::Move || event->type() == QEvent::WindowActivate)
        && frameChanged())
        centreOnScreen();
    return handled;
}

// Whether the frame differs from the one the window was last centred with,
// so that a frame reported late centres it again, and the user's own moves
// stay.
bool TFrmwordtopdf::frameChanged()
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    if (frame == frame_)
        return false;
    frame_ = frame;
    return true;
}

void TFrmwordtopdf::centreOnScreen()
{
    const QRect available = screen()->availableGeometry();
    QRect outer = frameGeometry();
    outer.moveCenter(available.center());
    move(outer.topLeft());
}

void TFrmwordtopdf::dragEnterEvent(QDragEnterEvent *event)
{
    AcceptFileDrag(event);
}

void TFrmwordtopdf::dropEvent(QDropEvent *event)
{
    if (AcceptFileDrag(event))
        openDeck(DraggedFile(event->mimeData()));
}

// A box takes a dropped file as its whole name, rather than the file's
// address as text where the mouse is.
bool TFrmwordtopdf::dropOnBox(QLineEdit *box, QEvent *event)
{
    auto *drop = static_cast<QDropEvent *>(event);
    if (!AcceptFileDrag(drop))
        return false;
    if (event->type() != QEvent::Drop)
        return true;
    const QString fileName = DraggedFile(drop->mimeData());
    if (box == edtdocFilename)
        openDeck(fileName);
    else
        edtpdffileName->setText(fileName);
    return true;
}

bool TFrmwordtopdf::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool drag = type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
    if (auto *box = qobject_cast<QLineEdit *>(watched); drag && box && dropOnBox(box, event))
        return true;
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == edtdocFilename) {
            runCommand(this, [this] { btnselwordClick(); });
            return true;
        }
        if (watched == edtpdffileName) {
            runCommand(this, [this] { btnsavepdfClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velloran

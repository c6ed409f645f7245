#include "app/MainWindow.h"

#include "app/Application.h"
#include "app/Skin.h"
#include "convert/ConversionJob.h"
#include "convert/ConversionRunner.h"
#include "convert/FontCheck.h"
#include "convert/Progress.h"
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
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <memory>
#include <utility>

namespace velloran {
namespace {

// The outer size, frame included, as laid out at 96 pixels per inch; Qt's
// device-independent pixels scale it on other screens.
constexpr QSize kOuterSize{525, 209};
constexpr int kGroupBoxHeight = 55;
constexpr QRect kEditRect{16, 24, 401, 20};
constexpr QRect kBrowseButtonRect{424, 24, 75, 25};
constexpr QRect kConvertButtonRect{178, 133, 75, 25};
constexpr QRect kHelpButtonRect{293, 133, 75, 25};
constexpr QRect kExitButtonRect{408, 133, 75, 25};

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
// The decks and document the conversion writes, PowerPoint 97-2003 first.
constexpr char kSaveFilter[] = "*.ppt|*.ppt|PowerPoint 演示文稿|*.pptx|OpenDocument 演示文稿|*.odp|"
                               "PDF 文档|*.pdf";
// Proposed beside the source when the output box is empty.
constexpr char kProposedOutputSuffix[] = "_图片版.ppt";

// "宋体", a Song typeface, is what the layout was drawn with; these Song faces
// stand in for it.
constexpr char kWindowFontFamily[] = "宋体";
const QStringList kWindowFontSubstitutes{QStringLiteral("AR PL SungtiL GB"), QStringLiteral("Noto Serif CJK SC")};
constexpr int kWindowFontPixelSize = 12;

QFont WindowFont()
{
    const QString family = QString::fromUtf8(kWindowFontFamily);
    QFont::insertSubstitutions(family, kWindowFontSubstitutes);
    QFont font(family);
    font.setPixelSize(kWindowFontPixelSize);
    return font;
}

template <typename Widget>
Widget *MakeControl(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const char *caption, const QRect &geometry)
{
    auto *button = MakeControl<QPushButton>(parent, name, geometry);
    button->setText(QString::fromUtf8(caption));
    // Enter and Escape act only on the control that has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The local file a drag carries (the first, when a file manager drags
// several); empty for anything else, which the boxes take as text.
QString DraggedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

// Takes a drag that carries a file; true when it did.
bool AcceptFileDrag(QDropEvent *event)
{
    if (DraggedFile(event->mimeData()).isEmpty())
        return false;
    event->acceptProposedAction();
    return true;
}

QGroupBox *MakeGroupBox(QWidget *parent, const char *name, const char *caption, int top)
{
    auto *box = MakeControl<QGroupBox>(parent, name, QRect(0, top, parent->width(), kGroupBoxHeight));
    box->setTitle(QString::fromUtf8(caption));
    return box;
}

} // namespace

TFrmwordtopdf::TFrmwordtopdf(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      officeThread_(std::make_unique<office::OfficeThread>())
{
    setObjectName(QLatin1String(kMainWindowName));
    setWindowTitle(QLatin1String(kStoredCaption));
    setFont(WindowFont());
    // A deck dropped anywhere but on the output box is the source.
    setAcceptDrops(true);
    // Until a window manager reports a frame, the whole outer size is client.
    resize(kOuterSize);
    progress_ = new JobProgress({}, this);
    runner_ = new ConversionRunner(*officeThread_, this);
    createControls();
    connectCommands();
    setKeyboardOrder();
    SkinData1->setActive(true);
    RegisterApplicationComponent(*this);
    runCommand(this, [this] { FormCreate(); });
}

// In creation order, each container followed by its children: the settings
// file relies on the order of the window's components.
void TFrmwordtopdf::createControls()
{
    GroupBox1 = MakeGroupBox(this, "GroupBox1", kSourceGroupCaption, 0);
    edtdocFilename = MakeControl<QLineEdit>(GroupBox1, "edtdocFilename", kEditRect);
    btnselword = MakeButton(GroupBox1, "btnselword", kBrowseCaption, kBrowseButtonRect);
    GroupBox2 = MakeGroupBox(this, "GroupBox2", kOutputGroupCaption, kGroupBoxHeight);
    edtpdffileName = MakeControl<QLineEdit>(GroupBox2, "edtpdffileName", kEditRect);
    btnsavepdf = MakeButton(GroupBox2, "btnsavepdf", kBrowseCaption, kBrowseButtonRect);
    btnexp = MakeButton(this, "btnexp", kConvertCaption, kConvertButtonRect);
    Button1 = MakeButton(this, "Button1", kHelpCaption, kHelpButtonRect);
    btnexit = MakeButton(this, "btnexit", kExitCaption, kExitButtonRect);
    SkinData1 = new SkinData(this);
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
        finishConversion([this, unmatched = result.unmatchedFonts] { ReportUnmatchedFonts(jobSource_, unmatched); });
    });
    connect(runner_, &ConversionRunner::failed, this,
            [this](std::exception_ptr error) { finishConversion([error] { std::rethrow_exception(error); }); });
}

TFrmwordtopdf::~TFrmwordtopdf() = default;

void TFrmwordtopdf::connectOfficeEarly()
{
    officeThread_->post(&office::connectOfficeInBackground);
}

void TFrmwordtopdf::setKeyboardOrder()
{
    QWidget *const order[] = {btnexp, edtdocFilename, btnselword, edtpdffileName, btnsavepdf, btnexit, Button1};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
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
    setConvertEnabled(false);
    runner_->start([lock, progress = progress_, sourceName, outputName]() mutable {
        const ConversionResult result = RunConversion(*lock, *progress, sourceName, outputName);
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
    btnexp->setEnabled(enabled);
    if (enabled && closingForExit_)
        QMetaObject::invokeMethod(this, &QApplication::closeAllWindows, Qt::QueuedConnection);
}

void TFrmwordtopdf::finishConversion(const std::function<void()> &showOutcome)
{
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

void TFrmwordtopdf::proposeOutputName()
{
    if (!edtpdffileName->text().isEmpty())
        return;
    const QFileInfo source(edtdocFilename->text());
    const QString name = source.completeBaseName() + QString::fromUtf8(kProposedOutputSuffix);
    edtpdffileName->setText(source.dir().filePath(name));
}

void TFrmwordtopdf::FormCreate()
{
    setWindowTitle(QLatin1String(kCaptionPrefix) + GetVersionString(GetAppPath(), this));
    RestoreAppSettings();
}

void TFrmwordtopdf::FormClose()
{
    StoreAppSettings();
}

void TFrmwordtopdf::btnsavepdfClick()
{
    BrowseSaveFile(*edtpdffileName, QString::fromUtf8(kSaveFilter));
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

// The group boxes follow the window's width; the rest keep their places.
void TFrmwordtopdf::resizeEvent(QResizeEvent *event)
{
    GroupBox1->resize(width(), kGroupBoxHeight);
    GroupBox2->resize(width(), kGroupBoxHeight);
    QWidget::resizeEvent(event);
}

void TFrmwordtopdf::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    fitOuterSize();
    centreOnScreen();
}

// A window manager reports its frame only after the window is mapped: by the
// time it activates the window at the latest.
bool TFrmwordtopdf::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (shown_ && (event->type() == QEvent::Move || event->type() == QEvent::WindowActivate)
        && fitOuterSize())
        centreOnScreen();
    return handled;
}

// Sizes the client area so that the window with its frame measures
// kOuterSize. Done again only when the frame changes, so that the user's own
// resizing stays; true when it was done.
bool TFrmwordtopdf::fitOuterSize()
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    if (frame == frame_)
        return false;
    frame_ = frame;
    resize(kOuterSize.shrunkBy(frame));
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
        box->setText(fileName);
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

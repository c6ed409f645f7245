/*
 * Runs conversion jobs on one office thread, kept in a function-local static that JobOffice fills
 * and empties, and checks what the jobs leave behind. Test code posts work to that thread through
 * onJobOffice and waits in a local event loop, so results and exceptions come back to the caller
 * as from a plain call. A JobOffice must therefore exist before anything here that reaches the job
 * office. Password decks are stored through the suite's session instead, which keeps them out of
 * the job office's hook and document count. A failure to enter the private mount namespace is
 * remembered and reported later by each TmpfsMount.
 */
#include "tests/robustness/RobustnessSupport.h"

#include "convert/ConversionJob.h"
#include "convert/PowerPointDriver.h"
#include "convert/Progress.h"
#include "platform/core/AppError.h"
#include "platform/core/ScopeExit.h"
#include "platform/office/OfficeConnection.h"
#include "platform/office/OfficeThread.h"
#include "platform/office/calls/OfficeUno.h"
#include "tests/support/SuiteOffice.h"
#include "tests/support/TestDecks.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>

namespace velloran::test {

namespace {

using namespace std::chrono_literals;

constexpr char kFillerName[] = "filler";
constexpr qint64 kFillChunk = 64 * 1024;
constexpr int kPasswordDeckSlides = 3;
const char kEncryptedSaveFilter[] = "Impress MS PowerPoint 2007 XML";
const char kDeckPassword[] = "secret";
const char kDeckCryptoType[] = "Standard";
const char kOpenDocumentFilter[] = "impress8";

QString &mountProblem()
{
    static QString reason;
    return reason;
}

// Reads errno, so call it straight after the system call that failed, before anything else can
// change the value.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

void enterPrivateMountNamespace()
{
    // unshare moves only the calling thread. Threads and processes started later inherit the new
    // namespace, while threads already running would stay in the old one.
    if (::unshare(CLONE_NEWNS) != 0) {
        mountProblem() = systemError("unshare(CLONE_NEWNS)");
        return;
    }
    // Mounts made here must not spread back to the shared namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        mountProblem() = systemError("making / private");
}

TmpfsMount::TmpfsMount(const QString &folder, qint64 sizeBytes) : folder_(QFile::encodeName(folder))
{
    if (!mountProblem().isEmpty()) {
        error_ = mountProblem();
        return;
    }
    // For 8 MiB this gives size=8388608; tmpfs takes a plain number as bytes.
    const QByteArray options = "size=" + QByteArray::number(sizeBytes);
    if (::mount("tmpfs", folder_.constData(), "tmpfs", 0, options.constData()) != 0) {
        error_ = systemError("mount tmpfs");
        // With the path empty, the destructor does not unmount something this object never
        // mounted.
        folder_.clear();
    }
}

TmpfsMount::~TmpfsMount()
{
    // MNT_DETACH takes the mount out of the tree at once, even while a process still has files
    // open on it; a plain unmount would fail as busy.
    if (!folder_.isEmpty())
        ::umount2(folder_.constData(), MNT_DETACH);
}

bool TmpfsMount::makeReadOnly()
{
    return ::mount(nullptr, folder_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Call only when error() is empty: the loop writes until the file system under folder_ has no room
// left.
bool TmpfsMount::fillLeaving(qint64 freeBytes)
{
    QFile filler(QFile::decodeName(folder_) + QLatin1Char('/') + QLatin1String(kFillerName));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray chunk(kFillChunk, 'f');
    // The flush pushes the bytes out of QFile's buffer, so that a full disk shows here and ends
    // the loop.
    while (filler.write(chunk) == chunk.size() && filler.flush()) {
    }
    filler.close();
    // The disk is full now; give back what the test asks for.
    return filler.resize(std::max<qint64>(0, filler.size() - freeBytes));
}

namespace {

// Null except while a JobOffice lives. The functions that use it do not check for that.
std::unique_ptr<office::OfficeThread> &jobThread()
{
    static std::unique_ptr<office::OfficeThread> thread;
    return thread;
}

} // namespace

JobOffice::JobOffice(const office::OfficeSettings &settings)
{
    jobThread() = std::make_unique<office::OfficeThread>(settings);
}

JobOffice::~JobOffice()
{
    jobThread().reset();
}

// The work may capture the caller's locals by reference, because this function does not return
// before the work has ended.
void onJobOffice(const std::function<void(office::OfficeSession &session)> &work)
{
    QEventLoop loop;
    std::exception_ptr error;
    jobThread()->post([&](office::OfficeSession &session) {
        try {
            work(session);
        } catch (...) {
            // An exception must not escape into the office thread's own code. It is stored before
            // quit is queued, so the caller finds it once the loop ends.
            error = std::current_exception();
        }
        // Queued, because the loop belongs to the waiting thread. If the work ends before exec
        // starts, the event waits there; a direct quit would be lost and exec would not return.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    if (error)
        std::rethrow_exception(error);
}

std::optional<qint64> jobOfficeProcess()
{
    // Asks the thread object directly instead of posting work, so it also answers during a job.
    // That is what lets a hook call killOffice while its own thread is busy.
    return jobThread()->status().startedProcessId();
}

void setJobOfficeHook(std::function<void(const char *operation)> hook)
{
    onJobOffice([&hook](office::OfficeSession &session) { session.setBeforeCallHook(std::move(hook)); });
}

office::OfficeSettings jobOfficeSettings()
{
    office::OfficeSettings settings;
    onJobOffice([&settings](office::OfficeSession &session) { settings = session.settings(); });
    return settings;
}

void setJobOfficeSettings(const office::OfficeSettings &settings)
{
    onJobOffice([&settings](office::OfficeSession &session) { session.setSettings(settings); });
}

// One object serves all jobs of the run. convertLikeTheWindow fetches it before posting the job,
// so a hook that requests a stop meets the object already made.
JobProgress &windowProgress()
{
    static JobProgress progress;
    return progress;
}

// Only an AppError becomes outcome.error, whether from the name checks or carried over from the
// job's thread; any other exception reaches the test.
JobOutcome convertLikeTheWindow(const QString &sourceName, const QString &outputName, ExistingOutput existing)
{
    JobOutcome outcome;
    try {
        // Held through the name checks and the job, and gone with the try block, before the caller
        // looks at what is left.
        const WorkFolderLock lock;
        const bool go = CheckFileNames(lock, sourceName, outputName, [existing](const QString &question) {
            if (existing == ExistingOutput::Replace)
                return true;
            ADD_FAILURE() << "asked: " << question.toStdString();
            return false;
        });
        if (go) {
            // Set before the job starts, so a job that fails has both jobRan and error, while
            // names that are refused with an error leave jobRan false.
            outcome.jobRan = true;
            PrepareConversions();
            // The progress belongs to this thread, as the window's does.
            JobProgress &progress = windowProgress();
            onJobOffice([&](office::OfficeSession &session) {
                outcome.officeLost = RunConversion(session, lock, progress, sourceName, outputName).officeLost;
            });
        }
    } catch (const AppError &error) {
        outcome.error = error.message();
    }
    return outcome;
}

void expectNoFilesLeftBehind(const QString &outputName)
{
    EXPECT_FALSE(QFileInfo::exists(outputName));
    EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
    EXPECT_EQ(windowProgress().ProgressWindow(), nullptr);
}

void expectNoOfficeLeftBehind()
{
    // Counted first, because this goes through the office session; the process id read next then
    // belongs to the office that answered.
    EXPECT_EQ(openDocumentCount(), 0);
    const std::optional<qint64> office = jobOfficeProcess();
    ASSERT_TRUE(office);
    EXPECT_EQ(officesOnPipe(jobOfficeSettings().pipeName), std::vector<qint64>{*office});
}

void expectNothingLeftBehind(const QString &outputName)
{
    expectNoFilesLeftBehind(outputName);
    expectNoOfficeLeftBehind();
}

void killOffice()
{
    const std::optional<qint64> pid = jobOfficeProcess();
    ASSERT_TRUE(pid);
    ::kill(static_cast<pid_t>(*pid), SIGKILL);
    // Without the wait, the caller could go on while the killed process still exists.
    ASSERT_TRUE(waitUntilProcessEnded(*pid));
}

int openDocumentCount()
{
    int count = 0;
    onJobOffice([&count](office::OfficeSession &session) {
        const css::uno::Reference<css::container::XEnumeration> documents
            = office::detail::connectedOfficeDesktop(session)->getComponents()->createEnumeration();
        for (; documents->hasMoreElements(); documents->nextElement())
            ++count;
    });
    return count;
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + fileName.toStdString());
    return file.readAll();
}

// The path is shared by all callers with the same count: soundDeck(5) makes deck5.ppt once and
// returns it again later. A test that changes its deck should take a copyDeck.
QString soundDeck(int slideCount)
{
    static QTemporaryDir folder;
    static std::map<int, QString> decks;
    auto found = decks.find(slideCount);
    if (found == decks.end())
        found = decks.emplace(slideCount, makeDeck(folder.path(), QStringLiteral("deck%1.ppt").arg(slideCount), slideCount)).first;
    return found->second;
}

QString copyDeck(int slideCount, const QString &fileName)
{
    // QFile::copy does not overwrite, so an existing target ends in the exception.
    if (!QFile::copy(soundDeck(slideCount), fileName))
        throw std::runtime_error("cannot copy a deck to " + fileName.toStdString());
    return fileName;
}

namespace {

// The flat deck saved by the office with the arguments that protect it.
void storeWithPassword(const QString &fileName, const css::uno::Sequence<css::beans::PropertyValue> &arguments)
{
    // Declared before the close guard, so the flat deck's folder is removed only after the
    // document is closed.
    const QTemporaryDir folder;
    const QString flat = writeFlatDeck(folder.path(), QStringLiteral("secret"), kPasswordDeckSlides);
    using office::detail::properties;
    using office::detail::property;
    const css::uno::Reference<css::frame::XComponentLoader> loader(office::detail::connectedOfficeDesktop(suiteSession()), css::uno::UNO_QUERY_THROW);
    const css::uno::Reference<css::lang::XComponent> document = loader->loadComponentFromURL(
        office::detail::fileUrl(flat), "_blank", 0, properties({property("Hidden", css::uno::Any(true))}));
    // Closes the document even when storing throws. UNO exceptions are swallowed here, since this
    // may run while another exception is on its way.
    const ScopeExit close([&] {
        try {
            css::uno::Reference<css::util::XCloseable>(document, css::uno::UNO_QUERY_THROW)->close(true);
        } catch (const css::uno::Exception &) {
            // Gone with its office.
        }
    });
    css::uno::Reference<css::frame::XStorable>(document, css::uno::UNO_QUERY_THROW)->storeToURL(office::detail::fileUrl(fileName), arguments);
}

} // namespace

void writePasswordDeck(const QString &fileName, DeckEncryption encryption)
{
    using office::detail::properties;
    using office::detail::property;
    const css::uno::Any password(rtl::OUString::createFromAscii(kDeckPassword));
    switch (encryption) {
    // The filter decides the format, not the file's extension, so a test can put this deck in a
    // file named deck.ppt.
    case DeckEncryption::OfficeOpenXml: {
        const css::beans::NamedValue secret[] = {
            {"OOXPassword", password},
            {"CryptoType", css::uno::Any(rtl::OUString::createFromAscii(kDeckCryptoType))},
        };
        storeWithPassword(fileName, properties({
            property("FilterName", css::uno::Any(rtl::OUString::createFromAscii(kEncryptedSaveFilter))),
            property("EncryptionData", css::uno::Any(css::uno::Sequence<css::beans::NamedValue>(secret, 2))),
        }));
        return;
    }
    case DeckEncryption::OpenDocument:
        storeWithPassword(fileName, properties({
            property("FilterName", css::uno::Any(rtl::OUString::createFromAscii(kOpenDocumentFilter))),
            property("Password", password),
        }));
        return;
    case DeckEncryption::PowerPoint97:
        writeEncryptedPowerPointDeck(fileName, QString::fromLatin1(kDeckPassword), PowerPointCipher::Rc4Key128);
        return;
    case DeckEncryption::PowerPoint97Key40:
        writeEncryptedPowerPointDeck(fileName, QString::fromLatin1(kDeckPassword), PowerPointCipher::Rc4Key40);
        return;
    }
}

QStringList folderEntries(const QString &folder)
{
    // On Unix the System flag adds broken links, sockets and pipes. The list is sorted by name,
    // which lets tests compare it whole.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace velloran::test

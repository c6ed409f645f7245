#include "app/Application.h"

#include "platform/core/AppError.h"
#include "util/MessageBoxes.h"
#include "util/Translations.h"

#include <QApplication>
#include <QIcon>

#include <exception>

// The resources live in a static library, so they are registered by hand.
static void InitApplicationResources()
{
    Q_INIT_RESOURCE(app);
}

namespace velloran {
namespace {

constexpr char kMessageEnd = '.';
constexpr char kUnknownError[] = "Unknown error";

} // namespace

void PrepareApplication(QApplication &app)
{
    InitApplicationResources();
    // The name, not the display name: Qt would append a display name to every
    // window title.
    app.setApplicationName(QLatin1String(kApplicationTitle));
    app.setWindowIcon(QIcon(QLatin1String(kApplicationIcon)));
    InstallQtTranslation(app);
}

QString ErrorBoxText(const QString &message)
{
    const QByteArray bytes = message.toUtf8();
    if (!bytes.isEmpty() && static_cast<unsigned char>(bytes.back()) > static_cast<unsigned char>(kMessageEnd))
        return message + QLatin1Char(kMessageEnd);
    return message;
}

void ShowError(const QString &message, QWidget *owner)
{
    ShowErrorBox(QLatin1String(kApplicationTitle), ErrorBoxText(message), owner);
}

void runCommand(QWidget *owner, const std::function<void()> &command) noexcept
{
    try {
        try {
            command();
        } catch (const AppError &error) {
            ShowError(error.message(), owner);
        } catch (const std::exception &error) {
            ShowError(QString::fromUtf8(error.what()), owner);
        } catch (...) {
            ShowError(QLatin1String(kUnknownError), owner);
        }
    } catch (...) {
        // Showing the error failed too (no memory for the box): the program
        // goes on without it rather than end inside the event loop.
    }
}

} // namespace velloran

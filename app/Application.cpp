#include "app/Application.h"

#include "app/WindowControls.h"
#include "platform/core/AppError.h"
#include "util/MessageBoxes.h"
#include "util/Translations.h"

#include <QApplication>
#include <QIcon>
#include <QProxyStyle>

#include <array>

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

// The icon theme's names for the message boxes' icons, the full-colour one
// first; current themes (Adwaita since 3.40) have only the symbolic one.
constexpr struct {
    QStyle::StandardPixmap pixmap;
    std::array<const char *, 2> themeNames;
} kThemeIcons[] = {
    {QStyle::SP_MessageBoxCritical, {"dialog-error", "dialog-error-symbolic"}},
    {QStyle::SP_MessageBoxQuestion, {"dialog-question", "dialog-question-symbolic"}},
    {QStyle::SP_MessageBoxWarning, {"dialog-warning", "dialog-warning-symbolic"}},
    {QStyle::SP_MessageBoxInformation, {"dialog-information", "dialog-information-symbolic"}},
};

// The platform's style, with the message boxes' icons taken from the
// desktop's icon theme where it has them: they are drawn for any scale,
// where the style's own are small bitmaps.
class ThemeIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption *option, const QWidget *widget) const override
    {
        for (const auto &icon : kThemeIcons) {
            if (icon.pixmap != pixmap)
                continue;
            for (const char *name : icon.themeNames) {
                if (QIcon::hasThemeIcon(QLatin1String(name)))
                    return QIcon::fromTheme(QLatin1String(name));
            }
        }
        return QProxyStyle::standardIcon(pixmap, option, widget);
    }
};

} // namespace

void PrepareApplication(QApplication &app)
{
    InitApplicationResources();
    // The name, not the display name: Qt would append a display name to every
    // window title.
    app.setApplicationName(QLatin1String(kApplicationTitle));
    app.setWindowIcon(QIcon(QLatin1String(kApplicationIcon)));
    InstallQtTranslation(app);
    // Owned by the application.
    QApplication::setStyle(new ThemeIconStyle(QApplication::style()->name()));
    // Every window and box in the main window's family, at the desktop's
    // size, so that they look like one program.
    QFont font = QApplication::font();
    font.setFamilies({WindowFont().family()});
    QApplication::setFont(font);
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

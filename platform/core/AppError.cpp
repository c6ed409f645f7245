/*
 * Carries error text through std::runtime_error as UTF-8 and back, and fills "%s" templates.
 */
#include "AppError.h"

namespace velloran {

AppError::AppError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString AppError::message() const
{
    return QString::fromUtf8(what());
}

// Surplus args are dropped and surplus placeholders stay: "%s to %s" with only "a" gives "a to
// %s".
QString formatMessage(const QString &messageTemplate, const QStringList &args)
{
    const QLatin1String placeholder("%s");
    QString result;
    qsizetype from = 0;
    for (const QString &arg : args) {
        const qsizetype at = messageTemplate.indexOf(placeholder, from);
        if (at < 0)
            break;
        result += messageTemplate.mid(from, at - from) + arg;
        from = at + placeholder.size();
    }
    return result + messageTemplate.mid(from);
}

} // namespace velloran

#include "AppError.h"

namespace velloran {

AppError::AppError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString AppError::message() const
{
    return QString::fromUtf8(what());
}

QString formatMessage(const QString &messageTemplate, const QString &name)
{
    QString result = messageTemplate;
    const qsizetype at = result.indexOf(QLatin1String("%s"));
    if (at >= 0)
        result.replace(at, 2, name);
    return result;
}

} // namespace velloran

#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace velloran {

// The one kind of error the program raises: it carries the message that the
// application's error handler shows to the user, as UTF-8.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message);

    QString message() const;
};

// Puts each of args, in order, in the place of the successive "%s" of the
// template, exactly as given; text inside args is never taken for a
// placeholder.
QString formatMessage(const QString &messageTemplate, const QStringList &args);

// Puts name in the place of the first "%s".
inline QString formatMessage(const QString &messageTemplate, const QString &name)
{
    return formatMessage(messageTemplate, QStringList{name});
}

} // namespace velloran

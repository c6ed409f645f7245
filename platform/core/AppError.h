#pragma once

#include <QString>
#include <stdexcept>

namespace velloran {

// The one kind of error the program raises: it carries the message that the
// application's error handler shows to the user, as UTF-8.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message);

    QString message() const;
};

// Puts name in the place of the "%s" in a message template, exactly as given.
QString formatMessage(const QString &messageTemplate, const QString &name);

} // namespace velloran

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <random>

namespace velloran::test {

// A settings file for the main window and a form of every kept kind, with a
// record of each kind the restore reads, a font record among them.
QByteArray ValidSettingsFile();

// Restores bytes as the settings file into fresh forms registered as the
// application's. A damaged file may raise AppError, which is expected and
// swallowed; anything else escapes.
void RestoreUntrustedFile(QByteArrayView bytes, const QString &fileName);

// An endless, repeatable supply of damaged settings files: the valid file
// with its bytes mutated, and files put together from records that are each
// well formed but wrong where they stand.
class DamagedFiles {
public:
    explicit DamagedFiles(unsigned seed);

    QByteArray next();

private:
    QByteArray mutatedBytes();
    QByteArray shuffledRecords();
    int below(int bound);

    std::mt19937 random_;
    QByteArray valid_;
};

} // namespace velloran::test

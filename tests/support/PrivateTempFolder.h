#pragma once

// Points TMPDIR at a folder of the test run's own while it lives: what the
// tests, the programs they start and the offices (their lu*.tmp files, also
// of an office killed on purpose) leave there goes away with it.

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace velloran::test {

class PrivateTempFolder {
public:
    PrivateTempFolder() { qputenv(kVariable, folder_.path().toLocal8Bit()); }
    ~PrivateTempFolder()
    {
        if (previous_.isNull())
            qunsetenv(kVariable);
        else
            qputenv(kVariable, previous_);
    }
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;

private:
    static constexpr char kVariable[] = "TMPDIR";
    // In this order: the folder is made in the temporary folder of before.
    const QByteArray previous_ = qgetenv(kVariable);
    QTemporaryDir folder_;
};

} // namespace velloran::test

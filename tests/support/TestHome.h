#pragma once

// A home of the test run's own: HOME, the XDG folders and TMPDIR point into
// one temporary folder while it lives, for this test program and everything
// it starts. Nothing the tests, the programs under test or their offices
// write (settings, caches, office profiles, the lu*.tmp files of an office
// killed on purpose) lands in the user's home or the system's temporary
// folder, and all of it goes with the folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <array>
#include <utility>
#include <vector>

namespace velloran::test {

struct HomeFolder {
    const char *variable;
    const char *name;
};

inline constexpr std::array kHomeFolders{
    HomeFolder{"HOME", "home"},
    HomeFolder{"XDG_CACHE_HOME", "cache"},
    HomeFolder{"XDG_CONFIG_HOME", "config"},
    HomeFolder{"XDG_DATA_HOME", "data"},
    HomeFolder{"XDG_STATE_HOME", "state"},
    HomeFolder{"XDG_RUNTIME_DIR", "runtime"},
    HomeFolder{"TMPDIR", "tmp"},
};

// Makes the folders of a home under root; Qt wants the runtime folder to be
// the user's alone, and the others may as well be.
inline void makeHomeFolders(const QString &root)
{
    for (const HomeFolder &folder : kHomeFolders) {
        const QString path = QDir(root).filePath(QString::fromLatin1(folder.name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

class TestHome {
public:
    TestHome()
    {
        makeHomeFolders(root_.path());
        for (const HomeFolder &folder : kHomeFolders) {
            saved_.emplace_back(folder.variable, qgetenv(folder.variable));
            qputenv(folder.variable, QDir(root_.path()).filePath(QString::fromLatin1(folder.name)).toLocal8Bit());
        }
    }
    ~TestHome()
    {
        for (const auto &[variable, value] : saved_) {
            if (value.isNull())
                qunsetenv(variable);
            else
                qputenv(variable, value);
        }
    }
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

private:
    // Made in the temporary folder of before.
    QTemporaryDir root_;
    std::vector<std::pair<const char *, QByteArray>> saved_;
};

} // namespace velloran::test

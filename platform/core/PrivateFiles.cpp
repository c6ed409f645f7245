#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace velloran {

namespace {

constexpr char kStatusFile[] = "/proc/self/status";
constexpr char kUmaskField[] = "Umask:";
constexpr int kOctal = 8;
// Where the kernel does not say: the usual default.
constexpr mode_t kFallbackUmask = 022;

} // namespace

bool MakePrivateFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    if (parent != path && !MakePrivateFolder(parent))
        return false;
    // mkdir takes the umask away from the mode it is given, never adds to it.
    return ::mkdir(QFile::encodeName(path).constData(), kPrivateFolderMode) == 0
        || (errno == EEXIST && QFileInfo(path).isDir());
}

mode_t CurrentUmask()
{
    std::ifstream status(kStatusFile);
    std::string field;
    while (status >> field) {
        if (field == kUmaskField) {
            std::string value;
            status >> value;
            return static_cast<mode_t>(std::stoul(value, nullptr, kOctal));
        }
    }
    return kFallbackUmask;
}

mode_t UserFileMode()
{
    return kNewFileMode & ~CurrentUmask();
}

} // namespace velloran

#pragma once

// Zip files the tests write for themselves: parts stored as given or runs of
// zeros deflated (a real bomb of a few megabytes), and directories that
// declare other sizes than the data holds, also in zip64 form.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velloran::test {

struct ZipPart {
    QByteArray name{};
    // Stored as it is, unless zeros is set.
    QByteArray data{};
    // A run of this many zeros, deflated.
    std::uint64_t zeros = 0;
    // What the directory says the part unpacks to and is packed in, when
    // not what it is.
    std::optional<std::uint64_t> declaredUnpacked{};
    std::optional<std::uint64_t> declaredPacked{};
    // Declared as deflated whatever it holds.
    bool declaredDeflated = false;
};

struct ZipLayout {
    // The directory's records and sizes in their zip64 form.
    bool zip64 = false;
    QByteArray comment{};
};

// The whole file.
QByteArray zipFile(const std::vector<ZipPart> &parts, const ZipLayout &layout = {});

// Writes the file; false when it cannot be written.
bool writeZipFile(const QString &fileName, const std::vector<ZipPart> &parts, const ZipLayout &layout = {});

} // namespace velloran::test

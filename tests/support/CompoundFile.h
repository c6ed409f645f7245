#pragma once

// The compound file that holds a PowerPoint 97-2003 deck, read into its
// streams and written back, so that a test can change a deck's streams the
// way another program writing it would. Only what such decks hold: streams
// in the root storage, none in storages below it.

#include <QByteArray>
#include <QString>

#include <vector>

namespace velloran::test {

struct CompoundStream {
    QString name;
    QByteArray data;
};

struct CompoundFile {
    QByteArray rootClassId;
    std::vector<CompoundStream> streams;

    // The stream of that name, or nullptr.
    QByteArray *find(const QString &name);
    // The stream of that name; throws when there is none.
    QByteArray &stream(const QString &name);
};

// Throws std::runtime_error for anything but a compound file of that kind.
CompoundFile readCompoundFile(const QByteArray &bytes);
QByteArray writeCompoundFile(const CompoundFile &file);

} // namespace velloran::test

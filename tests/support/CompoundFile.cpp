/*
 * Turns the bytes of a compound file into a list of named streams and builds such a file from the
 * list again. Reading loads the sector table first, since the directory, the mini table and the
 * mini stream are chains followed through it, and then walks the directory tree to collect the
 * streams. Writing goes the other way: stream data first, then the mini stream, its table, the
 * directory and last the sector table, as each needs start sectors or sizes settled by those
 * before it. Both directions share the field offsets below, and damage or excess size ends in
 * std::runtime_error.
 */
#include "tests/support/CompoundFile.h"

#include "tests/support/LittleEndian.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace velloran::test {

namespace {

const QByteArray kSignature = QByteArray::fromHex("d0cf11e0a1b11ae1");
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
// The same value as kFreeSector, but used for directory ids: no sibling or no child.
constexpr quint32 kNoEntry = 0xFFFFFFFF;

constexpr int kHeaderSize = 512;
// Version 3: sectors of 512 bytes, which is what this writer makes.
constexpr quint16 kMinorVersion = 0x003E;
constexpr quint16 kMajorVersion = 3;
constexpr quint16 kByteOrderMark = 0xFFFE;
constexpr quint16 kSectorShift = 9;
constexpr int kSectorSize = 1 << kSectorShift;
constexpr quint16 kMiniSectorShift = 6;
constexpr int kMiniSectorSize = 1 << kMiniSectorShift;
// Streams shorter than this live in the mini stream.
constexpr quint32 kMiniStreamCutoff = 4096;
// A table entry is a 4-byte sector number, so one sector holds 512 / 4 = 128 of them.
constexpr int kEntriesPerSector = kSectorSize / 4;
// The slots that fit between kHeaderFatAt and the end of the header: (512 - 76) / 4 = 109.
constexpr int kHeaderFatSectors = 109;

// Where the header keeps its fields.
constexpr int kMinorVersionAt = 0x18;
constexpr int kMajorVersionAt = 0x1A;
constexpr int kByteOrderAt = 0x1C;
constexpr int kSectorShiftAt = 0x1E;
constexpr int kMiniSectorShiftAt = 0x20;
constexpr int kFatSectorCountAt = 0x2C;
constexpr int kFirstDirectorySectorAt = 0x30;
constexpr int kMiniStreamCutoffAt = 0x38;
constexpr int kFirstMiniFatSectorAt = 0x3C;
constexpr int kMiniFatSectorCountAt = 0x40;
constexpr int kFirstDifatSectorAt = 0x44;
constexpr int kDifatSectorCountAt = 0x48;
constexpr int kHeaderFatAt = 0x4C;

// A directory entry and its fields.
constexpr int kEntrySize = 128;
constexpr int kNameBytes = 64;
constexpr int kNameLengthAt = 0x40;
constexpr int kTypeAt = 0x42;
constexpr int kColorAt = 0x43;
constexpr int kLeftAt = 0x44;
constexpr int kRightAt = 0x48;
constexpr int kChildAt = 0x4C;
constexpr int kClassIdAt = 0x50;
constexpr int kClassIdSize = 16;
constexpr int kStartSectorAt = 0x74;
constexpr int kSizeAt = 0x78;
constexpr quint8 kUnusedType = 0;
constexpr quint8 kStreamType = 2;
constexpr quint8 kRootType = 5;
constexpr quint8 kRed = 0;
constexpr quint8 kBlack = 1;
const QString kRootName = QStringLiteral("Root Entry");

[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("compound file: ") + what);
}

std::vector<quint32> entriesOf(const QByteArray &table)
{
    // Fewer than four bytes left at the end are dropped.
    std::vector<quint32> entries;
    for (qsizetype at = 0; at + 4 <= table.size(); at += 4)
        entries.push_back(readLittleEndian<quint32>(table, at));
    return entries;
}

// The units of a chain, joined; a chain that loops or leaves the table is
// damage.
QByteArray readChain(quint32 start, const std::vector<quint32> &table, const std::function<QByteArray(quint32)> &unit)
{
    QByteArray data;
    // A chain without a loop visits each table entry at most once, so more steps than entries
    // means it came back on itself.
    std::size_t steps = 0;
    for (quint32 at = start; at != kEndOfChain; at = table[at]) {
        // The range check must come first: it guards both unit(at) and the table[at] of the loop
        // header. It also turns away the free and table markers, which are far above a real index.
        if (at >= table.size() || ++steps > table.size())
            fail("a broken sector chain");
        data += unit(at);
    }
    return data;
}

// The constructor loads the tables and file() then collects the streams. The reader keeps a
// reference to the bytes, so they must outlive it.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : bytes_(bytes)
    {
        if (!bytes.startsWith(kSignature) || bytes.size() < kHeaderSize)
            fail("no compound file signature");
        sectorSize_ = 1 << readLittleEndian<quint16>(bytes, kSectorShiftAt);
        if (readLittleEndian<quint32>(bytes, kDifatSectorCountAt) != 0)
            fail("larger than this reader takes");
        QByteArray fat;
        // The cap keeps the loop within the header: slot 108 ends at 76 + 4 * 109 = 512.
        const quint32 fatSectors = std::min<quint32>(readLittleEndian<quint32>(bytes, kFatSectorCountAt), kHeaderFatSectors);
        for (quint32 i = 0; i < fatSectors; ++i)
            fat += sector(readLittleEndian<quint32>(bytes, kHeaderFatAt + 4 * static_cast<int>(i)));
        // From here on chain() works; before this it has no table to follow.
        fat_ = entriesOf(fat);
        directory_ = chain(readLittleEndian<quint32>(bytes, kFirstDirectorySectorAt));
        if (readLittleEndian<quint32>(bytes, kMiniFatSectorCountAt) != 0)
            miniFat_ = entriesOf(chain(readLittleEndian<quint32>(bytes, kFirstMiniFatSectorAt)));
        // Entry 0 of the directory is the root, so the field offsets apply without an id. Its
        // start and size describe the mini stream, and left() cuts the filler of the last sector.
        miniStream_ = chain(readLittleEndian<quint32>(directory_, kStartSectorAt)).left(readLittleEndian<quint32>(directory_, kSizeAt));
    }

    CompoundFile file() const
    {
        CompoundFile file{directory_.mid(kClassIdAt, kClassIdSize), {}};
        // The root's child field names the top of the tree that holds the streams.
        addStreams(readLittleEndian<quint32>(directory_, kChildAt), file.streams, 0);
        return file;
    }

private:
    QByteArray sector(quint32 index) const
    {
        // The header takes the place of one sector, so sector 0 starts at 512 and sector 2 at 1536
        // when sectors are 512 bytes.
        const qsizetype at = (qsizetype(index) + 1) * sectorSize_;
        if (at + sectorSize_ > bytes_.size())
            fail("a sector lies past the end");
        return bytes_.mid(at, sectorSize_);
    }

    QByteArray chain(quint32 start) const
    {
        return readChain(start, fat_, [this](quint32 index) { return sector(index); });
    }

    QByteArray miniChain(quint32 start) const
    {
        // Mini units are cut from the mini stream already joined in memory, with no header to
        // skip: unit 3 starts at byte 192.
        return readChain(start, miniFat_, [this](quint32 index) { return miniStream_.mid(qsizetype(index) * kMiniSectorSize, kMiniSectorSize); });
    }

    // The entries of one storage's tree, in the tree's order.
    void addStreams(quint32 id, std::vector<CompoundStream> &streams, std::size_t depth) const
    {
        if (id == kNoEntry)
            return;
        // A path down the tree cannot be longer than the number of entries unless an id repeats,
        // so this ends the recursion on a loop.
        if (qsizetype(depth) > directory_.size() / kEntrySize)
            fail("a directory tree that loops");
        const QByteArray entry = directory_.mid(qsizetype(id) * kEntrySize, kEntrySize);
        if (entry.size() != kEntrySize)
            fail("a directory entry past the end");
        if (static_cast<quint8>(entry[kTypeAt]) != kStreamType)
            fail("a storage within the root, which this reader does not take");
        // Left subtree, then the entry itself, then the right subtree: this is what yields the
        // directory's own order.
        addStreams(readLittleEndian<quint32>(entry, kLeftAt), streams, depth + 1);
        // The stored length is in bytes and counts the closing null: 10 bytes are 10 / 2 - 1 = 4
        // characters. A length of 0 would give -1, hence the max.
        const int nameChars = std::max(0, readLittleEndian<quint16>(entry, kNameLengthAt) / 2 - 1);
        const auto *name = reinterpret_cast<const char16_t *>(entry.constData());
        const quint32 size = readLittleEndian<quint32>(entry, kSizeAt);
        const quint32 start = readLittleEndian<quint32>(entry, kStartSectorAt);
        // The size alone decides where the start points: 4095 bytes lie in mini units, 4096 in
        // sectors. An empty stream has no chain, so its start is not looked at.
        QByteArray data = size == 0 ? QByteArray() : size < kMiniStreamCutoff ? miniChain(start) : chain(start);
        // A chain yields whole units and so is normally longer than the stream; left() below drops
        // the rest.
        if (data.size() < size)
            fail("a stream shorter than its entry says");
        streams.push_back({QString::fromUtf16(name, nameChars), data.left(size)});
        addStreams(readLittleEndian<quint32>(entry, kRightAt), streams, depth + 1);
    }

    const QByteArray &bytes_;
    int sectorSize_ = kSectorSize;
    std::vector<quint32> fat_;
    std::vector<quint32> miniFat_;
    QByteArray directory_;
    QByteArray miniStream_;
};

QByteArray paddedTo(QByteArray data, int unit)
{
    // The outer remainder keeps a full unit from growing: 100 bytes in units of 64 gain 28, while
    // 128 bytes gain (64 - 0) % 64 = 0.
    data.append((unit - data.size() % unit) % unit, '\0');
    return data;
}

// Lays data out in units after what the area holds, linked in the table;
// returns where it starts, or the end of a chain for no data at all.
quint32 addChain(const QByteArray &data, int unit, std::vector<quint32> &table, QByteArray &area)
{
    if (data.isEmpty())
        return kEndOfChain;
    // The table has one entry for each unit in the area, so its size is the index of the next
    // unit. Table and area must therefore grow together, as they do here.
    const auto start = static_cast<quint32>(table.size());
    // Rounded up: 1300 bytes in units of 512 take 3. With 3 entries in the table already, the
    // chain starts at 3 and the entries added are 4, 5 and the end of chain.
    const qsizetype units = (data.size() + unit - 1) / unit;
    for (qsizetype i = 1; i < units; ++i)
        table.push_back(start + static_cast<quint32>(i));
    table.push_back(kEndOfChain);
    area += paddedTo(data, unit);
    return start;
}

// The directory's order of names: shorter first, then by upper case.
bool entryBefore(const CompoundStream &a, const CompoundStream &b)
{
    // Length outranks the alphabet, so "Pictures" comes before "Current User".
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.name.toUpper() < b.name.toUpper();
}

// Makes an entry with no links, which linkTree fills in later for streams. The class id stays zero
// here.
QByteArray directoryEntry(const QString &name, quint8 type, quint32 start, quint32 size)
{
    QByteArray entry(kEntrySize, '\0');
    // The name field has 64 bytes including a closing null, which leaves 31 characters.
    if (name.size() * 2 + 2 > kNameBytes)
        fail("a stream name too long");
    // The closing null needs no write, as the entry starts out zeroed.
    std::copy_n(reinterpret_cast<const char *>(name.utf16()), name.size() * 2, entry.data());
    writeLittleEndian<quint16>(entry, kNameLengthAt, static_cast<quint16>(name.isEmpty() ? 0 : name.size() * 2 + 2));
    entry[kTypeAt] = static_cast<char>(type);
    entry[kColorAt] = static_cast<char>(type == kUnusedType ? kRed : kBlack);
    writeLittleEndian<quint32>(entry, kLeftAt, kNoEntry);
    writeLittleEndian<quint32>(entry, kRightAt, kNoEntry);
    writeLittleEndian<quint32>(entry, kChildAt, kNoEntry);
    writeLittleEndian<quint32>(entry, kStartSectorAt, type == kStreamType || type == kRootType ? start : 0);
    writeLittleEndian<quint32>(entry, kSizeAt, size);
    return entry;
}

// Links entries first..last (ids, in the directory's order) into a balanced
// tree and returns its root. Every level but the deepest is full, so black
// nodes above a red deepest level keep the red-black rules that readers
// may check.
quint32 linkTree(QByteArray &directory, quint32 first, quint32 last, int depth, int deepest)
{
    if (first > last)
        return kNoEntry;
    // The middle entry becomes the parent, so smaller ids go left and larger ones right. For ids 1
    // to 4 the root is 2, with 1 and 3 below it and 4 to the right of 3.
    const quint32 middle = first + (last - first) / 2;
    const qsizetype at = qsizetype(middle) * kEntrySize;
    // Ids are unsigned, so middle - 1 would wrap round for id 0; an entry at the start of its
    // range has nothing to its left anyway.
    writeLittleEndian<quint32>(directory, at + kLeftAt, middle == first ? kNoEntry : linkTree(directory, first, middle - 1, depth + 1, deepest));
    writeLittleEndian<quint32>(directory, at + kRightAt, linkTree(directory, middle + 1, last, depth + 1, deepest));
    // In that tree of four only entry 4, at depth 2, is red. The test for depth keeps a root
    // without children black.
    directory[at + kColorAt] = static_cast<char>(depth == deepest && depth > 0 ? kRed : kBlack);
    return middle;
}

int treeDepth(std::size_t nodes)
{
    // The depth of the lowest level, with the root at 0: 1 node gives 0, 4 to 7 give 2, 8 give 3,
    // and none gives -1.
    int depth = -1;
    for (; nodes > 0; nodes /= 2)
        ++depth;
    return depth;
}

QByteArray header(quint32 fatSectors, quint32 firstFatSector, quint32 directoryStart, quint32 miniFatStart,
                  quint32 miniFatSectors)
{
    QByteArray header(kHeaderSize, '\0');
    std::copy(kSignature.begin(), kSignature.end(), header.begin());
    writeLittleEndian<quint16>(header, kMinorVersionAt, kMinorVersion);
    writeLittleEndian<quint16>(header, kMajorVersionAt, kMajorVersion);
    writeLittleEndian<quint16>(header, kByteOrderAt, kByteOrderMark);
    writeLittleEndian<quint16>(header, kSectorShiftAt, kSectorShift);
    writeLittleEndian<quint16>(header, kMiniSectorShiftAt, kMiniSectorShift);
    writeLittleEndian<quint32>(header, kFatSectorCountAt, fatSectors);
    writeLittleEndian<quint32>(header, kFirstDirectorySectorAt, directoryStart);
    writeLittleEndian<quint32>(header, kMiniStreamCutoffAt, kMiniStreamCutoff);
    writeLittleEndian<quint32>(header, kFirstMiniFatSectorAt, miniFatStart);
    writeLittleEndian<quint32>(header, kMiniFatSectorCountAt, miniFatSectors);
    writeLittleEndian<quint32>(header, kFirstDifatSectorAt, kEndOfChain);
    for (int i = 0; i < kHeaderFatSectors; ++i) {
        const auto index = static_cast<quint32>(i);
        // The table's sectors are taken to lie one after another, which holds because the writer
        // appends them as one block; unused slots are marked free.
        writeLittleEndian<quint32>(header, kHeaderFatAt + 4 * i, index < fatSectors ? firstFatSector + index : kFreeSector);
    }
    return header;
}

QByteArray tableBytes(const std::vector<quint32> &table)
{
    // Not padded: the caller brings the result to whole sectors, by addChain or by resizing the
    // table beforehand.
    QByteArray bytes(static_cast<qsizetype>(table.size()) * 4, '\0');
    for (std::size_t i = 0; i < table.size(); ++i)
        writeLittleEndian<quint32>(bytes, static_cast<qsizetype>(i) * 4, table[i]);
    return bytes;
}

} // namespace

QByteArray *CompoundFile::find(const QString &name)
{
    // Names are compared exactly, case included, and the first match wins. The pointer leads into
    // the streams vector, so adding or removing streams can invalidate it.
    const auto found = std::find_if(streams.begin(), streams.end(), [&](const CompoundStream &s) { return s.name == name; });
    return found == streams.end() ? nullptr : &found->data;
}

QByteArray &CompoundFile::stream(const QString &name)
{
    if (QByteArray *data = find(name))
        return *data;
    throw std::runtime_error("compound file: no stream " + name.toStdString());
}

CompoundFile readCompoundFile(const QByteArray &bytes)
{
    return Reader(bytes).file();
}

QByteArray writeCompoundFile(const CompoundFile &file)
{
    std::vector<CompoundStream> streams = file.streams;
    // Sorting a copy leaves the caller's order alone. linkTree relies on this order, because it
    // makes ids stand for names.
    std::sort(streams.begin(), streams.end(), entryBefore);

    std::vector<quint32> fat;
    std::vector<quint32> miniFat;
    QByteArray body;
    QByteArray miniStream;
    // Kept in step with the sorted streams: starts[i] belongs to streams[i].
    std::vector<quint32> starts;
    for (const CompoundStream &stream : streams) {
        const bool small = stream.data.size() < qsizetype(kMiniStreamCutoff);
        starts.push_back(small ? addChain(stream.data, kMiniSectorSize, miniFat, miniStream)
                               : addChain(stream.data, kSectorSize, fat, body));
    }
    // Possible only now, with the small streams all added: the mini stream is itself stored in
    // ordinary sectors. Without small streams, it and its table both start at the end of chain.
    const quint32 miniStreamStart = addChain(miniStream, kSectorSize, fat, body);
    const QByteArray miniFatBytes = tableBytes(miniFat);
    const quint32 miniFatStart = addChain(miniFatBytes, kSectorSize, fat, body);

    // The root must be entry 0; stream i of the sorted list becomes entry i + 1, which is why
    // linkTree gets ids from 1.
    QByteArray directory = directoryEntry(kRootName, kRootType, miniStreamStart, static_cast<quint32>(miniStream.size()));
    std::copy(file.rootClassId.begin(), file.rootClassId.end(), directory.begin() + kClassIdAt);
    for (std::size_t i = 0; i < streams.size(); ++i)
        directory += directoryEntry(streams[i].name, kStreamType, starts[i], static_cast<quint32>(streams[i].data.size()));
    if (!streams.empty())
        writeLittleEndian<quint32>(directory, kChildAt, linkTree(directory, 1, static_cast<quint32>(streams.size()), 0, treeDepth(streams.size())));
    // Four entries fill a sector, so the root and two streams need one unused entry more.
    while (directory.size() % kSectorSize != 0)
        directory += directoryEntry(QString(), kUnusedType, 0, 0);
    const quint32 directoryStart = addChain(directory, kSectorSize, fat, body);

    // The table's own sectors come last and are counted in it.
    const auto bodySectors = static_cast<quint32>(fat.size());
    // The table also has an entry for each of its own sectors, so its size depends on itself: 127
    // body sectors fit in 1 table sector, but 128 need 2.
    quint32 fatSectors = 1;
    while (fatSectors * kEntriesPerSector < bodySectors + fatSectors)
        ++fatSectors;
    if (fatSectors > kHeaderFatSectors)
        fail("too large for this writer");
    // The new entries take indexes from bodySectors on, so the table must follow the body directly
    // in the file, as the return below arranges.
    fat.insert(fat.end(), fatSectors, kFatSector);
    fat.resize(std::size_t(fatSectors) * kEntriesPerSector, kFreeSector);

    const quint32 miniFatSectors = static_cast<quint32>((miniFatBytes.size() + kSectorSize - 1) / kSectorSize);
    return header(fatSectors, bodySectors, directoryStart, miniFatStart, miniFatSectors) + body + tableBytes(fat);
}

} // namespace velloran::test

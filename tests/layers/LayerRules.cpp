/*
 * Reads the layer table out of Markdown and the build's targets out of plain text, then compares
 * the two with each other and with the include lines found on disk. The two parsers turn text into
 * rows and targets, and checkLayers takes both lists with the source root. Breaches are gathered
 * as strings instead of ending the run, so one pass can report many. What a target may use spreads
 * through the table from row to row, while leave to reach private headers does not.
 */
#include "tests/layers/LayerRules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace velloran::test {

namespace {

// Compared with a whole trimmed line, so a change of wording or of the spacing between the bars
// makes the table count as absent.
const QString kTableHeading = "| layer | folder | may include the headers of | and the private headers of |";
const QString kRulesPage = "docs/development.md";
// What the check reads of a product folder: sources, headers and templates
// of sources.
const QStringList kSourcePatterns = {"*.cpp", "*.h", "*.cpp.in", "*.h.in"};

// Just the text between backquotes counts, so commas and loose words in a cell are passed over:
// "`vl_core`, `vl_office`" gives two names, an empty cell none.
QStringList namesIn(const QString &cell)
{
    QStringList names;
    static const QRegularExpression quoted("`([^`]+)`");
    for (auto match = quoted.globalMatch(cell); match.hasNext();)
        names << match.next().captured(1);
    return names;
}

// Expects a row that starts with a bar, as its caller ensures; the split then yields at least two
// parts to remove. "| `a` | `b/` | | |" splits into six parts and leaves four cells. A lone "|"
// leaves none, and a row without its closing bar loses its last cell.
QStringList cellsOf(const QString &row)
{
    QStringList cells = row.trimmed().split('|');
    // A row begins and ends with a bar, which leaves an empty cell each side.
    cells.removeFirst();
    cells.removeLast();
    for (QString &cell : cells)
        cell = cell.trimmed();
    return cells;
}

// Table and build may write a folder as "cli/" or "cli"; both become "cli", so that they compare
// equal and match what QFileInfo::path() gives.
QString withoutSlash(QString folder)
{
    while (folder.endsWith('/'))
        folder.chop(1);
    return folder;
}

// Every layer that target may use: those it names, and all they may use.
QSet<QString> reachable(const QHash<QString, const Layer *> &byTarget, const QString &target)
{
    // The starting target is not put in here itself; it appears just when the table leads back to
    // it. In a table where vl_cli uses vl_convert, which uses vl_office, which uses vl_core,
    // vl_cli gets all three.
    QSet<QString> seen;
    QStringList pending = {target};
    while (!pending.isEmpty()) {
        const QString next = pending.takeLast();
        const auto row = byTarget.find(next);
        // A name without a row stays in the result but leads no further; checkLayers reports it
        // separately.
        if (row == byTarget.end())
            continue;
        for (const QString &used : (*row)->mayUse) {
            // A name is queued once, when first seen, so the walk ends even if rows use each other
            // in a circle.
            if (!seen.contains(used)) {
                seen.insert(used);
                pending << used;
            }
        }
    }
    return seen;
}

struct Include {
    int line;
    QString spelled;
};

// Works on the text line by line without preprocessing, so an include in a branch that is compiled
// out counts too, while one behind "//" does not match. A file that can't be opened yields no
// includes.
std::vector<Include> includesOf(const QString &path)
{
    std::vector<Include> includes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return includes;
    static const QRegularExpression directive(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    QTextStream in(&file);
    for (int line = 1; !in.atEnd(); ++line) {
        const auto match = directive.match(in.readLine());
        if (match.hasMatch())
            includes.push_back({line, match.captured(1)});
    }
    return includes;
}

} // namespace

std::vector<Layer> parseLayerTable(const QString &markdown, QStringList &problems)
{
    std::vector<Layer> layers;
    const QStringList lines = markdown.split('\n');
    const auto heading = std::find_if(lines.begin(), lines.end(),
                                      [](const QString &line) { return line.trimmed() == kTableHeading; });
    // The empty list returned here makes checkLayers report the targets as having no row, besides
    // this problem.
    if (heading == lines.end()) {
        problems << QString("%1: no table headed \"%2\"").arg(kRulesPage, kTableHeading);
        return layers;
    }
    // Past the heading and its rule line, the rows run to the first line
    // that is not one.
    for (auto line = heading + 2; line < lines.end() && line->trimmed().startsWith('|'); ++line) {
        const QStringList cells = cellsOf(*line);
        // The sizes are tested before indexing, since a short row may have no first or second
        // cell.
        const QStringList target = cells.isEmpty() ? QStringList() : namesIn(cells[0]);
        const QStringList folder = cells.size() < 2 ? QStringList() : namesIn(cells[1]);
        if (cells.size() != 4 || target.size() != 1 || folder.size() != 1) {
            problems << QString("%1: a row of the layer table needs one target, one folder and two lists: %2")
                            .arg(kRulesPage, line->trimmed());
            // The bad row is left out and reading goes on, so its target later counts as having no
            // row.
            continue;
        }
        layers.push_back({target[0], withoutSlash(folder[0]), namesIn(cells[2]), namesIn(cells[3])});
    }
    return layers;
}

std::vector<BuiltTarget> parseBuiltTargets(const QString &text)
{
    std::vector<BuiltTarget> targets;
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('|');
        // Empty fields still count: "vl_core|platform/core|a.cpp|" has four, the last being an
        // empty list of links. Lines with another number of fields are skipped without a problem.
        if (fields.size() != 4)
            continue;
        targets.push_back({fields[0], withoutSlash(fields[1]), fields[2].split(';', Qt::SkipEmptyParts),
                           fields[3].split(';', Qt::SkipEmptyParts)});
    }
    return targets;
}

// The order of the passes matters: the lookups by name come first, then the links and the owner of
// each file, and last the folder scan and the include check, which both rely on the owners.
QStringList checkLayers(const std::vector<Layer> &layers, const std::vector<BuiltTarget> &targets,
                        const QString &sourceRoot)
{
    QStringList problems;
    const QDir root(QDir(sourceRoot).absolutePath());

    // The maps hold pointers into the caller's vectors, which must stay unchanged during the
    // check.
    QHash<QString, const Layer *> layerOf;
    for (const Layer &layer : layers) {
        if (layerOf.contains(layer.target))
            problems << QString("%1: %2 has two rows").arg(kRulesPage, layer.target);
        // With two rows for one target the later one replaces the earlier in the lookup.
        layerOf.insert(layer.target, &layer);
    }
    QHash<QString, const BuiltTarget *> builtOf;
    for (const BuiltTarget &target : targets)
        builtOf.insert(target.name, &target);

    for (const Layer &layer : layers) {
        if (!builtOf.contains(layer.target))
            problems << QString("%1: %2 is no target of the build").arg(kRulesPage, layer.target);
        for (const QString &used : layer.mayUse + layer.privateOf) {
            if (!layerOf.contains(used))
                problems << QString("%1: %2 may use %3, which has no row").arg(kRulesPage, layer.target, used);
        }
    }

    // Which target each product file belongs to.
    QHash<QString, const BuiltTarget *> ownerOf;
    for (const BuiltTarget &target : targets) {
        const auto layer = layerOf.find(target.name);
        if (layer == layerOf.end()) {
            problems << QString("%1: the target %2 (%3/) has no row in the layer table")
                            .arg(target.name, target.name, target.folder);
            // Skipping here also keeps the target's files out of ownerOf, so whoever owns a file
            // there has a row.
            continue;
        }
        if ((*layer)->folder != target.folder) {
            problems << QString("%1: the row of %2 names the folder %3/, but it is built in %4/")
                            .arg(kRulesPage, target.name, (*layer)->folder, target.folder);
        }
        const QSet<QString> usable = reachable(layerOf, target.name);
        for (const QString &link : target.links) {
            // Links to libraries that are not product targets are not judged.
            if (builtOf.contains(link) && link != target.name && !usable.contains(link)) {
                problems << QString("%1/CMakeLists.txt: %2 links %3, which it may not use")
                                .arg(target.folder, target.name, link);
            }
        }
        for (const QString &file : target.files)
            ownerOf.insert(QDir::cleanPath(file), &target);
    }

    // Every source in a product folder belongs to a target, so that none
    // escapes the check.
    QSet<QString> folders;
    // A set, because targets can share a folder; scanning it twice would report a stray file
    // twice.
    for (const BuiltTarget &target : targets)
        folders.insert(target.folder);
    for (const QString &folder : std::as_const(folders)) {
        for (QDirIterator it(root.filePath(folder), kSourcePatterns, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = root.relativeFilePath(it.next());
            if (!ownerOf.contains(file))
                problems << QString("%1: belongs to no target; list it in its CMakeLists.txt").arg(file);
        }
    }

    for (auto owned = ownerOf.cbegin(); owned != ownerOf.cend(); ++owned) {
        const QString &file = owned.key();
        const BuiltTarget &from = *owned.value();
        const QSet<QString> usable = reachable(layerOf, from.name);
        // Not null: just targets with a row were entered as owners.
        const Layer *layer = layerOf.value(from.name);
        const QString fileFolder = QFileInfo(file).path();
        for (const Include &include : includesOf(root.filePath(file))) {
            // As the compiler looks for a quoted name: beside the file first.
            QString target = QDir::cleanPath(fileFolder + '/' + include.spelled);
            // From platform/core/, "../../convert/SlideShape.h" resolves beside the file to
            // convert/SlideShape.h; "convert/SlideShape.h" is not found there and is tried from
            // the source root.
            if (!QFileInfo::exists(root.filePath(target)))
                target = QDir::cleanPath(include.spelled);
            if (!QFileInfo::exists(root.filePath(target)))
                continue; // a system or generated header
            const QString where = QString("%1:%2: #include \"%3\"").arg(file).arg(include.line).arg(include.spelled);
            const BuiltTarget *to = ownerOf.value(target);
            if (!to) {
                problems << QString("%1: %2 belongs to no product target").arg(where, target);
                continue;
            }
            // A target may include its own headers, those in subfolders too.
            if (to == &from)
                continue;
            if (!usable.contains(to->name)) {
                problems << QString("%1: %2 may not use %3 (the layer table in %4)")
                                .arg(where, from.name, to->name, kRulesPage);
                continue;
            }
            // A header directly in its target's folder is public, one deeper is private:
            // platform/office/OfficeModel.h against platform/office/calls/OfficeUno.h. Leave to
            // reach private headers counts only after the target has passed as usable.
            const bool inSubfolder = QFileInfo(target).path() != to->folder;
            if (inSubfolder && !layer->privateOf.contains(to->name))
                problems << QString("%1: the header is private to %2").arg(where, to->name);
        }
    }
    problems.sort();
    return problems;
}

} // namespace velloran::test

#pragma once

// The layer rules of the developer page, and the check of the product's
// includes and links against them.

#include <QString>
#include <QStringList>
#include <vector>

namespace velloran::test {

// One row of the layer table: a target, its folder, the targets whose
// headers it may include (and, through them, theirs), and the targets whose
// private headers it may reach as well.
struct Layer {
    QString target;
    QString folder;
    QStringList mayUse;
    QStringList privateOf;
};

// A product target as the build knows it: its folder, its files and the
// targets it links, paths relative to the source root.
struct BuiltTarget {
    QString name;
    QString folder;
    QStringList files;
    QStringList links;
};

// The rows of the table headed "| layer | folder | may include the headers
// of | and the private headers of |"; a malformed row is added to problems.
std::vector<Layer> parseLayerTable(const QString &markdown, QStringList &problems);

// The build's list of product targets, one a line:
// name|folder|file;file;...|link;link;...
std::vector<BuiltTarget> parseBuiltTargets(const QString &text);

// Everything that breaks the rules, one line each, naming the file and the
// include, or the target and the link, or the row.
QStringList checkLayers(const std::vector<Layer> &layers, const std::vector<BuiltTarget> &targets,
                        const QString &sourceRoot);

} // namespace velloran::test

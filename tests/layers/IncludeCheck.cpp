// Checks every include and link of the product against the layer table of
// the developer page: velloran-include-check RULES TARGETS SOURCE_ROOT, where
// TARGETS is the build's list of product targets. Names each breach and
// fails when there is one.

#include "tests/layers/LayerRules.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

QString readAll(const char *path, QStringList &problems)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        problems << QString("%1: %2").arg(file.fileName(), file.errorString());
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s RULES TARGETS SOURCE_ROOT\n", argv[0]);
        return 2;
    }
    QStringList problems;
    const QString rules = readAll(argv[1], problems);
    const QString targets = readAll(argv[2], problems);
    const auto layers = velloran::test::parseLayerTable(rules, problems);
    const auto built = velloran::test::parseBuiltTargets(targets);
    problems << velloran::test::checkLayers(layers, built, QString::fromLocal8Bit(argv[3]));
    for (const QString &problem : std::as_const(problems))
        std::fprintf(stderr, "%s\n", qPrintable(problem));
    if (!problems.isEmpty())
        return 1;
    std::printf("%zu targets in %zu layers: every include and link keeps to the layer table\n", built.size(),
                layers.size());
    return 0;
}

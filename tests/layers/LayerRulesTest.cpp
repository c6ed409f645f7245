// The layer check on small trees of its own: what it lets through, and what it
// names when an include or a link goes the wrong way.

#include "tests/layers/LayerRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace velloran::test {
namespace {

// The text around the table checks that the parser finds the heading and stops at the blank line
// after the rows. Two rows share convert/, and one alone grants private headers. The cases below
// edit this text by exact replacement, so a change of spacing or order here can leave a
// replacement without effect, and its case then fails.
const QString kTable = R"(Some text before.

| layer | folder | may include the headers of | and the private headers of |
|---|---|---|---|
| `vl_core` | `platform/core/` | | |
| `vl_office` | `platform/office/` | `vl_core` | |
| `vl_convert_core` | `convert/` | `vl_core` | |
| `vl_convert` | `convert/` | `vl_convert_core`, `vl_office` | |
| `vl_cli` | `cli/` | `vl_convert` | |
| `velloran-bench` | `bench/` | `vl_cli` | `vl_office` |

Text after.
)";

// The tree every case starts from; each case adds one file of its own.
const std::vector<BuiltTarget> kTargets = {
    {"vl_core", "platform/core", {"platform/core/AppError.cpp", "platform/core/AppError.h"}, {}},
    {"vl_office",
     "platform/office",
     {"platform/office/OfficeModel.h", "platform/office/calls/OfficeUno.h"},
     {"vl_core"}},
    {"vl_convert_core", "convert", {"convert/SlideShape.cpp", "convert/SlideShape.h"}, {"vl_core"}},
    {"vl_convert", "convert", {"convert/ConversionJob.cpp"}, {"vl_convert_core", "vl_office"}},
    {"vl_cli", "cli", {"cli/JobCount.h", "cli/JobCount.cpp"}, {"vl_convert"}},
    {"velloran-bench", "bench", {"bench/Floor.cpp"}, {"vl_cli"}},
};

struct IncludeCase {
    const char *label;
    const char *file; // of kTargets
    // Put between the quotes of the include as it stands, so it may be a path from the root,
    // beside the file or relative.
    const char *include;
    // Empty when the include keeps to the rules; else what the one problem
    // must say besides the file, its line and the include.
    const char *problem;
};

// The allowed private header needs two things from the table: velloran-bench reaches vl_office
// through vl_cli and vl_convert, and its last cell names vl_office. vl_convert also reaches
// vl_office but has no such cell, so the same header is a breach there. "QString" exists neither
// beside the file nor under the root, and is passed over.
const IncludeCase kIncludeCases[] = {
    {"OwnHeader", "convert/SlideShape.cpp", "convert/SlideShape.h", ""},
    {"OwnHeaderBesideIt", "platform/core/AppError.cpp", "AppError.h", ""},
    {"LowerLayer", "cli/JobCount.cpp", "platform/core/AppError.h", ""},
    {"PublicHeaderOfALinkedLayer", "convert/ConversionJob.cpp", "platform/office/OfficeModel.h", ""},
    {"OtherLibraryOfTheSameFolder", "convert/ConversionJob.cpp", "convert/SlideShape.h", ""},
    {"PrivateHeaderWhereTheTableAllowsIt", "bench/Floor.cpp", "platform/office/calls/OfficeUno.h", ""},
    {"SystemHeader", "platform/core/AppError.cpp", "QString", ""},
    {"CoreIncludesTheConversion", "platform/core/AppError.cpp", "convert/SlideShape.h",
     "vl_core may not use vl_convert_core"},
    {"CoreIncludesTheCommandLine", "platform/core/AppError.cpp", "cli/JobCount.h", "vl_core may not use vl_cli"},
    {"CoreIncludesRelatively", "platform/core/AppError.cpp", "../../convert/SlideShape.h",
     "vl_core may not use vl_convert_core"},
    {"OfficeFreeLibraryIncludesTheOffice", "convert/SlideShape.cpp", "platform/office/OfficeModel.h",
     "vl_convert_core may not use vl_office"},
    {"PrivateHeaderOfAnotherLayer", "convert/ConversionJob.cpp", "platform/office/calls/OfficeUno.h",
     "the header is private to vl_office"},
    {"HeaderOfNoTarget", "cli/JobCount.cpp", "tests/support/TestHome.h", "belongs to no product target"},
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of IncludeCase;
// failures then show the label instead of raw bytes.
void PrintTo(const IncludeCase &c, std::ostream *os)
{
    *os << c.label;
}

// Real files in a temporary folder, because checkLayers resolves includes and finds stray sources
// by looking at the disk. The folder goes when the object does.
class LayerTree {
public:
    // The files hold no include, so the tree starts without problems, and what a test finds comes
    // from its own change. The header outside the product lies in no target's folder, so the
    // folder scan does not meet it.
    LayerTree()
    {
        for (const BuiltTarget &target : kTargets) {
            for (const QString &file : target.files)
                write(file, "#pragma once\n");
        }
        // A header outside the product.
        write("tests/support/TestHome.h", "#pragma once\n");
    }

    // Replaces a file that is already there. It returns void because ASSERT_TRUE needs that, and a
    // failed open leaves just this function, not the calling test.
    void write(const QString &file, const QByteArray &text)
    {
        const QString path = dir_.filePath(file);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }

    // Runs the parser and the check as one, with the parser's problems first. The defaults are the
    // unchanged tree, so a test passes just what it alters.
    QStringList check(const std::vector<BuiltTarget> &targets = kTargets, const QString &table = kTable) const
    {
        QStringList problems;
        const auto layers = parseLayerTable(table, problems);
        problems << checkLayers(layers, targets, dir_.path());
        return problems;
    }

private:
    QTemporaryDir dir_;
};

class IncludeRule : public testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeRule, IsNamedWhenBroken)
{
    const IncludeCase &c = GetParam();
    LayerTree tree;
    tree.write(c.file, QByteArray("// a file\n#include \"") + c.include + "\"\n");
    const QStringList problems = tree.check();
    if (*c.problem == '\0') {
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        return;
    }
    // Exactly one, so a breach must not be reported twice or bring another problem with it.
    ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
    const QString expected = QString("%1:2: #include \"%2\"").arg(c.file, c.include);
    EXPECT_TRUE(problems[0].startsWith(expected)) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(c.problem)) << problems[0].toStdString();
}

// The label becomes part of the test's name, so labels must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(LayerIncludes, IncludeRule, testing::ValuesIn(kIncludeCases),
                         [](const auto &info) { return std::string(info.param.label); });

// The name in angle brackets is resolved like a quoted one, so this spelling can't be used to get
// past the table.
TEST(LayerRules, AngleBracketsAreIncludesToo)
{
    LayerTree tree;
    tree.write("platform/core/AppError.cpp", "#include <convert/SlideShape.h>\n");
    const QStringList problems = tree.check();
    ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems[0].contains("vl_core may not use vl_convert_core"));
}

struct TableCase {
    const char *label;
    // A change to the tree's targets or to the table.
    std::function<void(std::vector<BuiltTarget> &targets, QString &table)> change;
    const char *problem;
};

// Two cases lean on the order of kTargets: targets[0] is vl_core, and pop_back() drops
// velloran-bench. The replacement for the unknown layer runs over a line end because the row of
// vl_convert_core ends in the same cells as that of vl_office; the start of the next row picks out
// the right one.
const TableCase kTableCases[] = {
    {"LinkAgainstTheRules",
     [](auto &targets, auto &) { targets[0].links << "vl_convert"; },
     "platform/core/CMakeLists.txt: vl_core links vl_convert, which it may not use"},
    {"TargetWithoutRow",
     [](auto &targets, auto &) { targets.push_back({"vl_new", "platform/new", {}, {}}); },
     "the target vl_new (platform/new/) has no row"},
    {"RowWithoutTarget", [](auto &targets, auto &) { targets.pop_back(); }, "velloran-bench is no target"},
    {"RowNamingAnUnknownLayer",
     [](auto &, auto &table) { table.replace("| `vl_core` | |\n| `vl_convert_core`", "| `vl_nothing` | |\n| `vl_convert_core`"); },
     "vl_office may use vl_nothing, which has no row"},
    {"RowInTheWrongFolder",
     [](auto &, auto &table) { table.replace("`cli/`", "`command/`"); },
     "the row of vl_cli names the folder command/, but it is built in cli/"},
    {"MalformedRow",
     [](auto &, auto &table) { table.replace("| `vl_cli` | `cli/` | `vl_convert` | |", "| `vl_cli` | `vl_convert` |"); },
     "a row of the layer table needs one target"},
    {"NoTable", [](auto &, auto &table) { table.replace("| layer |", "| level |"); }, "no table headed"},
};

void PrintTo(const TableCase &c, std::ostream *os)
{
    *os << c.label;
}

class TableRule : public testing::TestWithParam<TableCase> {};

TEST_P(TableRule, IsNamedWhenBroken)
{
    const TableCase &c = GetParam();
    LayerTree tree;
    // Changed copies, so one case can't alter the shared tree or table for the next.
    std::vector<BuiltTarget> targets = kTargets;
    QString table = kTable;
    c.change(targets, table);
    const QStringList problems = tree.check(targets, table);
    // Other problems may come along, so just the expected one is counted. When vl_office is made
    // to use vl_nothing it also loses vl_core, and its link to vl_core is then reported as well.
    EXPECT_TRUE(problems.filter(c.problem).size() == 1) << problems.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(LayerTable, TableRule, testing::ValuesIn(kTableCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(LayerRules, SourceOfNoTargetIsNamed)
{
    LayerTree tree;
    // In a product folder but in no target's list, so the include check never opens it; the folder
    // scan alone can find it.
    tree.write("convert/Forgotten.cpp", "// listed nowhere\n");
    const QStringList problems = tree.check();
    ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
    EXPECT_EQ(problems[0], "convert/Forgotten.cpp: belongs to no target; list it in its CMakeLists.txt");
}

} // namespace
} // namespace velloran::test

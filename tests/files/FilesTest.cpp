/*
 * Checks how files are listed by extension, how a folder tree is deleted and how private folders
 * are made, all on real files in temporary folders. The listing and deletion tests share a fixture
 * that builds files, folders and links from names relative to its own folder; the listing tests
 * start from a fixed tree, the deletion tests build theirs case by case. Links run through both: a
 * linked folder may be listed or unlinked, but what lies behind it must be neither entered nor
 * changed. The last test calls umask, which holds for the whole process, and puts it back before
 * it checks anything.
 */
#include "util/Files.h"

#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace velloran {
namespace {

constexpr QFileDevice::Permissions kReadOnly =
    QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Works on its own copy, for comparisons where the order of the listing is not part of what is
// promised.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

class FolderTest : public testing::Test {
protected:
    QString path(const QString &relative) const { return dir_.filePath(relative); }

    // The permissions come last, after the byte is written and the file closed. Without any, the
    // file keeps the mode it was created with.
    void makeFile(const QString &relative, QFileDevice::Permissions permissions = {}) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write("x");
        file.close();
        if (permissions) {
            ASSERT_TRUE(file.setPermissions(permissions));
        }
    }

    void makeFolder(const QString &relative) const { ASSERT_TRUE(QDir().mkpath(path(relative))); }

    // The target is taken as given and only the link's own place is relative to the fixture's
    // folder, so callers pass path(...) for the target. It need not exist, which is how a broken
    // link is made.
    void makeLink(const QString &target, const QString &relative) const
    {
        ASSERT_TRUE(QFile::link(target, path(relative))) << relative.toStdString();
    }

    bool exists(const QString &relative) const
    {
        // QFileInfo::exists() follows links and is false for a broken one; the second test still
        // reports a link that was left behind.
        return QFileInfo(path(relative)).exists() || QFileInfo(path(relative)).isSymLink();
    }

    QTemporaryDir dir_;
};

class FindFilesByExtTest : public FolderTest {
protected:
    // For ".jpg" the top level holds three matches: one.jpg, TWO.JPG and the folder five.jpg. The
    // .jpeg file and the hidden .four.jpg are there to be left out, and six.jpg can be reached
    // only by recursion.
    void SetUp() override
    {
        makeFile(QStringLiteral("images/one.jpg"));
        makeFile(QStringLiteral("images/TWO.JPG"));
        makeFile(QStringLiteral("images/three.jpeg"));
        makeFile(QStringLiteral("images/.four.jpg"));
        makeFile(QStringLiteral("images/five.jpg/six.jpg"));
        base_ = path(QStringLiteral("images")) + QLatin1Char('/');
    }

    QString base_;
};

TEST_F(FindFilesByExtTest, ListsMatchingFilesAndFoldersWithoutRecursion)
{
    // The folder is given without and with its trailing slash; both must yield the same paths,
    // with a single slash before the name.
    for (const QString &folder : {path(QStringLiteral("images")), base_}) {
        QStringList list;
        FindFilesByExt(folder, list, QStringLiteral(".jpg"), false);
        EXPECT_EQ(sorted(list),
                  sorted({base_ + QStringLiteral("one.jpg"), base_ + QStringLiteral("TWO.JPG"),
                          base_ + QStringLiteral("five.jpg")}));
    }
}

TEST_F(FindFilesByExtTest, RecursionListsASubFoldersMatchesJustBeforeIt)
{
    QStringList list;
    FindFilesByExt(base_, list, QStringLiteral(".jpg"), true);

    EXPECT_EQ(sorted(list),
              sorted({base_ + QStringLiteral("one.jpg"), base_ + QStringLiteral("TWO.JPG"),
                      base_ + QStringLiteral("five.jpg"), base_ + QStringLiteral("five.jpg/six.jpg")}));
    const qsizetype folderAt = list.indexOf(base_ + QStringLiteral("five.jpg"));
    // The folder has one match inside, which must come before it, so its index is at least 1. This
    // also keeps the index below from becoming -1.
    ASSERT_GT(folderAt, 0);
    EXPECT_EQ(list[folderAt - 1], base_ + QStringLiteral("five.jpg/six.jpg"));
}

TEST_F(FindFilesByExtTest, AppendsToTheListAndComparesOnlyAsciiLettersIgnoringCase)
{
    makeFile(QStringLiteral("images/seven.Jpg"));
    // The extension here is written in full-width letters, which look like "jpg" but are other
    // characters.
    makeFile(QStringLiteral("images/eight.ｊｐｇ"));
    QStringList list {QStringLiteral("kept")};
    FindFilesByExt(base_, list, QStringLiteral(".JPG"), false);

    EXPECT_EQ(list.first(), QStringLiteral("kept"));
    EXPECT_TRUE(list.contains(base_ + QStringLiteral("seven.Jpg")));
    EXPECT_FALSE(list.contains(base_ + QStringLiteral("eight.ｊｐｇ")));
    // The entry already in the list, the three matches of the common tree and seven.Jpg.
    EXPECT_EQ(list.size(), 5);
}

TEST_F(FindFilesByExtTest, MissingFolderAddsNothing)
{
    QStringList list;
    FindFilesByExt(path(QStringLiteral("nowhere")), list, QStringLiteral(".jpg"), true);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(FindFilesByExtTest, LinkedFoldersAreListedButNotEntered)
{
    makeFile(QStringLiteral("outside/far.jpg"));
    makeLink(path(QStringLiteral("outside")), QStringLiteral("images/link.jpg"));
    // Points back at the folder being searched, so a search that entered links would go round in
    // circles.
    makeLink(base_, QStringLiteral("images/loop"));

    QStringList list;
    FindFilesByExt(base_, list, QStringLiteral(".jpg"), true);

    EXPECT_TRUE(list.contains(base_ + QStringLiteral("link.jpg")));
    EXPECT_FALSE(std::any_of(list.begin(), list.end(),
                             [](const QString &entry) { return entry.contains(QLatin1String("far.jpg")) || entry.contains(QLatin1String("loop")); }));
}

class DeleteFolderTreeTest : public FolderTest {};

TEST_F(DeleteFolderTreeTest, MissingFolderReturnsZeroAndChangesNothing)
{
    makeFile(QStringLiteral("other.txt"));
    // A folder that is already gone counts as success, so a caller need not look first.
    EXPECT_EQ(DeleteFolderTree(path(QStringLiteral("img"))), 0);
    EXPECT_TRUE(exists(QStringLiteral("other.txt")));
}

TEST_F(DeleteFolderTreeTest, RemovesNestedFoldersWithReadOnlyAndHiddenFiles)
{
    makeFile(QStringLiteral("img/幻灯片1.jpg"), kReadOnly);
    makeFile(QStringLiteral("img/.hidden"));
    makeFile(QStringLiteral("img/a/b/c/deep.jpg"), kReadOnly);
    makeFile(QStringLiteral("img/a/.dotted/file"), kReadOnly);
    makeFolder(QStringLiteral("img/a/empty"));
    makeFile(QStringLiteral("beside.txt"));

    for (const QString &argument : {path(QStringLiteral("img")), path(QStringLiteral("img/"))}) {
        SCOPED_TRACE(argument.toStdString());
        EXPECT_EQ(DeleteFolderTree(argument), 0);
        EXPECT_FALSE(exists(QStringLiteral("img")));
        // Builds the tree again for the second spelling; without it that round would find nothing
        // to delete and pass for the wrong reason.
        makeFile(QStringLiteral("img/again.jpg"), kReadOnly);
    }
    EXPECT_TRUE(exists(QStringLiteral("beside.txt")));
}

TEST_F(DeleteFolderTreeTest, LinksAreRemovedAsLinksAndTheirTargetsSurvive)
{
    makeFile(QStringLiteral("outside/keep.jpg"), kReadOnly);
    makeFile(QStringLiteral("outside/sub/keep2.jpg"));
    makeFile(QStringLiteral("lone.jpg"), kReadOnly);
    makeFile(QStringLiteral("img/own.jpg"));
    // One link of each kind: to a folder, to a file and to nothing. The targets outside are partly
    // read-only, so a change made through a link would show in their permissions.
    makeLink(path(QStringLiteral("outside")), QStringLiteral("img/folder-link"));
    makeLink(path(QStringLiteral("lone.jpg")), QStringLiteral("img/file-link.jpg"));
    makeLink(path(QStringLiteral("gone")), QStringLiteral("img/broken-link"));

    EXPECT_EQ(DeleteFolderTree(path(QStringLiteral("img"))), 0);

    EXPECT_FALSE(exists(QStringLiteral("img")));
    EXPECT_TRUE(exists(QStringLiteral("outside/keep.jpg")));
    EXPECT_TRUE(exists(QStringLiteral("outside/sub/keep2.jpg")));
    EXPECT_TRUE(exists(QStringLiteral("lone.jpg")));
    // The link's target kept its read-only attribute.
    EXPECT_EQ(QFile::permissions(path(QStringLiteral("lone.jpg"))) & QFileDevice::WriteOwner, 0);
    EXPECT_EQ(QFile::permissions(path(QStringLiteral("outside/keep.jpg"))) & QFileDevice::WriteOwner, 0);
}

TEST_F(DeleteFolderTreeTest, NoLinkIsFollowedHoweverTheFolderIsNamed)
{
    // img is either a link to a folder of files, or a real folder holding
    // such a link; either way the linked files stay and img goes.
    const struct {
        // Appended as it stands to the round's folder, so the dots and slashes reach
        // DeleteFolderTree() unchanged.
        const char *name;
        bool imgIsLink;
    } cases[] = {
        {"img", true},
        {"img/", true},
        {"img/.", true},
        {"img/./", true},
        {"./img", true},
        {"other/../img", true},
        {"other/../img/", true},
        {"img/", false},
        {"img/.", false},
        {"other/../img/./", false},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.imgIsLink ? " (a link)" : " (a folder holding a link)"));
        // Each round gets a folder of its own, case1/, case2/ and so on, so that what one leaves
        // behind cannot affect the next.
        const QString base = QStringLiteral("case%1/").arg(++round);
        makeFile(base + QStringLiteral("outside/keep.jpg"), kReadOnly);
        makeFile(base + QStringLiteral("outside/sub/keep2.jpg"));
        // Has to exist, since the system resolves "other/../img" by way of it.
        makeFolder(base + QStringLiteral("other"));
        if (c.imgIsLink) {
            makeLink(path(base + QStringLiteral("outside")), base + QStringLiteral("img"));
        } else {
            makeFile(base + QStringLiteral("img/own.jpg"));
            makeLink(path(base + QStringLiteral("outside")), base + QStringLiteral("img/link"));
        }

        // With a slash or "/." at its end, a path to a link is resolved to the folder behind it,
        // even by calls that otherwise look at the link itself. A deletion that took "img/"
        // literally would thus empty "outside".
        EXPECT_EQ(DeleteFolderTree(path(base) + QString::fromUtf8(c.name)), 0);

        EXPECT_FALSE(exists(base + QStringLiteral("img")));
        EXPECT_TRUE(exists(base + QStringLiteral("outside/keep.jpg")));
        EXPECT_TRUE(exists(base + QStringLiteral("outside/sub/keep2.jpg")));
        EXPECT_TRUE(exists(base + QStringLiteral("other")));
    }
}

} // namespace
} // namespace velloran

namespace velloran {
namespace {

TEST(MakePrivateFolderTest, EachFolderItMakesIsItsUsersAloneWhateverTheUmask)
{
    const QTemporaryDir root;
    const QString existing = root.filePath(QStringLiteral("existing"));
    ASSERT_TRUE(QDir().mkdir(existing));
    // Mode 0705, unlike the 0700 of the folders made below it, so that a change to a folder that
    // was already there would be noticed.
    ASSERT_TRUE(QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QFile::Permissions before = QFile::permissions(existing);

    // With a umask of 0, folders made with default permissions would come out open to everyone.
    // The old value is put back before the first assertion, because a failed one leaves the test
    // at once and later tests would run with 0.
    const mode_t saved = ::umask(0);
    const bool made = MakePrivateFolder(existing + QStringLiteral("/cache/velloran/img"));
    ::umask(saved);

    ASSERT_TRUE(made);
    EXPECT_EQ(QFile::permissions(existing), before);
    // The one call makes three levels, and the parents must be as private as the last folder.
    for (const char *folder : {"/cache", "/cache/velloran", "/cache/velloran/img"}) {
        SCOPED_TRACE(folder);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(existing + QLatin1String(folder)).constData(), &status), 0);
        // Includes the special bits, so exactly 0700 is accepted.
        EXPECT_EQ(status.st_mode & 07777, 0700u);
    }
    // An existing folder is a success even though its mode is not 0700.
    EXPECT_TRUE(MakePrivateFolder(existing));

    QFile file(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The parent is a regular file, so no folder can be made below it, and that has to come back
    // as false.
    EXPECT_FALSE(MakePrivateFolder(file.fileName() + QStringLiteral("/sub")));
}

} // namespace
} // namespace velloran

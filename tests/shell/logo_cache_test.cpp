/*
 * Checks the clean-up of the folder of cached channel logos and the choice of that folder, on real
 * files in a temporary directory. Pruning removes part files, then the oldest files above a limit,
 * and also clears what an older cache left in the cache and support folders. The tests call the
 * pruning with explicit paths and a small limit, then run the start-up job on the folder the
 * program picks itself. That folder is remembered for the whole run, so the fixture resets it
 * around each test.
 */
#include "base/preferences.h"
#include "shell/ui/logo_cache.h"
#include "support/async.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::runTask;

namespace {

class LogoCache : public telvora::test::TempDirTest {
protected:
    void SetUp() override
    {
        // The temporary directory is set up first; the reset then drops a folder remembered from
        // an earlier test.
        TempDirTest::SetUp();
        resetLogoCacheDirForTests();
    }
    void TearDown() override { resetLogoCacheDirForTests(); }

    // A file whose last change lies the given number of minutes after a fixed moment.
    static void writeFile(const QString &path, int minutes = 0)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Data still buffered would be written on close and change the modification time again, so
        // it is flushed before the time is set.
        file.flush();
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        ASSERT_TRUE(file.setFileTime(base.addSecs(minutes * 60), QFileDevice::FileModificationTime));
    }

    // Lists hidden files and folders too, so leftovers show up, and sorts by name so that results
    // compare directly with a literal list.
    static QStringList entries(const QString &dir)
    {
        return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
};

} // namespace

TEST_F(LogoCache, PruneKeepsTheNewestFilesAndDropsPartFiles)
{
    const QString logos = path("logos");
    // Written out of age order, so the listing order is not the age order.
    const std::pair<const char *, int> files[] = {{"c", 30}, {"a", 10}, {"f", 60}, {"b", 20}, {"e", 50}, {"d", 40}};
    for (const auto &[name, minutes] : files)
        writeFile(QDir(logos).filePath(QLatin1String(name)), minutes);
    // g.part is newer than every other file and h.part older, so age alone would keep the first.
    // Both must go, and neither may use up one of the six places.
    writeFile(QDir(logos).filePath(QStringLiteral("g.part")), 99);
    writeFile(QDir(logos).filePath(QStringLiteral("h.part")), 1);
    QDir(logos).mkdir(QStringLiteral("folder"));

    struct Case {
        int maxFiles;
        QStringList left;
    };
    const Case cases[] = {
        {6, {"a", "b", "c", "d", "e", "f", "folder"}},
        {4, {"c", "d", "e", "f", "folder"}},
        {1, {"f", "folder"}},
    };
    // The cases shrink the same folder step by step, so the limits must fall: 4 drops a and b, the
    // oldest, and 1 leaves f at minute 60. The subfolder is neither counted nor removed.
    for (const Case &c : cases) {
        pruneLogoFolder(logos, path("cache"), path("support"), c.maxFiles);
        EXPECT_EQ(entries(logos), c.left) << c.maxFiles;
    }
}

TEST_F(LogoCache, LegacyCachesGoButLinksAreNeverFollowed)
{
    const QString base = path("cache");
    const QString support = path("support");
    const QString outside = path("home");
    writeFile(QDir(outside).filePath(QStringLiteral("photo.jpg")));
    writeFile(QDir(support).filePath(QStringLiteral("channel_logos.json")));
    writeFile(QDir(support).filePath(QStringLiteral("preferences.json")));
    // The database of earlier versions lay beside our folder: not ours to delete.
    writeFile(path("databases/channel_logos.db"));

    // make builds the old cache at the given path, once as a real folder and once as a link. Both
    // use the same path, which works because the first prune has cleared it.
    struct Case {
        const char *name;
        std::function<void(const QString &legacy)> make;
    };
    const Case cases[] = {
        {"folder",
         [&](const QString &legacy) {
             writeFile(QDir(legacy).filePath(QStringLiteral("1.png")));
             // Also creates "deep", which the link below needs as its parent.
             writeFile(QDir(legacy).filePath(QStringLiteral("deep/2.png")));
             // A link inside the old folder goes, its target stays.
             QFile::link(outside, QDir(legacy).filePath(QStringLiteral("deep/home")));
         }},
        {"link to a folder", [&](const QString &legacy) { QFile::link(outside, legacy); }},
    };
    for (const Case &c : cases) {
        const QString legacy = QDir(base).filePath(QStringLiteral("channel_logos"));
        c.make(legacy);
        ASSERT_TRUE(QFileInfo(legacy).exists()) << c.name;
        // The logo folder does not exist here; the old caches must be cleared all the same.
        pruneLogoFolder(path("logos-missing"), base, support);
        // exists() looks through a link at its target, so isSymLink() is needed to notice a link
        // left dangling.
        EXPECT_FALSE(QFileInfo(legacy).exists() || QFileInfo(legacy).isSymLink()) << c.name;
        EXPECT_TRUE(QFile::exists(QDir(outside).filePath(QStringLiteral("photo.jpg")))) << c.name;
    }
    EXPECT_EQ(entries(support), QStringList{"preferences.json"});
    EXPECT_TRUE(QFile::exists(path("databases/channel_logos.db")));
}

TEST_F(LogoCache, StartUpJobTrimsTheFolderOfTheRunToTwelveThousandFiles)
{
    const QString logos = QDir(logoCacheBaseDir()).filePath(QStringLiteral("logos"));
    // Stops before anything is written or pruned if the folder lies outside the test's directory.
    ASSERT_TRUE(logos.startsWith(root())) << "the logo folder is the per-user cache, here the test's folder";
    writeFile(QDir(logos).filePath(QStringLiteral("oldest")), -60);
    // These files get the current time, far later than "oldest", which lies an hour before the
    // fixed moment. With it the folder holds one file too many, so exactly that one has to go.
    for (int i = 0; i < kLogoCacheMaxFiles; ++i) {
        QFile file(QDir(logos).filePath(QString::number(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    writeFile(QDir(logos).filePath(QStringLiteral("a.part")));
    writeFile(QDir(logos).filePath(QStringLiteral("b.part")));

    runTask(pruneLogoCache());

    const QStringList left = entries(logos);
    EXPECT_EQ(left.size(), kLogoCacheMaxFiles);
    EXPECT_FALSE(left.contains(QStringLiteral("oldest")));
    EXPECT_FALSE(left.contains(QStringLiteral("a.part")) || left.contains(QStringLiteral("b.part")));
    // mkpath made the folder with default rights, so the job must also take read access from group
    // and others on a folder that already exists.
    EXPECT_EQ(QFileInfo(logos).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions{});
}

TEST_F(LogoCache, FolderIsCreatedOnceAndSharedByTheRun)
{
    auto first = logoCacheDir();
    // The event loop is pumped until the future finishes; result() on an unfinished one would
    // block this thread.
    ASSERT_TRUE(telvora::test::pumpUntil([&] { return first.isFinished(); }));
    const QString dir = first.result();
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(QFileInfo(dir).fileName(), QStringLiteral("logos"));
    // A later call of the run gives the same result, even when the environment moves on.
    qputenv("XDG_CACHE_HOME", path("elsewhere").toUtf8());
    EXPECT_EQ(logoCacheDir().result(), dir);
}

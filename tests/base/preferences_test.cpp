/*
 * Drives a file-backed preference store against a JSON file in a temporary folder and judges it by
 * what is left on disk: the bytes, the folder listing, the permissions and the values a second
 * store reads from the same path. Cases that need broken content write the bytes themselves and
 * then construct the store, whose load outcome and set-aside path tell how the file was received.
 * Writes that fail are provoked by a commit gate or by a file size limit, and both must be lifted
 * again before later writes can succeed. The last case counts the writes of the in-memory store
 * instead.
 */
#include "base/preferences.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace telvora;

namespace {

class PreferenceFileTest : public telvora::test::TempDirTest {
protected:
    // The file sits one folder below the temporary directory, so a listing of its folder shows
    // what the store left there and nothing else.
    QString file() const { return path(QStringLiteral("support/preferences.json")); }
    // A failed ASSERT in here ends this helper alone, not the test that called it. The file is
    // closed, and its buffered bytes flushed, when the helper returns, so a store constructed
    // afterwards sees the full content.
    void writeFile(const QByteArray &bytes) const
    {
        // QFile does not create missing folders, so opening would fail without this.
        QDir().mkpath(QFileInfo(file()).absolutePath());
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
};

// A file that cannot be opened gives the same empty array as an empty file; callers that must tell
// the two apart check the path as well.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps the nine permission bits and drops the file type, so a regular file with mode 0100600
// gives 0600. A path that cannot be examined gives 0, which matches none of the expected modes.
unsigned modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

TEST_F(PreferenceFileTest, EveryTypeSurvivesAReload)
{
    {
        // The first store lives in a scope of its own and is gone before the second one reads, so
        // the values below can have come through the file alone.
        FilePreferenceStore store(file());
        store.setString(QStringLiteral("text"), QStringLiteral("Canal+ « été » \u2026"));
        // Far above the 32-bit limit of 2147483647, so any narrowing on the way to the file or
        // back would show.
        store.setInt(QStringLiteral("int"), 1'734'000'000'123'456LL);
        store.setInt(QStringLiteral("negative"), -5);
        store.setBool(QStringLiteral("flag"), true);
        // 0.1 has no exact binary form. The check below allows no tolerance, so the number must be
        // stored with enough digits to come back as the identical double.
        store.setDouble(QStringLiteral("real"), 0.1);
        // The empty item in the middle must survive as an item: three go in and three come back.
        store.setStringList(QStringLiteral("list"), {QStringLiteral("a"), QString(), QStringLiteral("c")});
        store.setStringList(QStringLiteral("empty"), {});
        store.setString(QStringLiteral("gone"), QStringLiteral("x"));
        store.remove(QStringLiteral("gone"));
    }
    FilePreferenceStore reloaded(file());
    EXPECT_EQ(reloaded.getString(QStringLiteral("text")), QStringLiteral("Canal+ « été » \u2026"));
    EXPECT_EQ(reloaded.getInt(QStringLiteral("int")), 1'734'000'000'123'456LL);
    EXPECT_EQ(reloaded.getInt(QStringLiteral("negative")), -5);
    EXPECT_EQ(reloaded.getBool(QStringLiteral("flag")), true);
    EXPECT_EQ(reloaded.getDouble(QStringLiteral("real")), 0.1);
    EXPECT_EQ(reloaded.getStringList(QStringLiteral("list")),
              QStringList({QStringLiteral("a"), QString(), QStringLiteral("c")}));
    // An empty list is a stored value. Were the key absent, the result would be nullopt, which
    // does not equal an empty list.
    EXPECT_EQ(reloaded.getStringList(QStringLiteral("empty")), QStringList());
    EXPECT_FALSE(reloaded.containsKey(QStringLiteral("gone")));
    // The order of the keys is not part of what is promised, hence the sort before comparing.
    QStringList keys = reloaded.keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"empty", "flag", "int", "list", "negative", "real", "text"}));
    // A value read as another type counts as absent.
    EXPECT_EQ(reloaded.getInt(QStringLiteral("text")), std::nullopt);
    // No conversion takes place, not even for a bool that could easily be given as text.
    EXPECT_EQ(reloaded.getString(QStringLiteral("flag")), std::nullopt);
}

TEST_F(PreferenceFileTest, FileAndFolderArePrivate)
{
    FilePreferenceStore store(file());
    store.setString(QStringLiteral("k"), QStringLiteral("v"));
    // The second, different value makes the store replace a file that already exists; the
    // replacement must end up with the private mode too, not just the first file.
    store.setString(QStringLiteral("k"), QStringLiteral("w"));
    EXPECT_EQ(modeOf(file()), 0600);
    EXPECT_EQ(modeOf(QFileInfo(file()).absolutePath()), 0700);
}

TEST_F(PreferenceFileTest, InterruptedWriteLeavesThePreviousFileIntact)
{
    FilePreferenceStore store(file());
    store.setString(QStringLiteral("kept"), QStringLiteral("before"));
    const QByteArray before = readAll(file());

    // With the gate answering false the new content is not committed, which stands in for a
    // process that stops before the replacement takes place.
    FilePreferenceStore::setCommitGateForTests([] { return false; });
    const bool written = store.setString(QStringLiteral("kept"), QStringLiteral("after"));
    // The gate is shared by the whole class, not held by this store. It is cleared before the
    // checks so that no later write, here or in another test, is refused.
    FilePreferenceStore::setCommitGateForTests(nullptr);

    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(file()), before);
    // Only the preference file is in the folder: the abandoned temporary file is gone.
    EXPECT_EQ(QDir(QFileInfo(file()).absolutePath()).entryList(QDir::Files), QStringList({"preferences.json"}));
    // A fresh store is needed here, since the first one may still hold "after" in memory.
    EXPECT_EQ(FilePreferenceStore(file()).getString(QStringLiteral("kept")), QStringLiteral("before"));
}

TEST_F(PreferenceFileTest, DamagedFileIsSetAsideAndTheStoreStartsEmpty)
{
    // The binary item states its length, 3 bytes plus 7 letters, because its zero byte would end a
    // plain C string after two bytes. In the last item the stray byte lies outside any string, so
    // the document as a whole is not JSON and even the sound entry before it is not kept.
    const QList<QByteArray> damaged = {
        "{\"a\": {\"type\": \"text\", \"value\": ",           // cut short
        "[1, 2, 3]",                                             // not an object
        "",                                                      // emptied
        QByteArray("\xff\xfe\x00garbage", 10),
        "{\"a\": {\"type\": \"text\", \"value\": \"x\"}, \xff}",     // a byte that is not UTF-8 between entries
    };
    for (const QByteArray &bytes : damaged) {
        writeFile(bytes);

        FilePreferenceStore store(file());
        EXPECT_TRUE(store.keys().isEmpty()) << bytes.constData();
        EXPECT_EQ(store.load(), PreferenceLoad::setAside) << bytes.constData();
        // The path is read and removed further down, so an empty one ends the test here.
        ASSERT_FALSE(store.setAsidePath().isEmpty()) << bytes.constData();
        EXPECT_EQ(readAll(store.setAsidePath()), bytes);
        // The damaged file has been moved, not copied: its old place is free until the next write.
        EXPECT_FALSE(QFile::exists(file()));
        // The store works normally afterwards.
        EXPECT_TRUE(store.setBool(QStringLiteral("ok"), true));
        EXPECT_EQ(FilePreferenceStore(file()).getBool(QStringLiteral("ok")), true);
        // Both files go, so the next round's outcome cannot come from what this one left behind.
        QFile::remove(store.setAsidePath());
        QFile::remove(file());
    }
}

TEST_F(PreferenceFileTest, ADamagedEntryIsLeftOutAloneAndTheRestKept)
{
    // Three valid entries without the surrounding braces, so that each case can append its own
    // entry after a comma. The integer is stored as a string of digits, "42".
    const QByteArray sound = R"("lang": {"type": "text", "value": "fr"}, )"
                             R"("ids": {"type": "list", "value": ["1", "2"]}, "n": {"type": "int", "value": "42"})";
    struct Case {
        const char *name;
        QByteArray entry;
    };
    // Each entry is valid JSON in its structure unless a stray byte spoils it, and must be dropped
    // whole: one bad item costs the entire list. Two literals are split right after the stray
    // byte, since a hex escape takes in all the hex digits that follow: without the split, the 6
    // after \xff would be read as part of the escape.
    const Case cases[] = {
        {"a value of the wrong type", R"("flag": {"type": "bool", "value": "yes"})"},
        {"a damaged integer", R"("count": {"type": "int", "value": "12x"})"},
        {"a list holding a number", R"("urls": {"type": "list", "value": ["a", 1]})"},
        {"an unknown type", R"("when": {"type": "date", "value": "today"})"},
        {"not an entry", R"("raw": 5)"},
        {"a name that is not UTF-8", "\"k\xe9y\": {\"type\": \"text\", \"value\": \"v\"}"},
        // Bytes that are not UTF-8 outside a name: the value is matched against other stored data.
        {"a text", "\"title\": {\"type\": \"text\", \"value\": \"Sp\xc3rt\"}"},
        {"a list item", "\"recent\": {\"type\": \"list\", \"value\": [\"ok\", \"\xff\"]}"},
        {"a playlist's id inside the playlists' text",
         "\"playlists\": {\"type\": \"text\", \"value\": \"[{\\\"id\\\":\\\"1797\xff" "6135\\\",\\\"name\\\":\\\"A\\\"}]\"}"},
        {"a playlist's link, its name also spoilt",
         "\"playlists\": {\"type\": \"text\", \"value\": \"[{\\\"id\\\":\\\"7\\\",\\\"name\\\":\\\"Caf\xe9\\\",\\\"m3u_url\\\":\\\"http://h/l\xe9.m3u\\\"}]\"}"},
        {"a member's name inside a text holding JSON",
         "\"series_last\": {\"type\": \"text\", \"value\": \"{\\\"7:\xff\\\":\\\"e1\\\"}\"}"},
        {"the text holding JSON broken where the byte fell",
         "\"playlists\": {\"type\": \"text\", \"value\": \"[{\\\"id\\\":\\\"7\\\",\\\"name\xff:\\\"A\\\"}]\"}"},
        {"an active playlist id", "\"active_playlist_ids\": {\"type\": \"list\", \"value\": [\"17\xe9" "6\"]}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = "{" + sound + ", " + c.entry + "}";
        writeFile(bytes);
        FilePreferenceStore store(file());
        EXPECT_EQ(store.load(), PreferenceLoad::entriesDropped);
        QStringList keys = store.keys();
        keys.sort();
        // Whatever the case added must be missing, and its three neighbours present.
        EXPECT_EQ(keys, QStringList({"ids", "lang", "n"}));
        EXPECT_EQ(store.getString(QStringLiteral("lang")), QStringLiteral("fr"));
        EXPECT_EQ(store.getStringList(QStringLiteral("ids")), QStringList({"1", "2"}));
        EXPECT_EQ(store.getInt(QStringLiteral("n")), 42);
        // The file as read is kept beside it, private, also once the next change has replaced it.
        ASSERT_FALSE(store.setAsidePath().isEmpty());
        EXPECT_EQ(QFileInfo(store.setAsidePath()).absolutePath(), QFileInfo(file()).absolutePath());
        EXPECT_EQ(readAll(store.setAsidePath()), bytes);
        EXPECT_EQ(modeOf(store.setAsidePath()), 0600);
        // Reading does not rewrite the file: unlike a file set aside as a whole, this one stays in
        // place with the damaged entry still in it.
        EXPECT_EQ(readAll(file()), bytes);
        // This change replaces the file with the entries held in memory, so from here on the copy
        // beside it is the one place that still has the dropped entry.
        ASSERT_TRUE(store.setString(QStringLiteral("lang"), QStringLiteral("en")));
        EXPECT_EQ(readAll(store.setAsidePath()), bytes);
        QFile::remove(store.setAsidePath());
    }
    writeFile("{" + sound + "}");
    // The three entries alone load as whole, so the outcome in the loop was due to the added
    // entry.
    EXPECT_EQ(FilePreferenceStore(file()).load(), PreferenceLoad::whole);
}

// In a name, which is only shown, a byte that is not UTF-8 spoils only the letter it stands for:
// the text keeps its entry, with U+FFFD in that place, and nothing is set aside.
TEST_F(PreferenceFileTest, ATextThatIsNotUtf8KeepsItsEntryWithTheFaultyBytesReplaced)
{
    struct Case {
        const char *name;
        QByteArray entry;
        QString key;
        // The expected value carries its type, so the entry must come back as text and not merely
        // under the right key.
        PreferenceValue value;
    };
    // One stray byte gives one replacement character: "Caf" and \xe9 become "Caf" and U+FFFD, four
    // characters as before. The first case differs from a dropped one above in that its damage is
    // confined to the name.
    const Case cases[] = {
        {"a playlist's name inside the playlists' text",
         "\"playlists\": {\"type\": \"text\", \"value\": \"[{\\\"id\\\":\\\"7\\\",\\\"name\\\":\\\"Caf\xe9\\\"}]\"}",
         QStringLiteral("playlists"), QStringLiteral("[{\"id\":\"7\",\"name\":\"Caf\uFFFD\"}]")},
        {"the name of an earlier version's one playlist", "\"playlist_name\": {\"type\": \"text\", \"value\": \"Caf\xe9\"}",
         QStringLiteral("playlist_name"), QStringLiteral("Caf\uFFFD")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(R"({"lang": {"type": "text", "value": "fr"}, )" + c.entry + "}");
        FilePreferenceStore store(file());
        EXPECT_EQ(store.load(), PreferenceLoad::whole);
        EXPECT_EQ(store.get(c.key), c.value);
        EXPECT_EQ(store.getString(QStringLiteral("lang")), QStringLiteral("fr"));
        EXPECT_TRUE(store.setAsidePath().isEmpty());
        // The next change writes it as read.
        ASSERT_TRUE(store.setString(QStringLiteral("lang"), QStringLiteral("en")));
        const FilePreferenceStore reloaded(file());
        EXPECT_EQ(reloaded.load(), PreferenceLoad::whole);
        EXPECT_EQ(reloaded.get(c.key), c.value);
        // Neither the load nor the rewrite may leave a second file, since nothing was lost that
        // would need keeping.
        EXPECT_EQ(QDir(QFileInfo(file()).absolutePath()).entryList(QDir::Files), QStringList({"preferences.json"}));
    }
}

// A full disk: the new content cannot be written whole (nothing, or only its first half).
TEST_F(PreferenceFileTest, AWriteOnAFullDiskLeavesThePreviousFileByteForByteAndSaysSo)
{
    // 0 bytes stops the write at once; 40 lets it begin and then cuts it off, which would leave a
    // partial file if the store wrote in place.
    const qint64 rooms[] = {0, 40};
    for (const qint64 room : rooms) {
        SCOPED_TRACE(room);
        // Each round builds its own previous content, so the file of the round before must not be
        // loaded.
        QFile::remove(file());
        FilePreferenceStore store(file());
        ASSERT_TRUE(store.setString(QStringLiteral("playlists"), QStringLiteral(R"([{"id": "1", "name": "Sport"}])")));
        ASSERT_TRUE(store.setStringList(QStringLiteral("favorite_channel_urls"), {QStringLiteral("http://h/1.ts")}));
        const QByteArray before = readAll(file());
        // The old content is itself longer than the limit, so a store that tried to write it again
        // under the limit could not restore it either.
        ASSERT_GT(before.size(), room);

        // Starts as true so that the false expected below must come from the store.
        bool written = true;
        {
            // The limit holds for this block alone. The checks after it, and the later write that
            // must succeed, run without it.
            test::FileSizeLimit full(room);
            ASSERT_TRUE(full.active());
            // 200 letters exceed both limits by themselves, whatever the rest of the content
            // takes.
            written = store.setString(QStringLiteral("recent"), QString(200, QLatin1Char('r')));
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(readAll(file()), before);
        // The partly written temporary file has to be cleaned up as well.
        EXPECT_EQ(QDir(QFileInfo(file()).absolutePath()).entryList(QDir::Files), QStringList({"preferences.json"}));
        // The memory copy has the change; the next start reads the previous file whole.
        EXPECT_TRUE(store.containsKey(QStringLiteral("recent")));
        const FilePreferenceStore reloaded(file());
        EXPECT_EQ(reloaded.load(), PreferenceLoad::whole);
        EXPECT_EQ(reloaded.getStringList(QStringLiteral("favorite_channel_urls")), QStringList({"http://h/1.ts"}));
        EXPECT_FALSE(reloaded.containsKey(QStringLiteral("recent")));
        // Once there is room again the change is stored.
        EXPECT_TRUE(store.setString(QStringLiteral("recent"), QStringLiteral("r")));
        EXPECT_EQ(FilePreferenceStore(file()).getString(QStringLiteral("recent")), QStringLiteral("r"));
    }
}

TEST_F(PreferenceFileTest, ASetAsideFileIsAWarningOfBaseThatQuotesNoValue)
{
    const auto write = [this](const QByteArray &bytes) { writeFile(bytes); };
    // A file cut short is set aside; a damaged entry beside a secret is left out. Each is one
    // warning that quotes no value.
    const std::pair<QByteArray, PreferenceLoad> cases[] = {
        {R"({"login": {"type": "text", "value": "hunter2"}, "n": {"type": "int", "va)", PreferenceLoad::setAside},
        {R"({"login": {"type": "text", "value": "hunter2"}, "n": {"type": "int", "value": "hunter2x"}})",
         PreferenceLoad::entriesDropped},
    };
    // In the first item the login entry is complete, yet the text ends inside the next one, so the
    // whole file is set aside. In the second the document parses and just the integer is refused.
    for (const auto &[bytes, outcome] : cases) {
        write(bytes);
        // Capturing starts before the store is constructed, because the warning is issued while
        // the file is loaded.
        test::LogCapture log;
        const FilePreferenceStore store(file());
        EXPECT_EQ(store.load(), outcome);
        EXPECT_FALSE(store.setAsidePath().isEmpty());
        const auto logged = log.in(QStringLiteral("telvora.base"));
        // The first message is read next, so a count of 0 must stop the test here.
        ASSERT_EQ(logged.size(), 1);
        EXPECT_EQ(logged.first().type, QtWarningMsg);
        // Looks through the captured log without naming a category. The refused integer is
        // "hunter2x", which contains the searched text, so quoting that value would be caught too.
        EXPECT_FALSE(log.contains(QStringLiteral("hunter2")));
        QFile::remove(store.setAsidePath());
    }
    // A sound file is read without a word.
    write(R"({"login": {"type": "text", "value": "hunter2"}})");
    test::LogCapture log;
    EXPECT_EQ(FilePreferenceStore(file()).getString(QStringLiteral("login")), QStringLiteral("hunter2"));
    EXPECT_TRUE(log.in(QStringLiteral("telvora.base")).isEmpty());
}

TEST(MemoryPreferenceStore, UnchangedValueIsNotWrittenAgain)
{
    // Of the three calls the first alone changes anything: the second sets the value already held
    // and the third removes a key that is absent, so the count stays at 1.
    MemoryPreferenceStore store;
    store.setString(QStringLiteral("k"), QStringLiteral("v"));
    store.setString(QStringLiteral("k"), QStringLiteral("v"));
    store.remove(QStringLiteral("missing"));
    EXPECT_EQ(store.writes(), 1);
}

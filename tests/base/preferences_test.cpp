#include "base/preferences.h"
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
    QString file() const { return path(QStringLiteral("support/preferences.json")); }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

unsigned modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

TEST_F(PreferenceFileTest, EveryTypeSurvivesAReload)
{
    {
        FilePreferenceStore store(file());
        store.setString(QStringLiteral("text"), QStringLiteral("Canal+ « été » \u2026"));
        store.setInt(QStringLiteral("int"), 1'734'000'000'123'456LL);
        store.setInt(QStringLiteral("negative"), -5);
        store.setBool(QStringLiteral("flag"), true);
        store.setDouble(QStringLiteral("real"), 0.1);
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
    EXPECT_EQ(reloaded.getStringList(QStringLiteral("empty")), QStringList());
    EXPECT_FALSE(reloaded.containsKey(QStringLiteral("gone")));
    QStringList keys = reloaded.keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"empty", "flag", "int", "list", "negative", "real", "text"}));
    // A value read as another type counts as absent.
    EXPECT_EQ(reloaded.getInt(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(reloaded.getString(QStringLiteral("flag")), std::nullopt);
}

TEST_F(PreferenceFileTest, FileAndFolderArePrivate)
{
    FilePreferenceStore store(file());
    store.setString(QStringLiteral("k"), QStringLiteral("v"));
    store.setString(QStringLiteral("k"), QStringLiteral("w"));
    EXPECT_EQ(modeOf(file()), 0600);
    EXPECT_EQ(modeOf(QFileInfo(file()).absolutePath()), 0700);
}

TEST_F(PreferenceFileTest, InterruptedWriteLeavesThePreviousFileIntact)
{
    FilePreferenceStore store(file());
    store.setString(QStringLiteral("kept"), QStringLiteral("before"));
    const QByteArray before = readAll(file());

    FilePreferenceStore::setCommitGateForTests([] { return false; });
    const bool written = store.setString(QStringLiteral("kept"), QStringLiteral("after"));
    FilePreferenceStore::setCommitGateForTests(nullptr);

    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(file()), before);
    // Only the preference file is in the folder: the abandoned temporary file is gone.
    EXPECT_EQ(QDir(QFileInfo(file()).absolutePath()).entryList(QDir::Files), QStringList({"preferences.json"}));
    EXPECT_EQ(FilePreferenceStore(file()).getString(QStringLiteral("kept")), QStringLiteral("before"));
}

TEST_F(PreferenceFileTest, DamagedFileIsSetAsideAndTheStoreStartsEmpty)
{
    const QList<QByteArray> damaged = {
        "{\"a\": {\"type\": \"text\", \"value\": ",           // cut short
        "[1, 2, 3]",                                             // not an object
        "{\"a\": {\"type\": \"int\", \"value\": \"12x\"}}",      // bad integer
        "{\"a\": {\"type\": \"list\", \"value\": [1]}}",         // list of non-texts
        QByteArray("\xff\xfe\x00garbage", 10),
    };
    for (const QByteArray &bytes : damaged) {
        QDir().mkpath(QFileInfo(file()).absolutePath());
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();

        FilePreferenceStore store(file());
        EXPECT_TRUE(store.keys().isEmpty()) << bytes.constData();
        ASSERT_FALSE(store.setAsidePath().isEmpty()) << bytes.constData();
        EXPECT_EQ(readAll(store.setAsidePath()), bytes);
        EXPECT_FALSE(QFile::exists(file()));
        // The store works normally afterwards.
        EXPECT_TRUE(store.setBool(QStringLiteral("ok"), true));
        EXPECT_EQ(FilePreferenceStore(file()).getBool(QStringLiteral("ok")), true);
        QFile::remove(store.setAsidePath());
        QFile::remove(file());
    }
}

TEST_F(PreferenceFileTest, ASetAsideFileIsAWarningOfBaseThatQuotesNoValue)
{
    const auto write = [this](const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(file()).absolutePath());
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    write(R"({"login": {"type": "text", "value": "hunter2"}, "n": {"type": "int", "value": "12x"}})");
    {
        test::LogCapture log;
        const FilePreferenceStore store(file());
        ASSERT_FALSE(store.setAsidePath().isEmpty());
        const auto logged = log.in(QStringLiteral("telvora.base"));
        ASSERT_EQ(logged.size(), 1);
        EXPECT_EQ(logged.first().type, QtWarningMsg);
        EXPECT_FALSE(log.contains(QStringLiteral("hunter2")));
    }
    // A sound file is read without a word.
    write(R"({"login": {"type": "text", "value": "hunter2"}})");
    test::LogCapture log;
    EXPECT_EQ(FilePreferenceStore(file()).getString(QStringLiteral("login")), QStringLiteral("hunter2"));
    EXPECT_TRUE(log.in(QStringLiteral("telvora.base")).isEmpty());
}

TEST(MemoryPreferenceStore, UnchangedValueIsNotWrittenAgain)
{
    MemoryPreferenceStore store;
    store.setString(QStringLiteral("k"), QStringLiteral("v"));
    store.setString(QStringLiteral("k"), QStringLiteral("v"));
    store.remove(QStringLiteral("missing"));
    EXPECT_EQ(store.writes(), 1);
}

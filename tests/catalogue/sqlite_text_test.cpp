#include "catalogue/sqlite_db.h"

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// SQLite's own UTF-16 conversion of a lone surrogate swallows the character after it; text must
// reach the database as valid UTF-8 with each lone half replaced, whichever way it is bound.
TEST(SqliteText, LoneSurrogatesAreStoredAsReplacementsAndNothingElseChanges)
{
    const struct {
        const char *name;
        std::u16string input;
        std::u16string stored;
    } cases[] = {
        {"high then a dot", {0xD800, u'.', u't', u's'}, u"\uFFFD.ts"},
        {"low between letters", {u'a', 0xDC00, u'b'}, u"a\uFFFDb"},
        {"high at the end", {u'a', 0xD83D}, u"a\uFFFD"},
        {"two highs then a pair", {0xD83D, 0xD83D, 0xDCFA}, u"\uFFFD\U0001F4FA"},
        {"low then high", {0xDC00, 0xD800, u'x'}, u"\uFFFD\uFFFDx"},
        {"a pair stays", u"tv \U0001F4FA!", u"tv \U0001F4FA!"},
        {"plain text", u"Caf\u00E9", u"Caf\u00E9"},
    };
    DbConnection db(QStringLiteral(":memory:"));
    db.exec(QStringLiteral("CREATE TABLE t (v TEXT)"));
    for (const DbStatement::TextBinding binding : {DbStatement::TextBinding::copied, DbStatement::TextBinding::untilStep}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            db.exec(QStringLiteral("DELETE FROM t"));
            const QString input = QString::fromStdU16String(c.input);
            DbStatement insert = db.prepare(QStringLiteral("INSERT INTO t VALUES (?)"));
            insert.bind(1, input, binding);
            insert.step();
            const std::optional<DbRow> row =
                db.queryOne(QStringLiteral("SELECT v, hex(CAST(v AS BLOB)) AS bytes FROM t"));
            ASSERT_TRUE(row);
            const QString stored = QString::fromStdU16String(c.stored);
            EXPECT_EQ(row->text(QStringLiteral("v")), stored);
            EXPECT_EQ(row->text(QStringLiteral("bytes")), QString::fromLatin1(stored.toUtf8().toHex().toUpper()));
        }
    }
}

// One insert run for many rows, as an import does: each row stores its own texts, whatever the
// length of the texts bound before it at the same index, and an index bound once keeps its text.
TEST(SqliteText, AStatementRunForManyRowsStoresEachRowsOwnTexts)
{
    const QString kept = QStringLiteral("playlist 100");
    const QStringList names = {QStringLiteral("a"), QString(300, QLatin1Char('x')), QString(),
                               QStringLiteral("Caf\u00E9 \U0001F4FA"), QString(5, QLatin1Char('y')),
                               QString(2000, QChar(0x00E9))};
    for (const DbStatement::TextBinding binding : {DbStatement::TextBinding::copied, DbStatement::TextBinding::untilStep}) {
        DbConnection db(QStringLiteral(":memory:"));
        db.exec(QStringLiteral("CREATE TABLE t (n INTEGER, k TEXT, v TEXT, w TEXT)"));
        DbStatement insert = db.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?)"));
        insert.bind(2, kept, binding);
        for (int i = 0; i < names.size(); ++i) {
            insert.bind(1, qint64(i));
            insert.bind(3, names[i], binding);
            insert.bind(4, names[names.size() - 1 - i], binding);
            insert.step();
            insert.reset();
        }
        const std::vector<DbRow> rows = db.query(QStringLiteral("SELECT k, v, w, typeof(v) AS type FROM t ORDER BY n"));
        ASSERT_EQ(rows.size(), size_t(names.size()));
        for (int i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[size_t(i)].text(QStringLiteral("k")), kept);
            EXPECT_EQ(rows[size_t(i)].text(QStringLiteral("v")), names[i]);
            EXPECT_EQ(rows[size_t(i)].text(QStringLiteral("w")), names[names.size() - 1 - i]);
            // An empty text is text, not null.
            EXPECT_EQ(rows[size_t(i)].text(QStringLiteral("type")), QStringLiteral("text"));
        }
    }
}

} // namespace

/*
 * Each test gets a real catalogue store: set-up opens it, write puts rows in through the ordinary
 * writer and hands back the generation they got, and tear-down clears the shared caches before the
 * store. The statement log hooks SQLite's trace callback, so a test can tell an answer from memory
 * from one that ran SQL.
 */
#pragma once
// A catalogue database in a temporary folder with a manual clock, and small builders of rows.

#include "base/clock.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/writer.h"
#include "support/temp_dir.h"

#include <sqlite3.h>

namespace telvora::test {

class CatalogueListTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setAppClock(&clock);
        openCatalogueDatabase(path(QStringLiteral("catalogue")));
        ASSERT_NE(catalogueStore().uiConnection(), nullptr);
    }
    void TearDown() override
    {
        // The page and list caches are process-wide, so lists left in them would reach the next
        // test, whose database is another one.
        dropCachedCataloguePages();
        catalogueListCaches().clear();
        catalogueStore().reset();
        setAppClock(nullptr);
    }

    DbConnection &db() { return *catalogueStore().uiConnection(); }

    // Writes a new generation of the playlist's films (or channels); returns its generation.
    template <typename T>
    qint64 write(CatalogueKindDb kind, const std::vector<std::shared_ptr<const T>> &rows,
                 const QString &playlist = QStringLiteral("p1"))
    {
        std::vector<CatalogueRecord> records(rows.begin(), rows.end());
        writeCatalogueItems(CatalogueTarget(kind, playlist), records);
        return readCatalogueStamp(kind, playlist)->gen;
    }

    ManualClock clock;
};

inline FilmPtr film(const QString &id, const QString &name, std::optional<qint64> addedMillis,
                    std::optional<QString> category, const QString &poster)
{
    // Times are given in milliseconds and multiplied by 1000 for the film: 5 becomes 5000, and a
    // missing time stays missing.
    return std::make_shared<const Film>(id, name, QStringLiteral("mp4"), poster, category, std::nullopt,
                                        addedMillis ? std::optional<qint64>(*addedMillis * 1000) : std::nullopt);
}

inline ChannelPtr channel(const QString &name, const QString &url, std::optional<QString> category)
{
    return std::make_shared<const Channel>(name, url, std::nullopt, category);
}

// Statements run on a connection while the object lives.
class StatementLog {
public:
    explicit StatementLog(DbConnection &c) : m_db(c.handle())
    {
        // SQLite keeps one trace callback per connection, so a second log on the same connection
        // would replace this one. It also keeps the raw pointer to this object until the
        // destructor clears it.
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::onStatement, this);
    }
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    const QStringList &statements() const { return m_statements; }

private:
    static int onStatement(unsigned, void *self, void *statement, void *)
    {
        // sqlite3_sql gives the text with its placeholders unexpanded, so tests match "(pos) >
        // (?)" and not bound values.
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
        static_cast<StatementLog *>(self)->m_statements.append(QString::fromUtf8(sql ? sql : ""));
        return 0;
    }
    sqlite3 *m_db;
    QStringList m_statements;
};

} // namespace telvora::test

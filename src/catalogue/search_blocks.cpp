/*
 * Splits the names of a generation into blocks, stores them as rows of search_blocks, and searches
 * them inside SQLite. The builder reads the rows sorted by category and list order and hands them
 * to a writer, which inserts a block whenever the category changes or a limit is reached. In a
 * block, line n of the names belongs to entry n of the positions; the SQL function relies on that
 * pairing to turn a hit in the text into a row position. The name limit is an atomic shared by the
 * process, while the writer's state lasts for one build.
 */
#include "catalogue/search_blocks.h"

#include "catalogue/sqlite_db.h"
#include "catalogue/table_spec.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace telvora {

namespace {

std::atomic<int> g_blockNames{kSearchBlockNames};

// The guide has no list order here and yields an empty string, which makes buildSearchBlocks
// return without writing.
QString orderOf(CatalogueKindDb kind)
{
    switch (kind) {
    case CatalogueKindDb::channels:
        return channelTableSpec().orderBy;
    case CatalogueKindDb::movies:
        return filmTableSpec().orderBy;
    case CatalogueKindDb::series:
        return seriesTableSpec().orderBy;
    case CatalogueKindDb::guide:
        break;
    }
    return {};
}

// Collects one block at a time. seq rises over the whole generation and does not restart per
// category, so it gives the blocks' order in the list.
struct BlockWriter {
    BlockWriter(DbStatement statement, QString playlist, QString kind, qint64 gen)
        : insert(std::move(statement)), playlist(std::move(playlist)), kind(std::move(kind)), gen(gen)
    {
    }
    DbStatement insert;
    QString playlist;
    QString kind;
    qint64 gen = 0;
    qint64 seq = 0;
    std::optional<QByteArray> category;
    QByteArray names;
    std::vector<qint64> positions;

    // Does nothing without positions, so the first call and an empty generation write no row. The
    // bound names and positions are copied by SQLite, which allows clearing them for the next
    // block. The category stays until the caller replaces it.
    void flush()
    {
        if (positions.empty())
            return;
        insert.bind(1, playlist);
        insert.bind(2, kind);
        insert.bind(3, gen);
        if (category)
            insert.bindUtf8(4, *category);
        else
            insert.bindNull(4);
        insert.bind(5, seq++);
        insert.bindUtf8(6, names);
        insert.bindBlob(7, positions.data(), qsizetype(positions.size() * sizeof(qint64)));
        insert.step();
        insert.reset();
        names.clear();
        positions.clear();
    }
};

// Keeps null apart from empty text, so rows without a category do not share a block with an empty
// category. The length is asked after the text, so it counts the UTF-8 bytes.
std::optional<QByteArray> columnText(sqlite3_stmt *s, int column)
{
    if (sqlite3_column_type(s, column) == SQLITE_NULL)
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return QByteArray(text ? text : "", sqlite3_column_bytes(s, column));
}

void blockMatches(sqlite3_context *context, int, sqlite3_value **argv)
{
    const auto *names = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const size_t size = size_t(sqlite3_value_bytes(argv[0]));
    const auto *positions = static_cast<const unsigned char *>(sqlite3_value_blob(argv[1]));
    const size_t count = size_t(sqlite3_value_bytes(argv[1])) / sizeof(qint64);
    const auto *query = reinterpret_cast<const char *>(sqlite3_value_text(argv[2]));
    const size_t querySize = size_t(sqlite3_value_bytes(argv[2]));
    const qint64 limit = sqlite3_value_int64(argv[3]);
    // An empty blob arrives as a null pointer, so missing positions only count as bad input when
    // there should be some.
    if (!names || !query || (count > 0 && !positions)) {
        sqlite3_result_null(context);
        return;
    }
    QByteArray out;
    qint64 found = 0;
    size_t line = 0;
    size_t lineStart = 0;
    // lineStart may equal size: the last name is then empty and still has a position.
    while (found < limit && line < count && lineStart <= size) {
        const void *hit = memmem(names + lineStart, size - lineStart, query, querySize);
        if (!hit)
            break;
        const size_t at = size_t(static_cast<const char *>(hit) - names);
        // The line that holds the hit, and where it ends.
        size_t lineEnd;
        for (;;) {
            const void *nl = std::memchr(names + lineStart, '\n', size - lineStart);
            lineEnd = nl ? size_t(static_cast<const char *>(nl) - names) : size;
            if (at <= lineEnd || !nl)
                break;
            lineStart = lineEnd + 1;
            ++line;
        }
        if (line >= count)
            break;
        qint64 pos;
        // Copied bytewise because the blob need not be aligned for a qint64.
        std::memcpy(&pos, positions + line * sizeof(qint64), sizeof pos);
        if (!out.isEmpty())
            out += ',';
        out += QByteArray::number(pos);
        ++found;
        ++line;
        // Going on behind the line end counts a name once, however often it contains the query.
        lineStart = lineEnd + 1;
    }
    if (found == 0)
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

} // namespace

void buildSearchBlocks(DbConnection &c, CatalogueKindDb kind, const QString &playlist, qint64 gen)
{
    const QString order = orderOf(kind);
    if (order.isEmpty())
        return;
    const QString kindText = kindName(kind);
    // One row counts as built, so the inserts of a build must be kept or undone together; no
    // transaction is opened here.
    if (c.queryOne(QStringLiteral("SELECT 1 FROM search_blocks WHERE playlist = ? AND kind = ? AND gen = ? LIMIT 1"),
                   {playlist, kindText, gen}))
        return;
    DbStatement rows = c.prepare(QStringLiteral("SELECT pos, category, name_lower FROM ") + kindTable(kind) +
                                 QStringLiteral(" WHERE playlist = ? AND gen = ? ORDER BY category, ") + order +
                                 QStringLiteral(", pos"));
    rows.bindAll({playlist, gen});
    BlockWriter writer(c.prepare(QStringLiteral("INSERT INTO search_blocks (playlist, kind, gen, category, seq, names, "
                                                "positions) VALUES (?, ?, ?, ?, ?, ?, ?)")),
                       playlist, kindText, gen);
    sqlite3_stmt *s = rows.handle();
    const int blockNames = searchBlockNameLimit();
    bool first = true;
    while (rows.step()) {
        std::optional<QByteArray> category = columnText(s, 1);
        QByteArray name = columnText(s, 2).value_or(QByteArray());
        name.replace('\n', '\r');
        // With 512 names of 20 bytes the name limit closes the block; at 40 bytes a name, the byte
        // limit closes it after 399. A single name above the byte limit gets a block of its own.
        if (first || category != writer.category || int(writer.positions.size()) >= blockNames ||
            writer.names.size() + name.size() > kSearchBlockBytes) {
            writer.flush();
            writer.category = std::move(category);
            first = false;
        }
        // Asks the positions, not the names: after an empty first name the text is still empty,
        // yet the separator is needed to keep lines and positions paired.
        if (!writer.positions.empty())
            writer.names += '\n';
        writer.names += name;
        writer.positions.push_back(sqlite3_column_int64(s, 0));
    }
    writer.flush();
}

void dropSearchBlocks(DbConnection &c, CatalogueKindDb kind, const QString &playlist, std::optional<qint64> below)
{
    if (below)
        c.execute(QStringLiteral("DELETE FROM search_blocks WHERE playlist = ? AND kind = ? AND gen < ?"),
                  {playlist, kindName(kind), *below});
    else
        c.execute(QStringLiteral("DELETE FROM search_blocks WHERE playlist = ? AND kind = ?"), {playlist, kindName(kind)});
}

int searchBlockNameLimit()
{
    return g_blockNames.load();
}

void setSearchBlockNameLimit(int names)
{
    g_blockNames = names;
}

bool searchBlocksFit(const QString &query)
{
    // A line feed could match across two names, and a carriage return could match a stored line
    // break the name never had as such.
    return !query.contains(QLatin1Char('\n')) && !query.contains(QLatin1Char('\r'));
}

void registerSearchBlockFunctions(DbConnection &connection)
{
    // SQLite keeps functions per connection, so each connection that runs such a statement needs
    // this call first.
    connection.check(sqlite3_create_function_v2(connection.handle(), "telvora_block_matches", 4,
                                                SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                                blockMatches, nullptr, nullptr, nullptr));
}

} // namespace telvora

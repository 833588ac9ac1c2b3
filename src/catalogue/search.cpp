#include "catalogue/search.h"

#include "base/clock.h"
#include "base/errors.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/reader.h"
#include "catalogue/search_blocks.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <map>
#include <tuple>

namespace telvora {

namespace {

std::atomic<int> g_windowCandidateLimit{kSearchWindowCandidateLimit};

// The trigram index needs three characters; LIKE would treat these as wildcards or escapes.
bool rangeFits(const QString &query)
{
    return query.toUcs4().size() >= 3 && !query.contains(QLatin1Char('%')) && !query.contains(QLatin1Char('_')) &&
           !query.contains(QLatin1Char('\\'));
}

RankingContextPtr rankingOf(const QStringList &orderedCategories, const UsageMapPtr &itemUsage)
{
    const qint64 now = appClock().nowMicros();
    auto ranking = std::make_shared<RankingContext>();
    for (qsizetype i = 0; i < orderedCategories.size(); ++i)
        ranking->categoryRank.insert(orderedCategories[i], i);
    ranking->categoryCount = orderedCategories.size();
    if (itemUsage) {
        // Every entry goes, also those decayed to 0.
        for (const auto &[key, entry] : *itemUsage)
            ranking->usage.insert(key, entry.decayedScore(now));
    }
    return ranking;
}

// The ranked statement over the rows that `inner` selects; its arguments follow inner's.
template <typename T>
QString rankedStatement(const CatalogueTableSpec<T> &spec, const QString &inner)
{
    return QStringLiteral("SELECT ") + spec.columns + QStringLiteral(" FROM (") + inner +
           QStringLiteral(") WHERE instr(name_lower, ?) > 0 AND telvora_rank(category) <= ? "
                          "ORDER BY telvora_rank(category), telvora_usage(") +
           spec.keyColumn + QStringLiteral(") DESC, ") + spec.orderBy + QStringLiteral(", pos LIMIT ?");
}

void appendRankedArgs(std::vector<DbValue> &params, const QString &query, const RankingContext &ranking)
{
    params.insert(params.end(), {query, ranking.categoryCount, qint64(kSearchPageSize + 1)});
}

QString jsonArrayOf(const QStringList &texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// Row positions gathered on the reader as JSON arrays, so that a few thousand of them travel as
// one value and go back into the final statement through json_each.
struct Positions {
    qint64 count = 0;
    QString items; // comma-separated, without brackets

    void add(const Positions &more)
    {
        if (more.items.isEmpty())
            return;
        if (!items.isEmpty())
            items += QLatin1Char(',');
        items += more.items;
        count += more.count;
    }
    QString json() const { return QLatin1Char('[') + items + QLatin1Char(']'); }
};

// `select` yields one column named pos.
QCoro::Task<Positions> readPositions(QString select, std::vector<DbValue> params, RankingContextPtr ranking)
{
    const QString sql = QStringLiteral("SELECT count(*) AS n, json_group_array(pos) AS positions FROM (") + select +
                        QLatin1Char(')');
    QCoro::Task<CatalogueRows> read = runCatalogueRead(sql, std::move(params), std::move(ranking));
    const CatalogueRows rows = co_await read;
    Positions p;
    if (rows.empty())
        co_return p;
    p.count = rows.front().integer(QStringLiteral("n"));
    const QString array = rows.front().text(QStringLiteral("positions"));
    p.items = array.mid(1, array.size() - 2);
    co_return p;
}

std::vector<DbValue> joined(std::vector<DbValue> head, std::initializer_list<DbValue> tail)
{
    head.insert(head.end(), tail);
    return head;
}

// The window's candidates, or none when there are more than the limit.
template <typename T>
QCoro::Task<std::optional<Positions>> windowCandidates(const DbList<T> &list, QString query,
                                                       std::pair<qint64, qint64> window)
{
    const qint64 first = window.first;
    const int limit = searchWindowCandidateLimit();
    const QString select = QStringLiteral("SELECT f.rowid - ? AS pos FROM ") + list.spec().table() +
                           QStringLiteral("_fts f WHERE f.name LIKE ? AND f.rowid BETWEEN ? AND ? LIMIT ?");
    QCoro::Task<Positions> read = readPositions(
        select, {first, QLatin1Char('%') + query + QLatin1Char('%'), first, window.second, qint64(limit) + 1}, nullptr);
    Positions candidates = co_await read;
    if (candidates.count > limit)
        co_return std::nullopt;
    co_return candidates;
}

// The matches whose key has a non-zero score: they may overtake any row of their category.
template <typename T>
QCoro::Task<Positions> scoredMatches(const DbList<T> &list, QString query, RankingContextPtr ranking)
{
    QStringList keys;
    for (auto it = ranking->usage.cbegin(); it != ranking->usage.cend(); ++it) {
        if (!(it.value() == 0.0))
            keys << it.key();
    }
    if (keys.isEmpty())
        co_return Positions{};
    // The keys become positions through the key's index alone; without statistics the planner
    // would rather scan the generation than read each row behind that index.
    const CatalogueFilter &filter = list.filter();
    const SqlCondition condition = filter.whereClause(QStringLiteral("c"));
    const QString table = list.spec().table();
    const QString select = QStringLiteral("WITH k(pos) AS MATERIALIZED (SELECT pos FROM ") + table +
                           QStringLiteral(" WHERE playlist = ? AND gen = ? AND ") + list.spec().keyColumn +
                           QStringLiteral(" IN (SELECT value FROM json_each(?))) SELECT c.pos AS pos FROM k CROSS JOIN ") +
                           table + QStringLiteral(" c ON c.playlist = ? AND c.gen = ? AND c.pos = k.pos WHERE ") +
                           condition.sql +
                           QStringLiteral(" AND instr(c.name_lower, ?) > 0 AND telvora_rank(c.category) <= ?");
    std::vector<DbValue> params{filter.playlist, filter.gen, jsonArrayOf(keys), filter.playlist, filter.gen};
    params.insert(params.end(), condition.args.begin(), condition.args.end());
    params.insert(params.end(), {query, ranking->categoryCount});
    QCoro::Task<Positions> read = readPositions(select, std::move(params), ranking);
    co_return co_await read;
}

// The first `need` matches in the order of the ranking without usage (category rank, the kind's
// order, pos): the visible categories in display order, a doubling number of them per step,
// then the rows without a category. Every match of rank order that has no usage score and can
// reach the page is among them as long as `need` counts the scored rows too.
template <typename T>
QCoro::Task<Positions> walkCandidates(const DbList<T> &list, QString query, RankingContextPtr ranking, qint64 need)
{
    const CatalogueTableSpec<T> &spec = list.spec();
    const SqlCondition condition = list.filter().whereClause();
    std::vector<std::pair<qint64, QString>> ranked;
    for (auto it = ranking->categoryRank.cbegin(); it != ranking->categoryRank.cend(); ++it) {
        // The empty name ranks with the rows without a category.
        if (!it.key().isEmpty())
            ranked.emplace_back(it.value(), it.key());
    }
    std::sort(ranked.begin(), ranked.end());
    const QString head = QStringLiteral("SELECT pos FROM ") + spec.table() + QStringLiteral(" WHERE ") + condition.sql;
    Positions found;
    size_t at = 0;
    size_t step = 1;
    while (found.count < need && at < ranked.size()) {
        QStringList names;
        for (size_t end = std::min(ranked.size(), at + step); at < end; ++at)
            names << ranked[at].second;
        step *= 2;
        const QString select = head + QStringLiteral(" AND category IN (SELECT value FROM json_each(?)) AND "
                                                     "instr(name_lower, ?) > 0 ORDER BY telvora_rank(category), ") +
                               spec.orderBy + QStringLiteral(", pos LIMIT ?");
        QCoro::Task<Positions> read =
            readPositions(select, joined(condition.args, {jsonArrayOf(names), query, need - found.count}), ranking);
        const Positions more = co_await read;
        found.add(more);
    }
    if (found.count < need) {
        // Null and '' rank alike; each is one range of the category index (an OR of the two
        // would read the generation in name order instead).
        const QString columns = QStringLiteral("pos, ") + QString(spec.orderBy).remove(QStringLiteral(" DESC"));
        const QString part = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + spec.table() +
                             QStringLiteral(" WHERE ") + condition.sql + QStringLiteral(" AND category %1 AND instr(name_lower, ?) > 0");
        const QString select = QStringLiteral("SELECT pos FROM (") + part.arg(QStringLiteral("IS NULL")) +
                               QStringLiteral(" UNION ALL ") + part.arg(QStringLiteral("= ''")) +
                               QStringLiteral(") ORDER BY ") + spec.orderBy + QStringLiteral(", pos LIMIT ?");
        std::vector<DbValue> params = joined(condition.args, {query});
        params.insert(params.end(), condition.args.begin(), condition.args.end());
        params.insert(params.end(), {query, need - found.count});
        QCoro::Task<Positions> read = readPositions(select, std::move(params), nullptr);
        const Positions more = co_await read;
        found.add(more);
    }
    co_return found;
}

// The name blocks of one generation in their stored order: the block's row and category.
struct BlockRef {
    qint64 id;
    std::optional<QString> category;
};
struct BlockDirectory {
    quint64 opening = 0;
    QString playlist;
    QString kind;
    qint64 gen = 0;
    // How the generation's blocks looked when read (count, first and last row): a rebuild
    // changes them.
    std::tuple<qint64, qint64, qint64> shape;
    std::shared_ptr<const std::vector<BlockRef>> blocks;
};

// The directory of the last generation searched of each kind: one search reads the channels'
// and the films' blocks in turn. Searches start on the UI thread.
BlockDirectory &lastBlockDirectory(const QString &kind)
{
    static std::map<QString, BlockDirectory> directories;
    return directories[kind];
}

// (count, first row, last row) of the list's generation's name blocks, none when it has none.
// Reads on the UI connection, through the index alone.
using BlockShape = std::tuple<qint64, qint64, qint64>;
template <typename T>
std::optional<BlockShape> searchBlocksSummary(const DbList<T> &list)
{
    DbConnection *ui = catalogueStore().uiConnection();
    if (!ui)
        throw StateError(QStringLiteral("The catalogue database is not open."));
    const CatalogueFilter &filter = list.filter();
    const std::optional<DbRow> row = ui->queryOne(
        QStringLiteral("SELECT count(*) AS n, min(rowid) AS first, max(rowid) AS last FROM search_blocks "
                       "WHERE playlist = ? AND kind = ? AND gen = ?"),
        {filter.playlist, kindName(list.spec().kind), filter.gen});
    if (!row || row->integer(QStringLiteral("n")) == 0)
        return std::nullopt;
    return BlockShape{row->integer(QStringLiteral("n")), row->integer(QStringLiteral("first")),
                      row->integer(QStringLiteral("last"))};
}

template <typename T>
QCoro::Task<std::shared_ptr<const std::vector<BlockRef>>> blockDirectory(const DbList<T> &list,
                                                                          BlockShape shape)
{
    const CatalogueFilter filter = list.filter();
    const QString kind = kindName(list.spec().kind);
    // Taken before the read: a file opened while it runs makes what it read stale.
    const quint64 opening = catalogueStore().opening();
    {
        const BlockDirectory &last = lastBlockDirectory(kind);
        if (last.blocks && last.opening == opening && last.playlist == filter.playlist &&
            last.kind == kind && last.gen == filter.gen && last.shape == shape)
            co_return last.blocks;
    }
    QCoro::Task<CatalogueRows> read = runCatalogueRead(
        QStringLiteral("SELECT rowid AS id, category FROM search_blocks WHERE playlist = ? AND kind = ? AND gen = ? "
                       "ORDER BY seq"),
        {filter.playlist, kind, filter.gen}, nullptr);
    const CatalogueRows rows = co_await read;
    auto blocks = std::make_shared<std::vector<BlockRef>>();
    blocks->reserve(rows.size());
    for (const DbRow &row : rows)
        blocks->push_back({row.integer(QStringLiteral("id")), row.optText(QStringLiteral("category"))});
    lastBlockDirectory(kind) = {opening, filter.playlist, kind, filter.gen, shape, blocks};
    co_return blocks;
}

// walkCandidates' positions read from the name blocks: one substring search per block, the
// blocks in display order of their categories, each block's names in the kind's order. Blocks
// are searched a growing number at a time, so that a common query stops after a few.
template <typename T>
QCoro::Task<Positions> blockCandidates(const DbList<T> &list, QString query, RankingContextPtr ranking, qint64 need,
                                       BlockShape shape)
{
    const CatalogueFilter filter = list.filter();
    QCoro::Task<std::shared_ptr<const std::vector<BlockRef>>> directoryRead = blockDirectory(list, shape);
    const std::shared_ptr<const std::vector<BlockRef>> directory = co_await directoryRead;
    struct Block {
        qint64 id;
        // 0 for a visible category; 1 and 2 for null and '', which rank alike after them, each
        // in the kind's order: the first `need` left of each part hold those of both together.
        int part;
        qint64 rank;
    };
    // The ranks of telvora_rank: null and '' after the visible categories, the others hidden.
    std::vector<Block> blocks;
    blocks.reserve(directory->size());
    for (const BlockRef &ref : *directory) {
        if (!filter.admits(ref.category))
            continue;
        if (!ref.category || ref.category->isEmpty()) {
            blocks.push_back({ref.id, ref.category ? 2 : 1, ranking->categoryCount});
            continue;
        }
        const auto found = ranking->categoryRank.constFind(*ref.category);
        if (found != ranking->categoryRank.cend())
            blocks.push_back({ref.id, 0, *found});
    }
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block &a, const Block &b) { return a.rank < b.rank; });

    Positions found;
    qint64 room[3] = {need, 0, 0};
    bool uncategorisedStarted = false;
    size_t at = 0;
    size_t step = 64;
    while (at < blocks.size()) {
        const bool visible = blocks[at].part == 0;
        if (!visible && !uncategorisedStarted) {
            uncategorisedStarted = true;
            room[1] = room[2] = room[0];
        }
        if (visible && room[0] <= 0) {
            // The visible part is full: on to the rows without a category.
            while (at < blocks.size() && blocks[at].part == 0)
                ++at;
            continue;
        }
        if (!visible && room[1] <= 0 && room[2] <= 0)
            break;
        // One batch within one phase, so that the rooms it takes from are known.
        size_t end = at;
        QStringList ids;
        while (end < blocks.size() && end < at + step && (blocks[end].part == 0) == visible)
            ids << QString::number(blocks[end++].id);
        step *= 4;
        const qint64 limit = visible ? room[0] : std::max(room[1], room[2]);
        QCoro::Task<CatalogueRows> batchRead = runCatalogueRead(
            QStringLiteral("SELECT rowid AS id, telvora_block_matches(names, positions, ?, ?) AS found FROM search_blocks "
                           "WHERE rowid IN (SELECT value FROM json_each(?))"),
            {query, limit, QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']')}, nullptr);
        const CatalogueRows batch = co_await batchRead;
        QHash<qint64, QString> matchesOf;
        for (const DbRow &row : batch) {
            if (const std::optional<QString> matches = row.optText(QStringLiteral("found")))
                matchesOf.insert(row.integer(QStringLiteral("id")), *matches);
        }
        for (; at < end; ++at) {
            qint64 &space = room[blocks[at].part];
            const auto hit = matchesOf.constFind(blocks[at].id);
            if (space <= 0 || hit == matchesOf.cend())
                continue;
            QStringList taken = hit->split(QLatin1Char(','));
            if (taken.size() > space)
                taken.resize(space);
            Positions more;
            more.count = taken.size();
            more.items = taken.join(QLatin1Char(','));
            found.add(more);
            space -= more.count;
        }
    }
    co_return found;
}

} // namespace

QString boundedSearchQuery(const QString &query)
{
    if (query.size() <= kMaxSearchQueryLength)
        return query;
    const qsizetype end = query.at(kMaxSearchQueryLength - 1).isHighSurrogate() ? kMaxSearchQueryLength - 1
                                                                               : kMaxSearchQueryLength;
    return query.left(end);
}

int searchWindowCandidateLimit()
{
    return g_windowCandidateLimit.load();
}

void setSearchWindowCandidateLimit(int limit)
{
    g_windowCandidateLimit = limit;
}

template <typename T>
std::optional<std::pair<qint64, qint64>> searchWindow(const DbList<T> &list)
{
    DbConnection *ui = catalogueStore().uiConnection();
    if (!ui)
        throw StateError(QStringLiteral("The catalogue database is not open."));
    const CatalogueFilter &filter = list.filter();
    const std::optional<DbRow> row =
        ui->queryOne(QStringLiteral("SELECT base, count FROM fts_ranges WHERE playlist = ? AND kind = ? AND gen = ?"),
                     {filter.playlist, kindName(list.spec().kind), filter.gen});
    if (!row)
        return std::nullopt;
    const qint64 base = row->integer(QStringLiteral("base"));
    return std::pair{base, base + row->integer(QStringLiteral("count")) - 1};
}

template <typename T>
CatalogueSearchQuery searchQuery(const DbList<T> &list, const QString &query, const QStringList &orderedCategories,
                                 const UsageMapPtr &itemUsage)
{
    const CatalogueTableSpec<T> &spec = list.spec();
    const CatalogueFilter &filter = list.filter();
    const QString table = spec.table();

    CatalogueSearchQuery q;
    q.ranking = rankingOf(orderedCategories, itemUsage);
    QString inner;
    const std::optional<std::pair<qint64, qint64>> window =
        rangeFits(query) ? searchWindow(list) : std::optional<std::pair<qint64, qint64>>();
    if (window) {
        const auto [first, last] = *window;
        const SqlCondition condition = filter.whereClause(QStringLiteral("c"));
        inner = QStringLiteral("SELECT c.* FROM ") + table + QStringLiteral("_fts f JOIN ") + table +
                QStringLiteral(" c ON c.playlist = ? AND c.gen = ? AND c.pos = f.rowid - ? WHERE f.name LIKE ? "
                               "AND f.rowid BETWEEN ? AND ? AND ") +
                condition.sql;
        q.params = {filter.playlist, filter.gen, first, QLatin1Char('%') + query + QLatin1Char('%'), first, last};
        q.params.insert(q.params.end(), condition.args.begin(), condition.args.end());
        q.usesRange = true;
    } else {
        const SqlCondition condition = filter.whereClause();
        inner = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + condition.sql;
        q.params = condition.args;
    }
    q.sql = rankedStatement(spec, inner);
    appendRankedArgs(q.params, query, *q.ranking);
    return q;
}

template <typename T>
QCoro::Task<SearchPage<T>> searchDbCatalogue(DbListPtr<T> list, QString query, QStringList orderedCategories,
                                             UsageMapPtr itemUsage)
{
    query = boundedSearchQuery(query);
    const CatalogueTableSpec<T> &spec = list->spec();
    const RankingContextPtr ranking = rankingOf(orderedCategories, itemUsage);
    const std::optional<std::pair<qint64, qint64>> window =
        rangeFits(query) ? searchWindow(*list) : std::optional<std::pair<qint64, qint64>>();

    // Ranking every match costs a row read each; a common substring of a large catalogue
    // matches tens of thousands of rows, of which the page needs 101.
    std::optional<Positions> candidates;
    if (window) {
        QCoro::Task<std::optional<Positions>> read = windowCandidates(*list, query, *window);
        candidates = co_await read;
    }
    if (!candidates) {
        QCoro::Task<Positions> scoredRead = scoredMatches(*list, query, ranking);
        Positions scored = co_await scoredRead;
        const qint64 need = kSearchPageSize + 1 + scored.count;
        const std::optional<BlockShape> blocks =
            searchBlocksFit(query) ? searchBlocksSummary(*list) : std::nullopt;
        QCoro::Task<Positions> walk = blocks ? blockCandidates(*list, query, ranking, need, *blocks)
                                             : walkCandidates(*list, query, ranking, need);
        const Positions leading = co_await walk;
        scored.add(leading);
        candidates = scored;
    }

    SearchPage<T> page;
    if (candidates->count == 0)
        co_return page;
    const SqlCondition condition = list->filter().whereClause();
    const QString sql = rankedStatement(spec, QStringLiteral("SELECT * FROM ") + spec.table() + QStringLiteral(" WHERE ") +
                                                  condition.sql +
                                                  QStringLiteral(" AND pos IN (SELECT value FROM json_each(?))"));
    std::vector<DbValue> params = joined(condition.args, {candidates->json()});
    appendRankedArgs(params, query, *ranking);
    QCoro::Task<CatalogueRows> read = runCatalogueRead(sql, std::move(params), ranking);
    const CatalogueRows rows = co_await read;
    page.hasMore = rows.size() > size_t(kSearchPageSize);
    const size_t n = std::min(rows.size(), size_t(kSearchPageSize));
    page.items.reserve(n);
    for (size_t i = 0; i < n; ++i)
        page.items.push_back(spec.fromRow(rows[i]));
    co_return page;
}

#define TELVORA_SEARCH_FOR(T)                                                                                          \
    template std::optional<std::pair<qint64, qint64>> searchWindow<T>(const DbList<T> &);                              \
    template CatalogueSearchQuery searchQuery<T>(const DbList<T> &, const QString &, const QStringList &,               \
                                                 const UsageMapPtr &);                                                 \
    template QCoro::Task<SearchPage<T>> searchDbCatalogue<T>(DbListPtr<T>, QString, QStringList, UsageMapPtr);

TELVORA_SEARCH_FOR(Channel)
TELVORA_SEARCH_FOR(Film)
TELVORA_SEARCH_FOR(Series)

#undef TELVORA_SEARCH_FOR

} // namespace telvora

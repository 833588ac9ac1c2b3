#include "catalogue/search.h"

#include "base/clock.h"
#include "base/errors.h"
#include "catalogue/reader.h"
#include "catalogue/store.h"

namespace telvora {

namespace {

// The trigram index needs three characters; LIKE would treat these as wildcards or escapes.
bool rangeFits(const QString &query)
{
    return query.toUcs4().size() >= 3 && !query.contains(QLatin1Char('%')) && !query.contains(QLatin1Char('_')) &&
           !query.contains(QLatin1Char('\\'));
}

} // namespace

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

    CatalogueSearchQuery q;
    q.ranking = ranking;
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
    q.sql = QStringLiteral("SELECT ") + spec.columns + QStringLiteral(" FROM (") + inner +
            QStringLiteral(") WHERE instr(name_lower, ?) > 0 AND telvora_rank(category) <= ? "
                           "ORDER BY telvora_rank(category), telvora_usage(") +
            spec.keyColumn + QStringLiteral(") DESC, ") + spec.orderBy + QStringLiteral(", pos LIMIT ?");
    q.params.insert(q.params.end(), {query, ranking->categoryCount, qint64(kSearchPageSize + 1)});
    return q;
}

template <typename T>
QCoro::Task<SearchPage<T>> searchDbCatalogue(DbListPtr<T> list, QString query, QStringList orderedCategories,
                                             UsageMapPtr itemUsage)
{
    const CatalogueSearchQuery q = searchQuery(*list, query, orderedCategories, itemUsage);
    QCoro::Task<CatalogueRows> read = runCatalogueRead(q.sql, q.params, q.ranking);
    const CatalogueRows rows = co_await read;
    SearchPage<T> page;
    page.hasMore = rows.size() > size_t(kSearchPageSize);
    const size_t n = std::min(rows.size(), size_t(kSearchPageSize));
    page.items.reserve(n);
    for (size_t i = 0; i < n; ++i)
        page.items.push_back(list->spec().fromRow(rows[i]));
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

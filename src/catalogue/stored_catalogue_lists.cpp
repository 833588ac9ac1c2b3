/*
 * Opens stored catalogues as lists and later tells whether an open list still matches the
 * database. Opening runs from the stamp (row count and generation) to a filter fixed on that
 * generation, then to category counts whose sum becomes the list length, and last to the paged
 * list. The later check reads the stamp again and compares it with the filter the list carries.
 * All reads share one connection and its cached statements; the list caches are a single
 * process-wide object.
 */
#include "catalogue/stored_catalogue_lists.h"

#include "catalogue/times.h"

namespace telvora {

std::optional<CatalogueStamp> readCatalogueStamp(CatalogueKindDb kind, const QString &playlist)
{
    const std::optional<DbRow> row =
        catalogueUiConnection()
            .cachedStatement(QStringLiteral("SELECT gen, count, updated_at FROM catalogues WHERE playlist = ? AND kind = ?"))
            ->queryOne({playlist, kindName(kind)});
    if (!row)
        return std::nullopt;
    // The stamp's fields are count, then gen, while the query selects gen first. Both are qint64,
    // so a swap would compile unnoticed; reading by column name keeps them apart.
    return CatalogueStamp{row->integer(QStringLiteral("count")), row->integer(QStringLiteral("gen")),
                          microsOfStoredMillis(row->integer(QStringLiteral("updated_at")))};
}

CategoryCounts categoryCountsOf(const CatalogueFilter &filter, CatalogueKindDb kind)
{
    DbConnection &db = catalogueUiConnection();
    // Both queries name the number "n", so the loop below can read rows from either one.
    std::vector<DbRow> rows =
        db.cachedStatement(QStringLiteral("SELECT category, count AS n FROM category_counts WHERE playlist = ? AND kind = ? AND gen = ?"))
            ->query({filter.playlist, kindName(kind), filter.gen});
    if (rows.empty()) {
        // The kind picks the table here instead of being bound, because SQL takes no parameter for
        // a table name. A generation without rows also gets here and yields no groups.
        rows = db.cachedStatement(QStringLiteral("SELECT category, count(*) AS n FROM ") + kindTable(kind) +
                                  QStringLiteral(" WHERE playlist = ? AND gen = ? GROUP BY category"))
                   ->query({filter.playlist, filter.gen});
    }
    CategoryCounts counts;
    for (const DbRow &row : rows) {
        const std::optional<QString> category = row.optText(QStringLiteral("category"));
        // This test must accept the same categories as the SQL condition, or the list length would
        // differ from its rows. With News 40, Sport 25 and no category 5, excluding Sport leaves
        // 45.
        if (filter.admits(category))
            counts[category] += row.integer(QStringLiteral("n"));
    }
    return counts;
}

template <typename T>
DbListPtr<T> openDbList(const CatalogueTableSpec<T> &spec, const CatalogueFilter &filter)
{
    SqlCondition where = filter.whereClause();
    qint64 length = 0;
    for (const auto &[category, n] : categoryCountsOf(filter, spec.kind))
        length += n;
    return DbList<T>::create(spec, filter, std::move(where.sql), std::move(where.args), QStringLiteral("pos"), length);
}

template <typename T>
CatalogueListPtr<T> openCatalogueList(const CatalogueTableSpec<T> &spec, const QString &playlist)
{
    const std::optional<CatalogueStamp> stamp = readCatalogueStamp(spec.kind, playlist);
    if (!stamp || stamp->count == 0)
        return MemoryList<T>::create();
    // The two empty options mean no category condition at all, unlike an include set with no
    // members, which matches nothing.
    return openDbList(spec, CatalogueFilter{playlist, stamp->gen, std::nullopt, std::nullopt});
}

template <typename T>
bool isCurrentCatalogueList(const CatalogueList<T> &list, const QString &playlist)
{
    const DbList<T> *paged = nullptr;
    // The casts rely on form() naming the real class. A prefixed list is judged only by its
    // database part; if that is null, it is treated like an empty list.
    switch (list.form()) {
    case CatalogueList<T>::Form::memory:
        if (!list.isEmpty())
            return true;
        break;
    case CatalogueList<T>::Form::paged:
        paged = static_cast<const DbList<T> *>(&list);
        break;
    case CatalogueList<T>::Form::prefixed:
        paged = static_cast<const PrefixedDbList<T> &>(list).rest().get();
        break;
    }
    const std::optional<CatalogueStamp> stamp = readCatalogueStamp(tableSpecOf<T>().kind, playlist);
    if (!paged)
        return !stamp || stamp->count == 0;
    // The playlist is compared too, since equal generation numbers alone would not show that the
    // list belongs to this playlist. A list opened at generation 7 is stale once the stamp says 8,
    // and also when the stamp is gone.
    return stamp && paged->filter().playlist == playlist && paged->filter().gen == stamp->gen;
}

void CatalogueListCaches::clear()
{
    channels.clear();
    films.clear();
    series.clear();
}

CatalogueListCaches &catalogueListCaches()
{
    static CatalogueListCaches caches;
    return caches;
}

CatalogueListPtr<Channel> cachedChannelList(const QString &key)
{
    // A lookup with find leaves the map unchanged on a miss, where operator[] would insert an
    // entry.
    const auto &channels = catalogueListCaches().channels;
    auto found = channels.find(key);
    return found != channels.end() ? found->second : emptyCatalogueList<Channel>();
}

// The template bodies are visible only in this source, so a further record type needs its own
// lines here to link.
template DbListPtr<Channel> openDbList(const CatalogueTableSpec<Channel> &, const CatalogueFilter &);
template DbListPtr<Film> openDbList(const CatalogueTableSpec<Film> &, const CatalogueFilter &);
template DbListPtr<Series> openDbList(const CatalogueTableSpec<Series> &, const CatalogueFilter &);
template bool isCurrentCatalogueList(const CatalogueList<Channel> &, const QString &);
template bool isCurrentCatalogueList(const CatalogueList<Film> &, const QString &);
template bool isCurrentCatalogueList(const CatalogueList<Series> &, const QString &);
template CatalogueListPtr<Channel> openCatalogueList(const CatalogueTableSpec<Channel> &, const QString &);
template CatalogueListPtr<Film> openCatalogueList(const CatalogueTableSpec<Film> &, const QString &);
template CatalogueListPtr<Series> openCatalogueList(const CatalogueTableSpec<Series> &, const QString &);

} // namespace telvora

#pragma once
// The constant descriptor of each catalogue kind (its table, select list, key, order and row
// reader) and the filter that picks the rows of one generation.

#include "catalogue/kinds.h"
#include "catalogue/records.h"
#include "catalogue/sqlite_db.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace telvora {

template <typename T>
using RecordPtr = std::shared_ptr<const T>;

template <typename T>
struct CatalogueTableSpec {
    CatalogueKindDb kind;
    // The select list fromRow needs.
    QString columns;
    // The column that identifies a row for the user's lists (favourites, recents, usage).
    QString keyColumn;
    // The display order of the kind.
    QString orderBy;
    RecordPtr<T> (*fromRow)(const DbRow &row);
    const QString &(*keyOf)(const T &record);
    // <0, 0, >0: the order of orderBy, texts by code point as the database compares them.
    int (*compare)(const T &a, const T &b);
    // Category names are ordered with the year they name.
    bool withYear;
    // Favourites are ordered by usage.
    bool favouritesByUsage;
    // "Channel", "Film", "Series".
    const char *typeName;

    QString table() const { return kindTable(kind); }
    bool less(const T &a, const T &b) const { return compare(a, b) < 0; }
};

// Newest first; an item without a time comes after all others, as "added_at DESC" puts NULL
// last; equal times (also both absent) by lower-case name.
int compareNewestFirst(const Film &a, const Film &b);
int compareNewestFirst(const Series &a, const Series &b);

const CatalogueTableSpec<Channel> &channelTableSpec();
const CatalogueTableSpec<Film> &filmTableSpec();
const CatalogueTableSpec<Series> &seriesTableSpec();

// The spec of a record type.
template <typename T>
const CatalogueTableSpec<T> &tableSpecOf();
template <>
inline const CatalogueTableSpec<Channel> &tableSpecOf<Channel>() { return channelTableSpec(); }
template <>
inline const CatalogueTableSpec<Film> &tableSpecOf<Film>() { return filmTableSpec(); }
template <>
inline const CatalogueTableSpec<Series> &tableSpecOf<Series>() { return seriesTableSpec(); }

// "?, ?, ?" for n = 3.
QString sqlPlaceholders(qsizetype n);

// A condition with its arguments in placeholder order.
struct SqlCondition {
    QString sql;
    std::vector<DbValue> args;
};

// The rows of one generation of one catalogue. Category sets keep their insertion order, which
// is the order of their SQL arguments; their members are distinct.
struct CatalogueFilter {
    QString playlist;
    qint64 gen = 0;
    std::optional<QStringList> includeCategories;
    std::optional<QStringList> excludeCategories;

    // The condition (without WHERE) and its arguments; `prefix` is an optional table alias.
    // An include set, even empty, keeps only its categories (never the rows without one); a
    // non-empty exclude set keeps the rows without a category.
    SqlCondition whereClause(const QString &prefix = QString()) const;
    // Whether a counted category passes the category sets.
    bool admits(const std::optional<QString> &category) const;
};

} // namespace telvora

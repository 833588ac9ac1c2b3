/*
 * Describes how channels, films and series are selected, keyed and sorted, and builds the
 * condition that picks one generation's rows. Two pairs must stay in step: each ORDER BY text with
 * its C++ comparison, and the SQL category condition with the in-memory test. A change to one side
 * needs the same change to the other. The descriptions are built on first use and handed out by
 * reference.
 */
#include "catalogue/table_spec.h"

#include "catalogue/key_order.h"
#include "catalogue/times.h"

namespace telvora {

namespace {

template <typename T>
int newestFirst(const T &a, const T &b)
{
    const std::optional<qint64> &x = a.added();
    const std::optional<qint64> &y = b.added();
    // When just one record has a time, it goes first; past this point both have one or neither
    // does.
    if (x.has_value() != y.has_value())
        return x ? -1 : 1;
    // The database holds milliseconds; compare what it compares.
    if (x) {
        const qint64 mx = storedMillisOf(*x);
        const qint64 my = storedMillisOf(*y);
        // The larger time returns -1 to give descending order. Times within one stored millisecond
        // tie and go on to the name.
        if (mx != my)
            return mx > my ? -1 : 1;
    }
    return compareCodePoints(a.nameLower(), b.nameLower());
}

int compareChannels(const Channel &a, const Channel &b)
{
    return compareCodePoints(a.nameLower(), b.nameLower());
}

// These return references into the record, so a key must not be used after its record is gone.
const QString &channelKey(const Channel &c) { return c.url(); }
const QString &filmKey(const Film &f) { return f.id(); }
const QString &seriesKey(const Series &s) { return s.id(); }

} // namespace

int compareNewestFirst(const Film &a, const Film &b)
{
    return newestFirst(a, b);
}

int compareNewestFirst(const Series &a, const Series &b)
{
    return newestFirst(a, b);
}

const CatalogueTableSpec<Channel> &channelTableSpec()
{
    // Values are matched to fields by position, and the two neighbouring flags (withYear, then
    // favouritesByUsage) could be swapped without a compile error. The coalesce reports the
    // playlist as source for a row whose own source is NULL.
    static const CatalogueTableSpec<Channel> spec{
        CatalogueKindDb::channels,
        QStringLiteral("name, url, logo, category, epg_stream_id, epg_channel_id, coalesce(source, playlist) AS source"),
        QStringLiteral("url"),
        QStringLiteral("name_lower"),
        &Channel::fromRow,
        &channelKey,
        &compareChannels,
        false,
        false,
        "Channel",
    };
    return spec;
}

const CatalogueTableSpec<Film> &filmTableSpec()
{
    // The type of the compare field selects the Film overload of compareNewestFirst.
    static const CatalogueTableSpec<Film> spec{
        CatalogueKindDb::movies,
        QStringLiteral("id, name, extension, poster, category, rating, added_at, coalesce(source, playlist) AS source"),
        QStringLiteral("id"),
        QStringLiteral("added_at DESC, name_lower"),
        &Film::fromRow,
        &filmKey,
        &compareNewestFirst,
        true,
        true,
        "Film",
    };
    return spec;
}

const CatalogueTableSpec<Series> &seriesTableSpec()
{
    static const CatalogueTableSpec<Series> spec{
        CatalogueKindDb::series,
        QStringLiteral("id, name, cover, category, rating, added_at, coalesce(source, playlist) AS source"),
        QStringLiteral("id"),
        QStringLiteral("added_at DESC, name_lower"),
        &Series::fromRow,
        &seriesKey,
        &compareNewestFirst,
        true,
        true,
        "Series",
    };
    return spec;
}

QString sqlPlaceholders(qsizetype n)
{
    // For n = 3 the text takes 7 characters of the 9 reserved; for 0 it stays empty.
    QString text;
    text.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0)
            text += QLatin1String(", ");
        text += QLatin1Char('?');
    }
    return text;
}

SqlCondition CatalogueFilter::whereClause(const QString &prefix) const
{
    const QString p = prefix.isEmpty() ? QString() : prefix + QLatin1Char('.');
    SqlCondition c;
    c.sql = p + QStringLiteral("playlist = ? AND ") + p + QStringLiteral("gen = ?");
    // Arguments must be added in the order their placeholders appear: playlist, generation,
    // included names, then excluded names.
    c.args = {playlist, gen};
    // An empty include set produces "IN ()", which SQLite accepts and which matches no row.
    if (includeCategories) {
        c.sql += QStringLiteral(" AND ") + p + QStringLiteral("category IN (") +
                 sqlPlaceholders(includeCategories->size()) + QStringLiteral(")");
        for (const QString &name : *includeCategories)
            c.args.emplace_back(name);
    }
    if (excludeCategories && !excludeCategories->isEmpty()) {
        // NULL NOT IN (...) is NULL in SQL and would drop rows without a category, hence the IS
        // NULL branch. The outer brackets stop the OR from bypassing the playlist and generation
        // conditions.
        c.sql += QStringLiteral(" AND (") + p + QStringLiteral("category IS NULL OR ") + p +
                 QStringLiteral("category NOT IN (") + sqlPlaceholders(excludeCategories->size()) + QStringLiteral("))");
        for (const QString &name : *excludeCategories)
            c.args.emplace_back(name);
    }
    return c;
}

bool CatalogueFilter::admits(const std::optional<QString> &category) const
{
    // A missing category fails any include set, even an empty one, but passes the exclude test
    // below. A name in both sets is refused, as in the SQL.
    if (includeCategories && !(category && includeCategories->contains(*category)))
        return false;
    if (excludeCategories && category && excludeCategories->contains(*category))
        return false;
    return true;
}

} // namespace telvora

#include "catalogue/programme_search.h"

#include <QStringList>

namespace telvora {

CatalogueQuery programmeSearchOnList(const QString &whereSql, const std::vector<DbValue> &whereArgs,
                                     const QString &query, qint64 nowMillis)
{
    CatalogueQuery q;
    q.sql = QStringLiteral(
                "SELECT c.name, c.url, c.logo, c.category, c.epg_stream_id, c.epg_channel_id, "
                "coalesce(c.source, c.playlist) AS source, p.title, min(p.start) AS start, p.stop FROM channels c "
                "JOIN catalogues g ON g.playlist = coalesce(c.source, c.playlist) AND g.kind = 'guide' "
                "JOIN programs p ON p.playlist = g.playlist AND p.gen = g.gen AND p.channel = c.epg_channel_id WHERE ") +
            whereSql +
            QStringLiteral(" AND p.start <= ? AND p.start > ? AND p.stop > ? AND instr(p.title_lower, ?) > 0 "
                           "GROUP BY c.pos ORDER BY c.pos LIMIT ?");
    q.params = whereArgs;
    q.params.insert(q.params.end(), {nowMillis, nowMillis - kProgrammeSearchWindowMs, nowMillis, query,
                                     qint64(kProgrammeSearchLimit)});
    return q;
}

CatalogueQuery programmeSearchInGuides(const std::vector<std::pair<QString, qint64>> &guideGens, const QString &query,
                                       qint64 nowMillis)
{
    CatalogueQuery q;
    QStringList parts;
    for (const auto &[playlist, gen] : guideGens) {
        parts << QStringLiteral("(playlist = ? AND gen = ?)");
        q.params.emplace_back(playlist);
        q.params.emplace_back(gen);
    }
    q.sql = QStringLiteral("SELECT playlist, channel, title, start, stop FROM programs WHERE (") +
            parts.join(QStringLiteral(" OR ")) +
            QStringLiteral(") AND start <= ? AND start > ? AND stop > ? AND instr(title_lower, ?) > 0 "
                           "ORDER BY start DESC");
    q.params.insert(q.params.end(), {nowMillis, nowMillis - kProgrammeSearchWindowMs, nowMillis, query});
    return q;
}

} // namespace telvora

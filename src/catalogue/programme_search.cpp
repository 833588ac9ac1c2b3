#include "catalogue/programme_search.h"

#include <QStringList>

namespace telvora {

namespace {

// The columns of a matched channel with its earliest-starting matching programme; the
// programme's title and stop come from that row.
const QString kOnListColumns = QStringLiteral(
    "c.pos AS pos, c.name, c.url, c.logo, c.category, c.epg_stream_id, c.epg_channel_id, "
    "coalesce(c.source, c.playlist) AS source, p.title, min(p.start) AS start, p.stop");
const QString kOnNow = QStringLiteral(" AND p.start <= ? AND p.start > ? AND p.stop > ? AND instr(p.title_lower, ?) > 0");

} // namespace

CatalogueQuery programmeSearchOnList(const QString &whereSql, const std::vector<DbValue> &whereArgs,
                                     const QString &query, qint64 nowMillis, qint64 headChannels)
{
    // Walking the channels in list order finds a common title within the first few, but a rare
    // one only after every channel. So the walk covers the list's head alone; the rest is read
    // from the programmes on now, then joined to their channels, and only when the head left
    // room on the page. The join is held to the guide-id index: with a category filter the
    // planner otherwise walks every later channel for each programme.
    CatalogueQuery q;
    q.sql = QStringLiteral("WITH head AS MATERIALIZED (SELECT ") + kOnListColumns +
            QStringLiteral(" FROM channels c "
                           "JOIN catalogues g ON g.playlist = coalesce(c.source, c.playlist) AND g.kind = 'guide' "
                           "JOIN programs p ON p.playlist = g.playlist AND p.gen = g.gen AND p.channel = c.epg_channel_id WHERE ") +
            whereSql + QStringLiteral(" AND c.pos < ?") + kOnNow +
            QStringLiteral(" GROUP BY c.pos ORDER BY c.pos LIMIT ?) "
                           "SELECT * FROM head UNION ALL SELECT * FROM (SELECT ") +
            kOnListColumns +
            QStringLiteral(" FROM catalogues g CROSS JOIN programs p ON p.playlist = g.playlist AND p.gen = g.gen "
                           "CROSS JOIN channels c INDEXED BY channels_by_epg ON c.epg_channel_id = p.channel AND coalesce(c.source, c.playlist) = g.playlist "
                           "WHERE g.kind = 'guide' AND ") +
            whereSql + QStringLiteral(" AND c.pos >= ?") + kOnNow +
            QStringLiteral(" GROUP BY c.pos ORDER BY c.pos LIMIT ? - (SELECT count(*) FROM head)) ORDER BY pos LIMIT ?");
    const std::vector<DbValue> onNow{nowMillis, nowMillis - kProgrammeSearchWindowMs, nowMillis, query};
    const qint64 limit = kProgrammeSearchLimit;
    for (int part = 0; part < 2; ++part) {
        q.params.insert(q.params.end(), whereArgs.begin(), whereArgs.end());
        q.params.emplace_back(headChannels);
        q.params.insert(q.params.end(), onNow.begin(), onNow.end());
        q.params.emplace_back(limit);
    }
    q.params.emplace_back(limit);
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

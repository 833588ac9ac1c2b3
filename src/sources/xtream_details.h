#pragma once
// The panel's small on-demand answers: the details of one film, of one series with its
// episodes, and the short programme guide of one live stream. The requests themselves are
// XtreamClient operations; this file reads their answers.

#include "catalogue/programme.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace telvora {

struct FilmInfo {
    std::optional<QString> plot;
    std::optional<QString> cast;
    std::optional<QString> director;
    std::optional<QString> genre;
    std::optional<QString> releaseDate;
    std::optional<QString> duration;
    std::optional<QString> backdrop;
    std::optional<QString> country;

    // From a get_vod_info answer; anything but an object with an "info" object gives the empty
    // FilmInfo.
    static FilmInfo fromXtreamReply(const QJsonValue &answer);
    bool operator==(const FilmInfo &) const = default;
};

struct SeriesInfoDetails {
    std::optional<QString> plot;
    std::optional<QString> cast;
    std::optional<QString> director;
    std::optional<QString> genre;
    std::optional<QString> releaseDate;
    std::optional<QString> backdrop;
    std::optional<QString> episodeRunTime;

    bool operator==(const SeriesInfoDetails &) const = default;
};

struct SeriesEpisode {
    QString id;
    std::optional<QString> sourcePlaylist;
    qint64 season = 1;
    qint64 episodeNum = 1;
    QString extension = QStringLiteral("mp4");
    std::optional<QString> title;
    std::optional<QString> image;
    std::optional<QString> plot;
    std::optional<std::chrono::seconds> duration;
    std::optional<double> rating;

    // None unless the item is an object with a non-null "id". The hints stand in for a missing
    // "season" / "episode_num".
    static std::optional<SeriesEpisode> fromXtreamItem(const QJsonValue &item, std::optional<qint64> seasonHint,
                                                       qint64 positionHint);
};

// Episodes of a get_series_info "episodes" value: an object of season lists, a list of season
// lists, or a flat list; in answer order, not sorted.
std::vector<SeriesEpisode> readSeriesEpisodes(const QJsonValue &episodes);

class SeriesInfo {
public:
    using Episodes = std::shared_ptr<const std::vector<SeriesEpisode>>;

    SeriesInfo();
    // Sorts the episodes by season, then episode number.
    SeriesInfo(SeriesInfoDetails details, std::vector<SeriesEpisode> episodes);

    // The shared value with empty details and no episode.
    static const SeriesInfo &empty();
    // From a get_series_info answer; anything but an object gives empty().
    static SeriesInfo fromXtreamReply(const QJsonValue &answer);

    const SeriesInfoDetails &details() const { return m_details; }
    const std::vector<SeriesEpisode> &episodes() const { return *m_episodes; }
    // The distinct season numbers, ascending.
    const QList<qint64> &seasons() const { return m_seasons; }
    // The same shared episode list (the shared empty value compares so).
    bool sharesEpisodesWith(const SeriesInfo &other) const { return m_episodes == other.m_episodes; }

    // A copy whose every episode comes from that playlist.
    SeriesInfo withSourcePlaylist(const QString &playlistId) const;

private:
    SeriesInfoDetails m_details;
    Episodes m_episodes;
    QList<qint64> m_seasons;
};

// A short-guide text: Base64 (URL-safe letters, percent-escaped letters and missing padding
// accepted) of strict UTF-8, trimmed; when it is not, the value itself trimmed. Not a text, or
// an empty one, gives the empty text.
QString decodeBase64Text(const QJsonValue &value);

// The programmes of a short-guide answer's "epg_listings", sorted by start; a listing without
// start, stop or title is skipped, an answer of another shape gives none.
std::vector<ProgrammePtr> programmesFromEpgListing(const QJsonValue &answer);

} // namespace telvora

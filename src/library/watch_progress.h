#pragma once
// Watch progress of films and episodes and the episode watched last per series, for every
// playlist together: three JSON objects in the preference store ("movie_progress",
// "series_progress", "series_last") keyed by "<item's playlist>:<id>". Times are microseconds;
// the store keeps whole seconds. UI thread only.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace telvora {

class Film;
class Series;

// Below this position nothing is offered for resuming.
inline constexpr qint64 kResumeMinimumMicros = 30'000'000;
// Past this share of the duration an item counts as seen to the end.
inline constexpr double kFinishedShare = 0.95;

struct PlaybackProgress {
    qint64 positionMicros = 0;
    qint64 durationMicros = 0;
    bool done = false;

    // Done, or (with a duration above zero) past 95 % in whole seconds.
    bool isFinished() const;
    // The position, when not finished and at least 30 s in.
    std::optional<qint64> resumePoint() const;
    // {"pos", "dur"} in whole seconds, with "done": true only when done.
    QJsonObject toJson() const;
    // An entry of "series_progress"; none when it is not an object or "pos" or "dur" is
    // present but not a whole number.
    static std::optional<PlaybackProgress> fromJson(const QJsonValue &entry);

    bool operator==(const PlaybackProgress &) const = default;
};

// What the store needs of an episode: the panel's id as given, the series' playlist, and the
// episode's own duration when the panel gave one.
struct EpisodeRef {
    QString id;
    std::optional<QString> sourcePlaylist;
    std::optional<qint64> durationMicros;
};

namespace WatchProgressStore {

using JsonMap = std::shared_ptr<const QJsonObject>;

// The object stored under key: empty when absent, unreadable or not an object (the next write
// replaces such a text). The same object while the text is unchanged.
JsonMap readJsonMap(const QString &key);
JsonMap seriesProgressMap();
JsonMap seriesLastMap();

// "<playlist>:<episode id>"; the playlist is the episode's own, else the active key, else "".
QString episodeKey(const EpisodeRef &episode);
std::optional<PlaybackProgress> readEpisodeProgress(const EpisodeRef &episode);
// The "episode" text of the series' last-episode entry.
std::optional<QString> lastEpisodeOfSeries(const Series &series);

// Each writer returns whether the text reached storage.
bool saveSeriesProgress(const QJsonObject &progress);
// Watched: pos = dur = the existing entry's duration, else the episode's own, else 0, with
// done. Not watched: the entry goes. Then the last episode is remembered when given.
bool markEpisodesWatched(const Series &series, const QList<std::pair<EpisodeRef, bool>> &marks,
                         const std::optional<EpisodeRef> &lastEpisode = std::nullopt);
bool markEpisodeWatched(const Series &series, const EpisodeRef &episode);
bool rememberLastEpisode(const Series &series, const EpisodeRef &episode);

// The stored position of a film when it is worth resuming: at least 30 s, and not past 95 %
// of a known duration.
std::optional<qint64> readMovieResumePosition(const Film &film);
bool saveMovieProgress(const Film &film, qint64 positionMicros, qint64 durationMicros);

// Drops the series progress and last episodes of a removed playlist ("<id>:" keys); a map is
// rewritten only when it held one. Film progress stays.
void forgetPlaylist(const QString &playlistId);

} // namespace WatchProgressStore

} // namespace telvora

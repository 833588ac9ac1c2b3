/*
 * Keeps playback positions and last-watched episodes as JSON objects that are read, copied,
 * changed and written back whole. PlaybackProgress converts between microseconds in memory and
 * whole seconds in storage, and decides what is finished. Reads go through readJsonMap and its
 * text-compared cache, so the next read picks up a save without clearing anything. Writers copy
 * the shared object before editing, because others may hold the same pointer. forgetPlaylist
 * relies on the playlist part standing first in the entry keys.
 */
#include "library/watch_progress.h"

#include "base/clock.h"
#include "base/json.h"
#include "base/preferences.h"
#include "catalogue/records.h"
#include "library/catalogue_item_key.h"
#include "library/text_decode_cache.h"


#include <limits>

namespace telvora {

namespace {

const QString kMovieProgress = QStringLiteral("movie_progress");
const QString kSeriesProgress = QStringLiteral("series_progress");
const QString kSeriesLast = QStringLiteral("series_last");
const QString kPos = QStringLiteral("pos");
const QString kDur = QStringLiteral("dur");
const QString kDone = QStringLiteral("done");

constexpr qint64 kMicrosPerSecond = 1'000'000;
// Whole seconds that still fit in microseconds.
constexpr qint64 kSecondsLimit = std::numeric_limits<qint64>::max() / kMicrosPerSecond;

// Integer division cuts towards zero, so 5,999,999 microseconds become 5 seconds.
qint64 wholeSeconds(qint64 micros)
{
    return micros / kMicrosPerSecond;
}

// The comparison is strict: with a duration of 100 s, 96 s is past the share and 94 s is not.
bool pastFinishedShare(qint64 positionSeconds, qint64 durationSeconds)
{
    return double(positionSeconds) > kFinishedShare * double(durationSeconds);
}

// A member read as whole seconds: 0 when missing, none when present but not a whole number.
std::optional<qint64> secondsMember(const QJsonObject &entry, const QString &name)
{
    const QJsonValue value = entry.value(name);
    if (value.isUndefined())
        return 0;
    // The limit keeps the later multiplication by kMicrosPerSecond within qint64.
    return jsonInteger(value, kSecondsLimit);
}

TextDecodeCache<QJsonObject> &jsonCache()
{
    static TextDecodeCache<QJsonObject> cache;
    return cache;
}

const WatchProgressStore::JsonMap &emptyMap()
{
    static const WatchProgressStore::JsonMap empty = std::make_shared<const QJsonObject>();
    return empty;
}

bool storeObject(const QString &key, const QJsonObject &object)
{
    return preferences().setString(key, compactJsonText(object));
}

} // namespace

bool PlaybackProgress::isFinished() const
{
    // done wins over the numbers, which lets an episode of unknown length, stored as 0 of 0, count
    // as watched.
    if (done)
        return true;
    // With a duration of 0 the threshold would be 0 and a position of one second would pass it, so
    // an unknown length never finishes by position.
    if (durationMicros <= 0)
        return false;
    return pastFinishedShare(wholeSeconds(positionMicros), wholeSeconds(durationMicros));
}

std::optional<qint64> PlaybackProgress::resumePoint() const
{
    if (isFinished() || positionMicros < kResumeMinimumMicros)
        return std::nullopt;
    return positionMicros;
}

QJsonObject PlaybackProgress::toJson() const
{
    // Fractions of a second are lost here: 61,900,000 is stored as 61 and reads back as
    // 61,000,000.
    QJsonObject entry{{kPos, wholeSeconds(positionMicros)}, {kDur, wholeSeconds(durationMicros)}};
    if (done)
        entry.insert(kDone, true);
    return entry;
}

std::optional<PlaybackProgress> PlaybackProgress::fromJson(const QJsonValue &entry)
{
    if (!entry.isObject())
        return std::nullopt;
    const QJsonObject object = entry.toObject();
    const std::optional<qint64> pos = secondsMember(object, kPos);
    const std::optional<qint64> dur = secondsMember(object, kDur);
    if (!pos || !dur)
        return std::nullopt;
    // Only a JSON true sets done; a missing member, a number or a text leaves it false.
    return PlaybackProgress{*pos * kMicrosPerSecond, *dur * kMicrosPerSecond, object.value(kDone) == QJsonValue(true)};
}

namespace WatchProgressStore {

JsonMap readJsonMap(const QString &key)
{
    // A damaged text reads as empty rather than failing: every details screen and every later
    // save would otherwise fail on it until the file was edited by hand.
    return jsonCache().read(
        key,
        [](const QString &text) {
            // The empty result is cached with the damaged text, so that text is not parsed again
            // until it changes.
            return jsonObjectFromText(text).value_or(QJsonObject());
        },
        emptyMap());
}

JsonMap seriesProgressMap()
{
    return readJsonMap(kSeriesProgress);
}

JsonMap seriesLastMap()
{
    return readJsonMap(kSeriesLast);
}

QString episodeKey(const EpisodeRef &episode)
{
    return itemPlaylistOrActive(episode.sourcePlaylist) + QLatin1Char(':') + episode.id;
}

std::optional<PlaybackProgress> readEpisodeProgress(const EpisodeRef &episode)
{
    return PlaybackProgress::fromJson(seriesProgressMap()->value(episodeKey(episode)));
}

std::optional<QString> lastEpisodeOfSeries(const Series &series)
{
    // A missing or misshapen entry turns into an empty object, whose member is not a string, so
    // both cases end as none.
    const QJsonValue entry = seriesLastMap()->value(catalogueItemKey(series));
    const QJsonValue episode = entry.toObject().value(QStringLiteral("episode"));
    if (!episode.isString())
        return std::nullopt;
    return episode.toString();
}

bool saveSeriesProgress(const QJsonObject &progress)
{
    return storeObject(kSeriesProgress, progress);
}

bool markEpisodesWatched(const Series &series, const QList<std::pair<EpisodeRef, bool>> &marks,
                         const std::optional<EpisodeRef> &lastEpisode)
{
    // The marks all go into this one copy, so many episodes cost a single write.
    QJsonObject progress = *seriesProgressMap();
    for (const auto &[episode, watched] : marks) {
        const QString key = episodeKey(episode);
        if (!watched) {
            progress.remove(key);
            continue;
        }
        const std::optional<PlaybackProgress> existing = PlaybackProgress::fromJson(progress.value(key));
        // An entry that parses supplies the length even when its duration is 0; the episode's own
        // is used only when there is no readable entry.
        const qint64 length = existing ? existing->durationMicros : episode.durationMicros.value_or(0);
        progress.insert(key, PlaybackProgress{length, length, true}.toJson());
    }
    bool stored = saveSeriesProgress(progress);
    // The call stands before the && so that the last episode is written even when the first save
    // failed. The result is true only if both succeeded.
    if (lastEpisode)
        stored = rememberLastEpisode(series, *lastEpisode) && stored;
    return stored;
}

bool markEpisodeWatched(const Series &series, const EpisodeRef &episode)
{
    return markEpisodesWatched(series, {{episode, true}}, episode);
}

bool rememberLastEpisode(const Series &series, const EpisodeRef &episode)
{
    QJsonObject last = *seriesLastMap();
    last.insert(catalogueItemKey(series),
                QJsonObject{{QStringLiteral("episode"), episode.id},
                            {QStringLiteral("at"), floorMicrosToMillis(appClock().nowMicros())}});
    return storeObject(kSeriesLast, last);
}

std::optional<qint64> readMovieResumePosition(const Film &film)
{
    const std::optional<PlaybackProgress> stored =
        PlaybackProgress::fromJson(readJsonMap(kMovieProgress)->value(catalogueItemKey(film)));
    if (!stored || stored->positionMicros < kResumeMinimumMicros)
        return std::nullopt;
    // A film entry never carries "done"; only the share of a known duration ends it.
    if (stored->durationMicros > 0 &&
        pastFinishedShare(wholeSeconds(stored->positionMicros), wholeSeconds(stored->durationMicros)))
        return std::nullopt;
    return stored->positionMicros;
}

bool saveMovieProgress(const Film &film, qint64 positionMicros, qint64 durationMicros)
{
    QJsonObject progress = *readJsonMap(kMovieProgress);
    progress.insert(catalogueItemKey(film), PlaybackProgress{positionMicros, durationMicros, false}.toJson());
    return storeObject(kMovieProgress, progress);
}

void forgetPlaylist(const QString &playlistId)
{
    // The colon keeps an id from matching a longer one: "12:" matches "12:7" but not "123:7".
    const QString prefix = playlistId + QLatin1Char(':');
    for (const QString &key : {kSeriesProgress, kSeriesLast}) {
        QJsonObject map = *readJsonMap(key);
        bool dropped = false;
        for (auto it = map.begin(); it != map.end();) {
            if (it.key().startsWith(prefix)) {
                // erase returns the following entry, so the iterator is advanced by hand only in
                // the other branch.
                it = map.erase(it);
                dropped = true;
            } else {
                ++it;
            }
        }
        if (dropped)
            storeObject(key, map);
    }
}

} // namespace WatchProgressStore

} // namespace telvora

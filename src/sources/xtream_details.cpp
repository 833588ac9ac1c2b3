/*
 * Turns the JSON answers of a panel into film details, series details with episodes, and guide
 * programmes. The readers start from a value of unknown shape: a wrong outer shape gives an empty
 * result, and a bad entry inside a list is left out while its neighbours stay. A series answer
 * goes through readSeriesEpisodes to the SeriesInfo constructor, which does the sorting and
 * derives the season list. Guide titles and descriptions go through a strict Base64 decoder that
 * falls back to the text as received. The functions keep no state between calls, apart from one
 * shared empty SeriesInfo.
 */
#include "sources/xtream_details.h"

#include "catalogue/text.h"
#include "catalogue/times.h"
#include "sources/panel_values.h"

#include <QDateTime>
#include <QJsonArray>
#include <QStringDecoder>

#include <algorithm>

namespace telvora {

namespace {

// An absent key gives Undefined, not null, so callers can hand the result straight to a rule or a
// type test without asking first whether the key exists.
QJsonValue field(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key));
}

// "backdrop_path" may be a list of addresses: its first one stands for it. An empty list is no
// backdrop (its text form "[]" is no address).
QJsonValue backdropValue(const QJsonObject &info)
{
    const QJsonValue value = field(info, "backdrop_path");
    if (!value.isArray())
        return value;
    const QJsonArray list = value.toArray();
    return list.isEmpty() ? QJsonValue(QJsonValue::Undefined) : list.first();
}

// The fallback key is read when the rule refuses the first value, so it also serves a key that is
// present but holds nothing usable.
template <typename Rule>
std::optional<QString> firstOf(const QJsonObject &object, const char *key, const char *fallback, Rule rule)
{
    std::optional<QString> value = rule(field(object, key));
    return value ? value : rule(field(object, fallback));
}

bool isBase64Letter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
}

// Standard padded Base64 of the text, or none when it is not Base64.
std::optional<QByteArray> normalisedBase64(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 3);
    qsizetype letters = 0;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        // Percent escapes are undone first. What they yield must be a standard letter or "=", so
        // "%2B" counts as "+", while an escaped "-" is refused although a bare one is accepted.
        if (c == u'%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexDigitValue(text[i + 1].unicode());
            const int low = hexDigitValue(text[i + 2].unicode());
            if (high < 0 || low < 0)
                return std::nullopt;
            c = char16_t(high * 16 + low);
            i += 2;
            if (!isBase64Letter(c) && c != u'=')
                return std::nullopt;
        } else if (c == u'-') {
            c = u'+';
        } else if (c == u'_') {
            c = u'/';
        }
        // Padding may stand only at the end: a letter after the first "=" refuses the whole text.
        if (c == u'=') {
            ++padding;
        } else if (isBase64Letter(c) && padding == 0) {
            ++letters;
        } else {
            return std::nullopt;
        }
        out += char(c);
    }
    // Padding that is present must be complete: "QQ==" has 2 letters and 2 signs, 4 in all, and
    // passes; "QQ=" makes 3 and is refused.
    if (padding > 0) {
        if (padding > 2 || (letters + padding) % 4 != 0)
            return std::nullopt;
    } else {
        // One letter left over carries 6 bits, less than a byte, so no padding can complete it.
        // Other remainders are filled up: "YWJjZA" has 6 letters, 6 % 4 is 2, and two "=" are
        // added.
        if (letters % 4 == 1)
            return std::nullopt;
        out.append((4 - letters % 4) % 4, '=');
    }
    return out;
}

std::optional<QString> decodedBase64(const QString &text)
{
    const std::optional<QByteArray> base64 = normalisedBase64(text);
    if (!base64)
        return std::nullopt;
    const QByteArray::FromBase64Result bytes =
        QByteArray::fromBase64Encoding(*base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    // The UTF-8 check tells encoded text from plain words that happen to use only Base64 letters.
    // "News" decodes to the bytes 35 EC 2C, which are not valid UTF-8, so it gives none and the
    // caller keeps the word.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(*bytes);
    if (utf8.hasError())
        return std::nullopt;
    return decoded;
}

// A listing's start or stop: its epoch seconds, else its date-time text (a blank between date
// and time allowed; without zone it is local time).
std::optional<qint64> listingTime(const QJsonObject &listing, const char *secondsKey, const char *textKey)
{
    if (const std::optional<qint64> time = timeFromEpochSeconds(field(listing, secondsKey)))
        return time;
    const QJsonValue value = field(listing, textKey);
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString();
    // Only the first blank is replaced, as ISO parsing wants a "T" there: "2024-05-01 20:00:00"
    // becomes "2024-05-01T20:00:00".
    if (const qsizetype blank = text.indexOf(QLatin1Char(' ')); blank >= 0)
        text[blank] = QLatin1Char('T');
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    const qint64 millis = time.toMSecsSinceEpoch();
    // The range is checked in milliseconds, on both sides of zero, before the value is scaled to
    // the microseconds returned.
    if (millis > kMaxStoredMillis || millis < -kMaxStoredMillis)
        return std::nullopt;
    return millis * 1000;
}

bool bySeasonThenNumber(const SeriesEpisode &a, const SeriesEpisode &b)
{
    return a.season != b.season ? a.season < b.season : a.episodeNum < b.episodeNum;
}

} // namespace

FilmInfo FilmInfo::fromXtreamReply(const QJsonValue &answer)
{
    const QJsonValue infoValue = answer.isObject() ? answer.toObject().value(QLatin1String("info")) : QJsonValue();
    if (!infoValue.isObject())
        return {};
    const QJsonObject info = infoValue.toObject();
    const auto text = nonEmptyTrimmedOrNull;
    FilmInfo film;
    film.plot = firstOf(info, "plot", "description", text);
    film.cast = firstOf(info, "cast", "actors", text);
    film.director = text(field(info, "director"));
    film.genre = text(field(info, "genre"));
    // JSON keys are case-sensitive: the film answer is asked for "releasedate", the series answer
    // below for "releaseDate".
    film.releaseDate = firstOf(info, "releasedate", "release_date", text);
    film.duration = text(field(info, "duration"));
    film.backdrop = text(backdropValue(info));
    film.country = text(field(info, "country"));
    return film;
}

std::optional<SeriesEpisode> SeriesEpisode::fromXtreamItem(const QJsonValue &item, std::optional<qint64> seasonHint,
                                                           qint64 positionHint)
{
    if (!item.isObject())
        return std::nullopt;
    const QJsonObject object = item.toObject();
    const QJsonValue id = field(object, "id");
    // An episode without an id is dropped; every other field has a default or may stay unset.
    if (id.isUndefined() || id.isNull())
        return std::nullopt;
    const QJsonValue infoValue = field(object, "info");
    const QJsonObject info = infoValue.isObject() ? infoValue.toObject() : QJsonObject();

    SeriesEpisode episode;
    episode.id = jsonTextForm(id);
    // The episode's own season wins, then the hint from the list around it, then 1.
    episode.season = intOrNull(field(object, "season")).value_or(seasonHint.value_or(1));
    episode.episodeNum = intOrNull(field(object, "episode_num")).value_or(positionHint);
    episode.extension = textOrNull(field(object, "container_extension")).value_or(QStringLiteral("mp4"));
    episode.title = textOrNull(field(object, "title"));
    episode.image = textOrNull(field(info, "movie_image"));
    episode.plot = textOrNull(field(info, "plot"));
    // Zero or negative seconds leave the duration unset instead of storing an empty length.
    if (const std::optional<qint64> seconds = intOrNull(field(info, "duration_secs")); seconds && *seconds >= 1)
        episode.duration = std::chrono::seconds(*seconds);
    episode.rating = positiveRatingOrNull(field(info, "rating"));
    return episode;
}

// Accepts an object of lists keyed by season, a list of lists, and a flat list of episodes. The
// result is in reading order, not sorted; the SeriesInfo constructor does that.
std::vector<SeriesEpisode> readSeriesEpisodes(const QJsonValue &episodes)
{
    std::vector<SeriesEpisode> out;
    const auto readList = [&out](const QJsonArray &list, std::optional<qint64> seasonHint) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            // The position counts skipped entries too: if the first of two is unusable, the second
            // still gets 2 as its fallback number.
            if (std::optional<SeriesEpisode> episode = SeriesEpisode::fromXtreamItem(list[i], seasonHint, i + 1))
                out.push_back(std::move(*episode));
        }
    };
    if (episodes.isObject()) {
        const QJsonObject seasons = episodes.toObject();
        // Keys come in text order, "10" before "2", which does no harm because the episodes are
        // sorted later.
        for (auto it = seasons.begin(); it != seasons.end(); ++it) {
            if (it.value().isArray())
                readList(it.value().toArray(), parseInteger(it.key()));
        }
    } else if (episodes.isArray()) {
        const QJsonArray list = episodes.toArray();
        for (qsizetype j = 0; j < list.size(); ++j) {
            if (list[j].isArray()) {
                // In a list of lists the place stands for the season, so the first inner list
                // hints season 1. A bare episode beside them gets no season hint, only its place
                // as a number.
                readList(list[j].toArray(), j + 1);
            } else if (std::optional<SeriesEpisode> episode = SeriesEpisode::fromXtreamItem(list[j], std::nullopt, j + 1)) {
                out.push_back(std::move(*episode));
            }
        }
    }
    return out;
}

// Shares the list of the empty instance, so m_episodes is not null here either. empty() must keep
// using the other constructor: building its static through this one would re-enter its own
// initialisation.
SeriesInfo::SeriesInfo() : m_episodes(empty().m_episodes) {}

SeriesInfo::SeriesInfo(SeriesInfoDetails details, std::vector<SeriesEpisode> episodes) : m_details(std::move(details))
{
    // Sorting comes first because the loop below compares a season only with the last one added:
    // seasons 2, 1, 2 become 1, 2, 2 and give the list 1, 2. Episodes equal in season and number
    // keep their incoming order.
    std::stable_sort(episodes.begin(), episodes.end(), bySeasonThenNumber);
    for (const SeriesEpisode &episode : episodes) {
        if (m_seasons.isEmpty() || m_seasons.last() != episode.season)
            m_seasons.append(episode.season);
    }
    m_episodes = std::make_shared<const std::vector<SeriesEpisode>>(std::move(episodes));
}

const SeriesInfo &SeriesInfo::empty()
{
    static const SeriesInfo shared(SeriesInfoDetails{}, {});
    return shared;
}

SeriesInfo SeriesInfo::fromXtreamReply(const QJsonValue &answer)
{
    if (!answer.isObject())
        return empty();
    const QJsonObject object = answer.toObject();
    SeriesInfoDetails details;
    if (const QJsonValue infoValue = field(object, "info"); infoValue.isObject()) {
        const QJsonObject info = infoValue.toObject();
        const auto text = textOrNull;
        details.plot = firstOf(info, "plot", "description", text);
        details.cast = firstOf(info, "cast", "actors", text);
        details.director = text(field(info, "director"));
        details.genre = text(field(info, "genre"));
        details.releaseDate = firstOf(info, "releaseDate", "release_date", text);
        details.backdrop = text(backdropValue(info));
        details.episodeRunTime = text(field(info, "episode_run_time"));
    }
    // Episodes are read even when "info" is missing; a missing "episodes" gives an empty list.
    return SeriesInfo(std::move(details), readSeriesEpisodes(field(object, "episodes")));
}

SeriesInfo SeriesInfo::withSourcePlaylist(const QString &playlistId) const
{
    // The stored list is const and may be shared with other copies, so the change is made on a
    // copy of it.
    std::vector<SeriesEpisode> episodes = *m_episodes;
    for (SeriesEpisode &episode : episodes)
        episode.sourcePlaylist = playlistId;
    return SeriesInfo(m_details, std::move(episodes));
}

// Anything but a string gives an empty text. A string that fails any decoding step is returned
// trimmed but otherwise as it came.
QString decodeBase64Text(const QJsonValue &value)
{
    if (!value.isString())
        return {};
    const QString text = value.toString();
    if (text.isEmpty())
        return {};
    if (const std::optional<QString> decoded = decodedBase64(text))
        return trimText(*decoded);
    return trimText(text);
}

std::vector<ProgrammePtr> programmesFromEpgListing(const QJsonValue &answer)
{
    std::vector<ProgrammePtr> programmes;
    const QJsonValue listings = answer.isObject() ? answer.toObject().value(QLatin1String("epg_listings")) : QJsonValue();
    if (!listings.isArray())
        return programmes;
    for (const QJsonValue &value : listings.toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject listing = value.toObject();
        const std::optional<qint64> start = listingTime(listing, "start_timestamp", "start");
        const std::optional<qint64> stop = listingTime(listing, "stop_timestamp", "end");
        const QString title = decodeBase64Text(field(listing, "title"));
        // A programme needs both times and a title that is not empty after decoding and trimming;
        // a missing description is allowed and stored as none.
        if (!start || !stop || title.isEmpty())
            continue;
        const QString description = decodeBase64Text(field(listing, "description"));
        programmes.push_back(std::make_shared<const Programme>(
            title, *start, *stop, description.isEmpty() ? std::nullopt : std::optional<QString>(description)));
    }
    // Programmes that compare equal keep the order of the answer.
    std::stable_sort(programmes.begin(), programmes.end(),
                     [](const ProgrammePtr &a, const ProgrammePtr &b) { return Programme::compareByStart(a, b); });
    return programmes;
}

} // namespace telvora

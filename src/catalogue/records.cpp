/*
 * Builds channel, film and series records from provider values, JSON or database rows, and writes
 * them back as JSON. Values and JSON pass through the public constructors, which normalise names
 * and categories; rows take their own constructors, which keep the stored text as it stands.
 * Records hold times in microseconds while JSON and the database hold milliseconds, so the helpers
 * at the top convert at each boundary. JSON of the wrong type throws, whereas an unusable time in
 * a row is merely dropped.
 */
#include "catalogue/records.h"

#include "base/errors.h"
#include "catalogue/text.h"
#include "catalogue/times.h"

#include <QJsonValue>

#include <cmath>

namespace telvora {

// The range is checked before the multiplication, so a count beyond kMaxStoredMillis throws
// instead of being scaled. Both limits themselves are accepted; 1500 becomes 1500000.
qint64 microsOfStoredMillis(qint64 millis)
{
    if (millis < -kMaxStoredMillis || millis > kMaxStoredMillis)
        throw RangeError(QStringLiteral("Time out of range: %1.").arg(millis));
    return millis * 1000;
}

namespace {

// Normalising comes before pooling, so spellings that normalise to the same text share one pool
// entry. A missing category stays missing and is not turned into an empty one.
std::optional<QString> normalisedCategory(const std::optional<QString> &category)
{
    if (!category)
        return std::nullopt;
    return internCategory(normaliseName(*category));
}

// For text read from a row: it is pooled but not normalised again.
std::optional<QString> pooled(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return internCategory(*text);
}

[[noreturn]] void jsonTypeError(const QString &key, const char *wanted)
{
    throw TypeError(QStringLiteral("\"%1\" is not %2.").arg(key, QLatin1String(wanted)));
}

// A missing key reads as undefined, which is not a string, so it fails in the same way as a value
// of the wrong type.
QString jsonText(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (!v.isString())
        jsonTypeError(key, "a text");
    return v.toString();
}

// A missing key and an explicit null both mean no value; anything else that is not a string throws
// rather than being ignored.
std::optional<QString> jsonOptText(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        jsonTypeError(key, "a text");
    return v.toString();
}

std::optional<double> jsonOptReal(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isDouble())
        jsonTypeError(key, "a number");
    return v.toDouble();
}

std::optional<qint64> jsonOptMillisAsMicros(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isDouble())
        jsonTypeError(key, "an integer");
    // toInteger refuses values that are not whole; two defaults tell a refusal from a value.
    const qint64 a = v.toInteger(0);
    // For 12.5 the two calls return their defaults, 0 and 1, and the difference shows the refusal.
    // A real 0 gives 0 twice and a real 1 gives 1 twice, so neither is mistaken for it.
    const qint64 b = v.toInteger(1);
    if (a != b) {
        // An integral double beyond qint64 is still out of range rather than of the wrong type.
        const double d = v.toDouble();
        // 1e300 equals its own floor and exceeds the limit, so it is reported as out of range;
        // 12.5 fails the floor test and is reported as the wrong type.
        if (d == std::floor(d) && std::abs(d) > double(kMaxStoredMillis))
            throw RangeError(QStringLiteral("Time out of range."));
        jsonTypeError(key, "an integer");
    }
    // A whole number that fits qint64 but lies outside the range of times is still refused here,
    // with the same kind of error.
    return microsOfStoredMillis(a);
}

// An absent value is written as an explicit null, so the key is present in every object;
// jsonOptText reads that null back as absent.
QJsonValue jsonOf(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonOf(const std::optional<double> &real)
{
    return real ? QJsonValue(*real) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonMillisOf(const std::optional<qint64> &micros)
{
    return micros ? QJsonValue(storedMillisOf(*micros)) : QJsonValue(QJsonValue::Null);
}

// A stored time that is not an integer, or lies outside the range of times, reads as no time:
// one provider value must not make its whole page unreadable.
std::optional<qint64> rowMillisAsMicros(const DbRow &row, const QString &column)
{
    // get_if yields null for a column holding null, text or a real, so those read as no time. The
    // limits are tested here because microsOfStoredMillis would throw on them.
    const auto *millis = std::get_if<qint64>(&row.value(column));
    if (!millis || *millis < -kMaxStoredMillis || *millis > kMaxStoredMillis)
        return std::nullopt;
    return *millis * 1000;
}

// A query may leave out the source column; the record then simply has no source.
std::optional<QString> rowSource(const DbRow &row)
{
    return row.has(QStringLiteral("source")) ? row.optText(QStringLiteral("source")) : std::nullopt;
}

} // namespace

// ---- Channel ----

Channel::Channel(const QString &name, const QString &url, std::optional<QString> logo,
                 const std::optional<QString> &category, std::optional<QString> epgStreamId,
                 std::optional<QString> epgChannelId)
    : m_name(normaliseName(name)),
      m_url(url),
      m_logo(std::move(logo)),
      m_category(normalisedCategory(category)),
      m_epgStreamId(std::move(epgStreamId)),
      m_epgChannelId(std::move(epgChannelId))
{
}

// The tag selects this constructor, which trusts the row to hold a name normalised when it was
// stored. The source is taken from the row alone: toJson does not write it, so a channel that goes
// through JSON comes back without it.
Channel::Channel(FromRow, const DbRow &row)
    : m_name(row.text(QStringLiteral("name"))),
      m_url(row.text(QStringLiteral("url"))),
      m_logo(row.optText(QStringLiteral("logo"))),
      m_category(pooled(row.optText(QStringLiteral("category")))),
      m_epgStreamId(row.optText(QStringLiteral("epg_stream_id"))),
      m_epgChannelId(row.optText(QStringLiteral("epg_channel_id"))),
      m_source(rowSource(row))
{
}

// Goes through the public constructor, so name and category are normalised again whatever the JSON
// holds. Only the name and the address are required.
ChannelPtr Channel::fromJson(const QJsonObject &json)
{
    return std::make_shared<const Channel>(jsonText(json, QStringLiteral("name")), jsonText(json, QStringLiteral("url")),
                                           jsonOptText(json, QStringLiteral("logoUrl")),
                                           jsonOptText(json, QStringLiteral("groupTitle")),
                                           jsonOptText(json, QStringLiteral("epgStreamId")),
                                           jsonOptText(json, QStringLiteral("epgChannelId")));
}

// The keys must stay the same as those fromJson reads: the logo travels as "logoUrl" and the
// category as "groupTitle".
QJsonObject Channel::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("name"), m_name);
    json.insert(QStringLiteral("url"), m_url);
    json.insert(QStringLiteral("logoUrl"), jsonOf(m_logo));
    json.insert(QStringLiteral("groupTitle"), jsonOf(m_category));
    json.insert(QStringLiteral("epgStreamId"), jsonOf(m_epgStreamId));
    json.insert(QStringLiteral("epgChannelId"), jsonOf(m_epgChannelId));
    return json;
}

ChannelPtr Channel::fromRow(const DbRow &row)
{
    return ChannelPtr(new Channel(FromRow{}, row));
}

// Returned by reference, so the text has to live in the record; the lambda supplies it from the
// name.
const QString &Channel::nameLower() const
{
    return m_nameLower.get([this] { return lowerText(m_name); });
}

const QString &Channel::displayName() const
{
    return m_displayName.get([this] { return channelDisplayName(m_name); });
}

// ---- Film ----

Film::Film(const QString &id, const QString &name, const QString &extension, std::optional<QString> poster,
           const std::optional<QString> &category, std::optional<double> rating, std::optional<qint64> added)
    : m_id(id),
      m_name(normaliseName(name)),
      // A text longer than any real extension is not pooled: the pool outlives the record.
      m_extension(extension.size() <= kMaxRecordTextChars ? internCategory(extension) : extension),
      m_poster(std::move(poster)),
      m_category(normalisedCategory(category)),
      m_rating(rating),
      m_added(added)
{
}

// A bad added_at leaves the film without a time but still loads it.
Film::Film(FromRow, const DbRow &row)
    : m_id(row.text(QStringLiteral("id"))),
      m_source(rowSource(row)),
      m_name(row.text(QStringLiteral("name"))),
      m_extension(internCategory(row.text(QStringLiteral("extension")))),
      m_poster(row.optText(QStringLiteral("poster"))),
      m_category(pooled(row.optText(QStringLiteral("category")))),
      m_rating(row.optReal(QStringLiteral("rating"))),
      m_added(rowMillisAsMicros(row, QStringLiteral("added_at")))
{
}

// The extension falls back to "mp4" only when the key is missing or null; an empty text is kept as
// given. A fractional or out-of-range "added" makes the whole call throw, unlike the same value in
// a row.
FilmPtr Film::fromJson(const QJsonObject &json)
{
    return std::make_shared<const Film>(
        jsonText(json, QStringLiteral("id")), jsonText(json, QStringLiteral("name")),
        jsonOptText(json, QStringLiteral("ext")).value_or(QStringLiteral("mp4")),
        jsonOptText(json, QStringLiteral("poster")), jsonOptText(json, QStringLiteral("category")),
        jsonOptReal(json, QStringLiteral("rating")), jsonOptMillisAsMicros(json, QStringLiteral("added")));
}

// The time goes out in milliseconds, the unit fromJson expects, so an "added" of 1500 is held as
// 1500000 and written as 1500 again.
QJsonObject Film::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), m_id);
    json.insert(QStringLiteral("name"), m_name);
    json.insert(QStringLiteral("ext"), m_extension);
    json.insert(QStringLiteral("poster"), jsonOf(m_poster));
    json.insert(QStringLiteral("category"), jsonOf(m_category));
    json.insert(QStringLiteral("rating"), jsonOf(m_rating));
    json.insert(QStringLiteral("added"), jsonMillisOf(m_added));
    return json;
}

FilmPtr Film::fromRow(const DbRow &row)
{
    return FilmPtr(new Film(FromRow{}, row));
}

// Converts back to the unit of the database and JSON; a film without a time yields no value rather
// than 0.
std::optional<qint64> Film::addedMillis() const
{
    return m_added ? std::optional<qint64>(storedMillisOf(*m_added)) : std::nullopt;
}

const QString &Film::nameLower() const
{
    return m_nameLower.get([this] { return lowerText(m_name); });
}

// ---- Series ----

Series::Series(const QString &id, const QString &name, std::optional<QString> cover,
               const std::optional<QString> &category, std::optional<double> rating, std::optional<qint64> added)
    : m_id(id),
      m_name(normaliseName(name)),
      m_cover(std::move(cover)),
      m_category(normalisedCategory(category)),
      m_rating(rating),
      m_added(added)
{
}

// As with films, the stored name is not normalised again, and an unusable added_at reads as no
// time.
Series::Series(FromRow, const DbRow &row)
    : m_id(row.text(QStringLiteral("id"))),
      m_source(rowSource(row)),
      m_name(row.text(QStringLiteral("name"))),
      m_cover(row.optText(QStringLiteral("cover"))),
      m_category(pooled(row.optText(QStringLiteral("category")))),
      m_rating(row.optReal(QStringLiteral("rating"))),
      m_added(rowMillisAsMicros(row, QStringLiteral("added_at")))
{
}

// The id and the name must be texts, so a numeric id throws. The remaining keys may be missing or
// null.
SeriesPtr Series::fromJson(const QJsonObject &json)
{
    return std::make_shared<const Series>(
        jsonText(json, QStringLiteral("id")), jsonText(json, QStringLiteral("name")),
        jsonOptText(json, QStringLiteral("cover")), jsonOptText(json, QStringLiteral("category")),
        jsonOptReal(json, QStringLiteral("rating")), jsonOptMillisAsMicros(json, QStringLiteral("added")));
}

// The source is left out here too, so whoever stores this JSON must keep the playlist separately
// if it is needed later.
QJsonObject Series::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), m_id);
    json.insert(QStringLiteral("name"), m_name);
    json.insert(QStringLiteral("cover"), jsonOf(m_cover));
    json.insert(QStringLiteral("category"), jsonOf(m_category));
    json.insert(QStringLiteral("rating"), jsonOf(m_rating));
    json.insert(QStringLiteral("added"), jsonMillisOf(m_added));
    return json;
}

SeriesPtr Series::fromRow(const DbRow &row)
{
    return SeriesPtr(new Series(FromRow{}, row));
}

// No value means that the time is unknown, so callers that sort by it have to place such series
// themselves.
std::optional<qint64> Series::addedMillis() const
{
    return m_added ? std::optional<qint64>(storedMillisOf(*m_added)) : std::nullopt;
}

const QString &Series::nameLower() const
{
    return m_nameLower.get([this] { return lowerText(m_name); });
}

} // namespace telvora

/*
 * Builds channel, film and series records out of single JSON elements of a panel's answers. The
 * category map is filled first, from a categories answer, and then handed read-only to the record
 * readers, which look their category up in it; both sides turn the id into text with jsonTextForm,
 * so the keys can meet. An element without its own id gives a null pointer and no partial record,
 * so callers must test the result. A live channel leaves here with its finished address, while a
 * film keeps only its id and extension.
 */
#include "sources/xtream_readers.h"

#include "base/http_client.h"
#include "catalogue/text.h"
#include "sources/panel_values.h"
#include "sources/source_bounds.h"

#include <QJsonArray>

namespace telvora {

namespace {

// QJsonObject::value gives Undefined for an absent key and Null for an explicit null, so both have
// to be tested to treat them alike.
bool isMissing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

QString xtreamStreamAddress(const QString &baseAddress, const QString &kind, const XtreamCredentials &credentials,
                            const QString &fileName)
{
    // baseAddress and kind go in unencoded, so baseAddress must not end in a slash, or the address
    // gets a double one. Kind "live", login u and p, and file name "7.ts" give base/live/u/p/7.ts.
    return baseAddress + QLatin1Char('/') + kind + QLatin1Char('/') + HttpClient::encodePathSegment(credentials.username) +
           QLatin1Char('/') + HttpClient::encodePathSegment(credentials.password) + QLatin1Char('/') +
           HttpClient::encodePathSegment(fileName);
}

XtreamCategoryMap xtreamCategoryMap(const QJsonValue &answer)
{
    XtreamCategoryMap map;
    if (!answer.isArray())
        return map;
    const QJsonArray list = answer.toArray();
    for (const QJsonValue &item : list) {
        if (item.isObject())
            addXtreamCategory(map, item.toObject());
    }
    return map;
}

void addXtreamCategory(XtreamCategoryMap &map, const QJsonObject &element)
{
    const QJsonValue name = element.value(QLatin1String("category_name"));
    if (isMissing(name))
        return;
    const QString id = jsonTextForm(element.value(QLatin1String("category_id")));
    // Dropped, not cut: a shortened key would no longer match the id that the elements carry, and
    // two long ids could end up as the same key.
    if (id.size() > kMaxIdChars)
        return;
    map.insert(id, boundedText(jsonTextForm(name), kMaxRecordTextChars));
}

std::optional<QString> xtreamCategoryOf(const QJsonObject &element, const XtreamCategoryMap &categories)
{
    const QJsonValue id = element.value(QLatin1String("category_id"));
    // Narrower than isMissing: a null id still goes on to the lookup in its text form.
    if (id.isUndefined())
        return std::nullopt;
    const auto found = categories.constFind(jsonTextForm(id));
    if (found == categories.constEnd())
        return std::nullopt;
    return *found;
}

ChannelPtr liveChannelFromXtream(const QJsonObject &element, const XtreamCategoryMap &categories,
                                 const QString &baseAddress, const XtreamCredentials &credentials,
                                 const QString &defaultName)
{
    const QJsonValue streamId = element.value(QLatin1String("stream_id"));
    if (isMissing(streamId))
        return nullptr;
    const QString id = jsonTextForm(streamId);
    const QString name = nonEmptyTrimmedOrNull(element.value(QLatin1String("name"))).value_or(defaultName);
    const QString extension =
        nonEmptyTrimmedOrNull(element.value(QLatin1String("container_extension"))).value_or(QStringLiteral("ts"));
    // Id and extension are joined before the encoding, so they stay one path segment. Id 42
    // without a "container_extension" gives 42.ts.
    const QString url = xtreamStreamAddress(baseAddress, QStringLiteral("live"), credentials,
                                            id + QLatin1Char('.') + extension);
    return std::make_shared<const Channel>(name, url, nonEmptyTrimmedOrNull(element.value(QLatin1String("stream_icon"))),
                                           xtreamCategoryOf(element, categories), id,
                                           nonEmptyTrimmedOrNull(element.value(QLatin1String("epg_channel_id"))));
}

FilmPtr filmFromXtream(const QJsonObject &element, const XtreamCategoryMap &categories, const QString &defaultName)
{
    const QJsonValue streamId = element.value(QLatin1String("stream_id"));
    if (isMissing(streamId))
        return nullptr;
    // No address is built for a film, so no base address or login is needed; the extension is kept
    // for later, with "mp4" where the panel names none.
    return std::make_shared<const Film>(
        jsonTextForm(streamId), nonEmptyTrimmedOrNull(element.value(QLatin1String("name"))).value_or(defaultName),
        nonEmptyTrimmedOrNull(element.value(QLatin1String("container_extension"))).value_or(QStringLiteral("mp4")),
        nonEmptyTrimmedOrNull(element.value(QLatin1String("stream_icon"))), xtreamCategoryOf(element, categories),
        decimalOrNull(element.value(QLatin1String("rating"))),
        timeFromEpochSeconds(element.value(QLatin1String("added"))));
}

SeriesPtr seriesFromXtream(const QJsonObject &element, const XtreamCategoryMap &categories,
                           const QString &defaultName)
{
    const QJsonValue seriesId = element.value(QLatin1String("series_id"));
    if (isMissing(seriesId))
        return nullptr;
    // Name and cover go through textOrNull and the rating through positiveRatingOrNull, not
    // through the helpers filmFromXtream uses, so the two readers can't simply share their code.
    return std::make_shared<const Series>(
        jsonTextForm(seriesId), textOrNull(element.value(QLatin1String("name"))).value_or(defaultName),
        textOrNull(element.value(QLatin1String("cover"))), xtreamCategoryOf(element, categories),
        positiveRatingOrNull(element.value(QLatin1String("rating"))),
        timeFromEpochSeconds(element.value(QLatin1String("last_modified"))));
}

} // namespace telvora

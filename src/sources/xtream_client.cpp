/*
 * Asks an Xtream panel for the account, the live, film and series lists, item details and
 * programme guides, and builds the addresses of its streams. The lists go through streamCatalogue,
 * which fetches categories and items side by side, holds early items until the category map is
 * complete, then hands on each element with that map. The other requests are single JSON answers,
 * parsed from the text when the panel does not mark them as JSON. The tasks use the client while
 * they run, so it must outlive them.
 */
#include "sources/xtream_client.h"

#include "base/clock.h"
#include "catalogue/text.h"
#include "sources/json_array_scanner.h"
#include "sources/sources_log.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <exception>
#include <memory>

namespace telvora {

namespace {

const QString kAction = QStringLiteral("action");

// Undefined stands for text that is no JSON document, the empty text included. A parsed document
// is an array or an object, so whatever is not an array is returned as an object.
QJsonValue parseJsonText(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Null when the answer is no object, Undefined when it lacks user_info; neither passes the
// isObject() test in authenticate.
QJsonValue userInfoOf(const QJsonValue &answer)
{
    return answer.isObject() ? answer.toObject().value(QLatin1String("user_info")) : QJsonValue();
}

// The categories answer of a streamed catalogue, awaited by the items side.
struct CategoryFetch {
    // Set last, on success and failure alike. Until then the map is still growing; afterwards
    // error is checked before the map is used.
    bool done = false;
    XtreamCategoryMap map;
    std::exception_ptr error;

    void finish() { done = true; }
};

// Read element by element like the items, so a long answer costs only the map it makes.
QCoro::Task<void> fetchCategories(XtreamClient &client, HttpRequest request, std::shared_ptr<CategoryFetch> fetch,
                                  bool noneAnswers)
{
    // Nothing is thrown out of this coroutine: a failure is stored in fetch->error before done is
    // set. streamCatalogue can then await the task without losing a failure of its own.
    try {
        const qint64 maxBytes = client.http().options().maxAnswerBytes;
        const qint64 maxCategories = client.maxCategories;
        JsonElementStream elements(
            [&](const QJsonObject &element) {
                // The size is checked after the insertion: with a limit of 3, the third category
                // passes and the fourth throws.
                addXtreamCategory(fetch->map, element);
                if (fetch->map.size() > maxCategories)
                    throw SourceTooLargeError(SourceKind::catalogue,
                                              QStringLiteral("The catalogue has too many categories."));
            },
            kMaxCatalogueItems);
        // Any other shape would silently strip every item of its category.
        elements.notAListMessage = QStringLiteral("The categories answer is not a list.");
        elements.noneAnswersAreEmpty = noneAnswers;
        qint64 received = 0;
        auto transfer = client.http().stream(std::move(request), [&](const QByteArray &chunk) {
            received += chunk.size();
            if (received > maxBytes)
                throw SourceTooLargeError(SourceKind::catalogue, QStringLiteral("The answer is too large."));
            elements.feed(chunk);
        });
        const HttpResponse answered = co_await transfer;
        elements.finish(answered.endedWithConnection);
    } catch (...) {
        fetch->error = std::current_exception();
    }
    fetch->finish();
}

// Thrown by the items' chunk handler to drop a transfer that arrived too far ahead of the
// categories.
struct ItemsDropped {};

// A record within its bounds goes to the sink; true when it did.
template <typename Record, typename Sink>
bool handOn(const std::shared_ptr<const Record> &record, const Sink &sink)
{
    // A null record is an element its reader could not use. Both refusals return false, so
    // streamCatalogue does not count the element as used.
    if (!record || !withinBounds(*record))
        return false;
    sink(record);
    return true;
}

// Item chunks that came before the categories, in order of arrival. bytes is the sum of their
// sizes; dropped tells that the limit was passed and the transfer must be made again.
struct HeldItems {
    QByteArrayList chunks;
    qint64 bytes = 0;
    bool dropped = false;

    void feedInto(JsonElementStream &elements)
    {
        // as_const keeps the loop from detaching the list. Emptying it afterwards makes a further
        // call do nothing, which streamCatalogue relies on when it calls this for later chunks and
        // at the end.
        for (const QByteArray &chunk : std::as_const(chunks))
            elements.feed(chunk);
        chunks.clear();
        bytes = 0;
    }
};

} // namespace

QString XtreamClient::normalizeServerUrl(const QString &server)
{
    // Trimmed first, so that a blank in front does not hide the scheme, nor one behind it the
    // slash. One closing slash is removed because callers append paths that begin with one.
    QString url = trimText(server);
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        url.prepend(QLatin1String("http://"));
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString XtreamClient::apiAddress(const XtreamCredentials &credentials)
{
    return normalizeServerUrl(credentials.host) + QLatin1String("/player_api.php");
}

QueryParameters XtreamClient::loginQuery(const XtreamCredentials &credentials)
{
    return {{QStringLiteral("username"), credentials.username}, {QStringLiteral("password"), credentials.password}};
}

QueryParameters XtreamClient::actionQuery(const XtreamCredentials &credentials, const QString &action)
{
    QueryParameters query = loginQuery(credentials);
    query.append({kAction, action});
    return query;
}

QString XtreamClient::filmStreamUrl(const XtreamCredentials &credentials, const Film &film)
{
    return filmStreamUrl(credentials, film.id(), film.extension());
}

QString XtreamClient::filmStreamUrl(const XtreamCredentials &credentials, const QString &filmId,
                                    const QString &extension)
{
    // Only what follows the first tilde goes into the address: "7~345" gives "345", and an id
    // without a tilde is used whole.
    const qsizetype tilde = filmId.indexOf(QLatin1Char('~'));
    const QString id = tilde < 0 ? filmId : filmId.mid(tilde + 1);
    return vodStreamUrl(credentials, QStringLiteral("movie"), id, extension);
}

QString XtreamClient::episodeStreamUrl(const XtreamCredentials &credentials, const QString &episodeId,
                                       const QString &extension)
{
    return vodStreamUrl(credentials, QStringLiteral("series"), episodeId, extension);
}

QString XtreamClient::vodStreamUrl(const XtreamCredentials &credentials, const QString &kind, const QString &id,
                                   const QString &extension)
{
    return xtreamStreamAddress(normalizeServerUrl(credentials.host), kind, credentials,
                               id + QLatin1Char('.') + extension);
}

LegacyLiveAddresses::LegacyLiveAddresses(const XtreamCredentials &credentials)
{
    // Two prefixes for one login: m_legacyPrefix holds the user name and password as they are,
    // m_prefix holds them encoded as path segments. They differ only when encoding changes one of
    // the two.
    const QString base = XtreamClient::normalizeServerUrl(credentials.host) + QStringLiteral("/live/");
    m_legacyPrefix = base + credentials.username + QLatin1Char('/') + credentials.password + QLatin1Char('/');
    m_prefix = base + HttpClient::encodePathSegment(credentials.username) + QLatin1Char('/') +
               HttpClient::encodePathSegment(credentials.password) + QLatin1Char('/');
}

std::optional<QString> LegacyLiveAddresses::upgraded(const QString &address) const
{
    // With an ordinary login both forms are one; a present-form address never starts with
    // the legacy prefix of a login that needs encoding.
    if (!anyDiffer() || !address.startsWith(m_legacyPrefix))
        return std::nullopt;
    return m_prefix + HttpClient::encodePathSegment(address.mid(m_legacyPrefix.size()));
}

QCoro::Task<QJsonValue> XtreamClient::getJson(QString address, QueryParameters query,
                                              std::optional<int> receiveTimeoutMs, std::optional<int> totalLimitMs)
{
    HttpRequest request;
    request.url = std::move(address);
    request.query = std::move(query);
    request.receiveTimeoutMs = receiveTimeoutMs;
    request.totalLimitMs = totalLimitMs;
    auto sent = m_http->send(std::move(request));
    const HttpResponse response = co_await sent;
    // Panels often send JSON as text/html.
    co_return response.isJson ? response.json : parseJsonText(response.text);
}

QCoro::Task<std::optional<AccountExpiry>> XtreamClient::authenticate(XtreamCredentials credentials, QString message)
{
    // Failures of the request itself pass through unchanged. InvalidCredentialsError is for an
    // answer that arrived without a user_info whose auth is 1, which includes one that is not
    // JSON.
    auto request = getJson(apiAddress(credentials), loginQuery(credentials), std::nullopt, accountCheckLimitMs);
    const QJsonValue answer = co_await request;
    const QJsonValue userInfo = userInfoOf(answer);
    if (userInfo.isObject()) {
        // The number 1 (integer or 1.0); a text "1" does not prove the login.
        const QJsonValue auth = userInfo.toObject().value(QLatin1String("auth"));
        if (auth.isDouble() && auth.toDouble() == 1.0)
            co_return AccountExpiry::fromUserInfo(userInfo);
    }
    throw InvalidCredentialsError(message);
}

QCoro::Task<std::optional<AccountExpiry>> XtreamClient::accountInfo(XtreamCredentials credentials)
{
    try {
        // Unlike in authenticate, auth is not looked at, and every failure in this block ends as
        // nullopt.
        auto request = getJson(apiAddress(credentials), loginQuery(credentials), std::nullopt, accountInfoLimitMs);
        const QJsonValue answer = co_await request;
        co_return AccountExpiry::fromUserInfo(userInfoOf(answer));
    } catch (...) {
        // No text: the request's address carries the password.
        qCDebug(lcSources, "the Xtream account information could not be read; the expiry stays unknown");
    }
    co_return std::nullopt;
}

QCoro::Task<void> XtreamClient::streamCatalogue(QString address, QueryParameters baseQuery, QString itemsAction,
                                                QString categoriesAction, ElementHandler onElement, bool noneAnswers)
{
    HttpRequest categoriesRequest;
    categoriesRequest.url = address;
    // Copied, because the items request below takes the original by move; the order of the two
    // matters.
    categoriesRequest.query = baseQuery;
    categoriesRequest.query.append({kAction, categoriesAction});
    categoriesRequest.receiveTimeoutMs = catalogueReceiveTimeoutMs;
    // The categories are awaited below even when the items have failed, so this limit also bounds
    // that wait. The items request gets no total limit here.
    categoriesRequest.totalLimitMs = m_http->options().answerLimitMs;
    HttpRequest items;
    items.url = address;
    items.query = std::move(baseQuery);
    items.query.append({kAction, itemsAction});
    items.receiveTimeoutMs = catalogueReceiveTimeoutMs;
    // Cleared first, so a download that throws does not leave the count of the one before.
    lastSkippedElements = 0;

    auto fetch = std::make_shared<CategoryFetch>();
    // A QCoro task runs as soon as it is created, so this request is under way before the items
    // are asked for; the co_await further down only waits for its end.
    QCoro::Task<void> categories = fetchCategories(*this, std::move(categoriesRequest), fetch, noneAnswers);
    // Counts the elements the handler took, for the check at the end: a list whose elements were
    // all refused is an error, while one without elements passes that check.
    qint64 used = 0;
    JsonElementStream elements(
        [onElement = std::move(onElement), fetch, &used](const QJsonObject &element) {
            if (onElement(element, fetch->map))
                ++used;
        },
        maxCatalogueElements);
    elements.noneAnswersAreEmpty = noneAnswers;
    // The HTTP stack reads on whether or not the chunks are taken, so items that arrive before
    // the categories are held here, up to a limit; past it the transfer is dropped and asked
    // for again once the categories are in.
    HeldItems held;
    const qint64 holdLimit = heldItemsLimitBytes;
    const qint64 maxBytes = maxCatalogueBytes;
    qint64 received = 0;
    auto onChunk = [&elements, &held, &received, holdLimit, maxBytes, fetch](const QByteArray &chunk) {
        // Decoded bytes: a small coded answer may inflate without end.
        received += chunk.size();
        if (received > maxBytes)
            throw SourceTooLargeError(SourceKind::catalogue, QStringLiteral("The catalogue is too large."));
        // Parsing waits for done, not for the first categories: an element handled earlier would
        // be matched against a half-filled map.
        if (!fetch->done) {
            // Reaching the limit is allowed: with a limit of 10 and 8 bytes held, a chunk of 2 is
            // kept and one of 3 drops the transfer. Nothing has been fed to elements yet, so the
            // list can be read again from its start.
            if (held.bytes + chunk.size() > holdLimit) {
                held.dropped = true;
                throw ItemsDropped();
            }
            held.chunks.append(chunk);
            held.bytes += chunk.size();
            return;
        }
        if (fetch->error)
            std::rethrow_exception(fetch->error);
        // Held chunks go first: elements reads one continuous stream, and an element may begin in
        // a held chunk and end in this one.
        held.feedInto(elements);
        elements.feed(chunk);
    };
    // items is not moved, because the same request is sent again after a drop.
    QCoro::Task<HttpResponse> itemsTransfer = m_http->stream(items, onChunk);

    std::exception_ptr failure;
    bool endedWithConnection = false;
    try {
        endedWithConnection = (co_await itemsTransfer).endedWithConnection;
    } catch (const ItemsDropped &) {
    } catch (...) {
        // Kept for later, since a catch block cannot contain a co_await and the categories must
        // still be awaited.
        failure = std::current_exception();
    }
    // The categories request ends before this frame does, whatever happened to the items.
    co_await categories;
    if (failure)
        std::rethrow_exception(failure);
    if (fetch->error)
        std::rethrow_exception(fetch->error);
    if (held.dropped) {
        // Starts over with nothing held and dropped cleared. received must return to 0 as well: 60
        // bytes of the first try and 60 of the second would together break a limit of 100. done is
        // set by now, so the new chunks go straight to elements.
        held = HeldItems();
        received = 0;
        QCoro::Task<HttpResponse> again = m_http->stream(items, onChunk);
        endedWithConnection = (co_await again).endedWithConnection;
    }
    // Needed when the items ended before the categories, as no later chunk came to release the
    // held ones. Otherwise nothing is held and this does nothing.
    held.feedInto(elements);
    elements.finish(endedWithConnection);
    lastSkippedElements = elements.skipped();
    if (lastSkippedElements > 0)
        qCInfo(lcSources, "%lld catalogue entries could not be read and were skipped", lastSkippedElements);
    // Storing nothing would replace the catalogue with an empty one.
    if (used == 0 && elements.elements() > 0)
        throw NothingUsableError(SourceKind::catalogue, elements.elements());
}

QCoro::Task<std::optional<AccountExpiry>> XtreamClient::downloadLiveChannels(XtreamCredentials credentials,
                                                                             QString invalidLoginMessage,
                                                                             ChannelSink sink, QString defaultName)
{
    // A refused login throws here, before the catalogue is asked for and before sink gets a
    // channel. The expiry is returned only once the whole list has been read.
    auto check = authenticate(credentials, invalidLoginMessage);
    const std::optional<AccountExpiry> expiry = co_await check;
    const QString base = normalizeServerUrl(credentials.host);
    auto stream = streamCatalogue(
        apiAddress(credentials), loginQuery(credentials), QStringLiteral("get_live_streams"),
        QStringLiteral("get_live_categories"),
        [&](const QJsonObject &element, const XtreamCategoryMap &categories) {
            return handOn(liveChannelFromXtream(element, categories, base, credentials, defaultName), sink);
        });
    co_await stream;
    co_return expiry;
}

// Plain functions: the handler owns what it reads, so no coroutine frame is needed here. An
// account without films or series may answer those lists with `{}`, `null` or nothing; the live
// list keeps refusing such answers, so a glitch of the panel cannot empty the channels.
QCoro::Task<void> XtreamClient::downloadFilms(XtreamCredentials credentials, FilmSink sink, QString defaultName)
{
    // No login check goes first, unlike for the live channels. The closing true is noneAnswers,
    // which applies to the categories and the items alike.
    return streamCatalogue(apiAddress(credentials), loginQuery(credentials), QStringLiteral("get_vod_streams"),
                           QStringLiteral("get_vod_categories"), [sink, defaultName](const QJsonObject &e, const XtreamCategoryMap &c) {
                               return handOn(filmFromXtream(e, c, defaultName), sink);
                           }, true);
}

QCoro::Task<void> XtreamClient::downloadSeries(XtreamCredentials credentials, SeriesSink sink, QString defaultName)
{
    return streamCatalogue(apiAddress(credentials), loginQuery(credentials), QStringLiteral("get_series"),
                           QStringLiteral("get_series_categories"), [sink, defaultName](const QJsonObject &e, const XtreamCategoryMap &c) {
                               return handOn(seriesFromXtream(e, c, defaultName), sink);
                           }, true);
}

// The details and short-guide requests keep the HTTP client's inactivity time-out: a panel
// that goes silent must not hold a caption's lookup (and its turn) for good.

namespace {

// The answer of a details or short-guide request: JSON only when sent as JSON; a text answer
// reads as no answer (Undefined).
QCoro::Task<QJsonValue> jsonOnlyAnswer(HttpClient &http, XtreamCredentials credentials, QueryParameters query)
{
    HttpRequest request;
    request.url = XtreamClient::apiAddress(credentials);
    request.query = std::move(query);
    auto sent = http.send(std::move(request));
    const HttpResponse response = co_await sent;
    // As with the catalogue: panels often send JSON as text/html.
    co_return response.isJson ? response.json : parseJsonText(response.text);
}

// One item's request: the action with the item's id under idKey.
QCoro::Task<QJsonValue> itemAnswer(HttpClient &http, XtreamCredentials credentials, QString action, QString idKey,
                                   QString id)
{
    QueryParameters query = XtreamClient::actionQuery(credentials, action);
    query.append({idKey, id});
    auto request = jsonOnlyAnswer(http, std::move(credentials), std::move(query));
    co_return co_await request;
}

} // namespace

QCoro::Task<FilmInfo> XtreamClient::filmInfo(XtreamCredentials credentials, QString filmId)
{
    auto request = itemAnswer(*m_http, std::move(credentials), QStringLiteral("get_vod_info"), QStringLiteral("vod_id"),
                              std::move(filmId));
    const QJsonValue answer = co_await request;
    // fromXtreamReply gets Undefined when the answer was not JSON; a failed request throws before
    // this point.
    co_return FilmInfo::fromXtreamReply(answer);
}

QCoro::Task<SeriesInfo> XtreamClient::seriesInfo(XtreamCredentials credentials, QString seriesId)
{
    auto request = itemAnswer(*m_http, std::move(credentials), QStringLiteral("get_series_info"),
                              QStringLiteral("series_id"), std::move(seriesId));
    const QJsonValue answer = co_await request;
    co_return SeriesInfo::fromXtreamReply(answer);
}

QCoro::Task<std::vector<ProgrammePtr>> XtreamClient::epgRequest(XtreamCredentials credentials, QString streamId,
                                                                 QString action, std::optional<int> limit)
{
    QueryParameters query = actionQuery(credentials, action);
    query.append({QStringLiteral("stream_id"), streamId});
    if (limit)
        query.append({QStringLiteral("limit"), QString::number(*limit)});
    // Only the full table has a substitute. A status or connection error on it becomes an empty
    // list, which makes shortEpg ask for the short guide; the same error on another action reaches
    // the caller.
    const bool fullTable = action == QLatin1String("get_simple_data_table");
    QJsonValue answer;
    bool failed = false;
    try {
        auto request = jsonOnlyAnswer(*m_http, credentials, std::move(query));
        answer = co_await request;
    } catch (const HttpStatusError &e) {
        if (!fullTable)
            throw;
        qCDebug(lcSources, "the Xtream guide table answered HTTP %d; the short guide is asked", e.status());
        failed = true;
    } catch (const HttpConnectionError &) {
        if (!fullTable)
            throw;
        qCDebug(lcSources, "the Xtream guide table could not be fetched; the short guide is asked");
        failed = true;
    }
    if (failed)
        co_return std::vector<ProgrammePtr>{};
    co_return programmesFromEpgListing(answer);
}

QCoro::Task<std::vector<ProgrammePtr>> XtreamClient::shortEpg(XtreamCredentials credentials, QString streamId)
{
    auto table = epgRequest(credentials, streamId, QStringLiteral("get_simple_data_table"), std::nullopt);
    std::vector<ProgrammePtr> programmes = co_await table;
    // Empty after a failed request as well as for a table without programmes. The test comes
    // before the time filter, so a table holding only past programmes is not followed by a second
    // request.
    if (programmes.empty()) {
        auto next = epgRequest(credentials, streamId, QStringLiteral("get_short_epg"), 60);
        programmes = co_await next;
    }
    const qint64 now = appClock().nowMicros();
    const qint64 horizon = now + kShortEpgHorizonMicros;
    // With now at 100 and the horizon at 200, a programme from 90 to 100 goes, one from 90 to 101
    // stays, and one starting at 200 goes.
    std::erase_if(programmes, [&](const ProgrammePtr &p) { return !(p->stop() > now && p->start() < horizon); });
    co_return programmes;
}

QCoro::Task<ProgrammePtr> XtreamClient::shortEpgNow(XtreamCredentials credentials, QString streamId)
{
    // Two entries are asked for, so the second can still match if the first has ended by the time
    // of the check. Null means that none is on; a failed request throws.
    auto request = epgRequest(std::move(credentials), std::move(streamId), QStringLiteral("get_short_epg"), 2);
    const std::vector<ProgrammePtr> programmes = co_await request;
    const qint64 now = appClock().nowMicros();
    for (const ProgrammePtr &p : programmes) {
        if (p->isOnAt(now))
            co_return p;
    }
    co_return ProgrammePtr();
}

} // namespace telvora

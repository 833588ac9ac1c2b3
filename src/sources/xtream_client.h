#pragma once
// The client of the Xtream Codes panel API: GET requests to player_api.php whose answers are
// JSON. It checks an account, reads its expiry and streams the live, film and series lists.
// It keeps no state besides its HTTP client (which must outlive it and live on its thread).

#include "base/errors.h"
#include "catalogue/records.h"
#include "catalogue/writer.h"
#include "base/http_client.h"
#include "sources/playlist.h"
#include "sources/source_bounds.h"
#include "sources/xtream_details.h"
#include "sources/xtream_readers.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace telvora {

// A refused login; the message is the caller's, shown to the user unchanged.
class InvalidCredentialsError : public AppError {
public:
    using AppError::AppError;
};

// The limit of accountInfo, from the request to the decoded answer; the account check of a
// download, the same request, has the same.
inline constexpr int kAccountInfoLimitMs = 15'000;
// The headers of a catalogue answer must arrive within this of the request; later, each chunk
// within the inactivity time-out.
inline constexpr int kCatalogueHeadTimeoutMs = 30'000;
inline constexpr int kCatalogueReceiveTimeoutMs = 90'000;
// How much of the items answer may wait for the categories answer.
inline constexpr qint64 kHeldItemsLimitBytes = 8 << 20;
// The short guide keeps what runs now or starts within this.
inline constexpr qint64 kShortEpgHorizonMicros = 24LL * 3600 * 1'000'000;

using ChannelSink = std::function<void(const ChannelPtr &)>;
using FilmSink = std::function<void(const FilmPtr &)>;
using SeriesSink = std::function<void(const SeriesPtr &)>;

// Live stream addresses of one login as they were built before their path segments were
// encoded, turned into their present form. They are keys (favourites, recents, usage) that
// must keep finding their channels once the catalogue holds the present form.
class LegacyLiveAddresses {
public:
    explicit LegacyLiveAddresses(const XtreamCredentials &credentials);
    // False for an ordinary login, whose addresses read the same in both forms.
    bool anyDiffer() const { return m_legacyPrefix != m_prefix; }
    // The present form of a legacy live address of this login; none for any other address.
    std::optional<QString> upgraded(const QString &address) const;

private:
    QString m_legacyPrefix;
    QString m_prefix;
};

class XtreamClient {
public:
    explicit XtreamClient(HttpClient &http) : m_http(&http) {}

    HttpClient &http() const { return *m_http; }

    // The base address of every request to a panel: trimmed, "http://" put in front unless it
    // starts with "http://" or "https://", one trailing "/" removed.
    static QString normalizeServerUrl(const QString &server);
    // The normalised host followed by "/player_api.php".
    static QString apiAddress(const XtreamCredentials &credentials);
    // "username", "password".
    static QueryParameters loginQuery(const XtreamCredentials &credentials);
    // "username", "password", "action".
    static QueryParameters actionQuery(const XtreamCredentials &credentials, const QString &action);

    // Stream addresses; the login, the id and the extension are percent-encoded as path
    // segments (ordinary values are unchanged). A film id of the merged catalogue ("playlist~id")
    // loses the text up to its first "~".
    static QString filmStreamUrl(const XtreamCredentials &credentials, const Film &film);
    static QString filmStreamUrl(const XtreamCredentials &credentials, const QString &filmId,
                                 const QString &extension);
    static QString episodeStreamUrl(const XtreamCredentials &credentials, const QString &episodeId,
                                    const QString &extension);

    // The account's expiry when "user_info"."auth" is the number 1; otherwise throws
    // InvalidCredentialsError with `message`. HTTP and connection errors pass unchanged.
    QCoro::Task<std::optional<AccountExpiry>> authenticate(XtreamCredentials credentials, QString message);
    // The expiry, or none on any failure or after accountInfoLimitMs. Never fails.
    QCoro::Task<std::optional<AccountExpiry>> accountInfo(XtreamCredentials credentials);

    // GET of address with the query; the answer as JSON, also when it came with another content
    // type but parses as JSON; Undefined for a text that is not JSON.
    QCoro::Task<QJsonValue> getJson(QString address, QueryParameters query, std::optional<int> receiveTimeoutMs = {},
                                    std::optional<int> totalLimitMs = {});

    // Gives whether the element made a record.
    using ElementHandler = std::function<bool(const QJsonObject &element, const XtreamCategoryMap &categories)>;
    // Both requests start at once; the elements of the items answer reach the handler, in order,
    // once the categories answer is in. Items that arrive earlier are held up to
    // heldItemsLimitBytes; past it that transfer is dropped and the items are asked for again
    // after the categories, so the answer is never held whole. Both answers are read element
    // by element. Fails when either request fails, when the categories answer is not a JSON
    // array or holds more than maxCategories, when the items answer is not one or never
    // closes it (a cut transfer), past maxCatalogueElements elements or maxCatalogueBytes
    // decoded bytes, and when it held elements and none made a record (NothingUsableError).
    // An element that does not parse is skipped and counted in lastSkippedElements. With
    // noneAnswers set, `{}`, `null` and an empty body are read as empty lists (of items or of
    // categories), as panels answer for a kind the account has none of; an empty body that only
    // the connection's end closed may be one cut before its first byte, and fails as cut.
    QCoro::Task<void> streamCatalogue(QString address, QueryParameters baseQuery, QString itemsAction,
                                      QString categoriesAction, ElementHandler onElement, bool noneAnswers = false);

    // The account check with the message, then the live list; gives the check's expiry.
    QCoro::Task<std::optional<AccountExpiry>> downloadLiveChannels(XtreamCredentials credentials,
                                                                   QString invalidLoginMessage, ChannelSink sink,
                                                                   QString defaultName);
    QCoro::Task<void> downloadFilms(XtreamCredentials credentials, FilmSink sink, QString defaultName);
    QCoro::Task<void> downloadSeries(XtreamCredentials credentials, SeriesSink sink, QString defaultName);

    // get_vod_info: the empty FilmInfo for an answer of another shape. HTTP and connection
    // errors pass unchanged.
    QCoro::Task<FilmInfo> filmInfo(XtreamCredentials credentials, QString filmId);
    // get_series_info: SeriesInfo::empty() for an answer that is not an object.
    QCoro::Task<SeriesInfo> seriesInfo(XtreamCredentials credentials, QString seriesId);
    // One short-guide request (get_simple_data_table or get_short_epg, "limit" only when
    // given), sorted by start. An HTTP or connection error of get_simple_data_table gives the
    // empty list; other errors pass.
    QCoro::Task<std::vector<ProgrammePtr>> epgRequest(XtreamCredentials credentials, QString streamId, QString action,
                                                      std::optional<int> limit);
    // The full table, else the next 60; those still running or starting within 24 hours.
    QCoro::Task<std::vector<ProgrammePtr>> shortEpg(XtreamCredentials credentials, QString streamId);
    // The next two; the one on now, or null.
    QCoro::Task<ProgrammePtr> shortEpgNow(XtreamCredentials credentials, QString streamId);

    // Tests shorten these.
    int accountInfoLimitMs = kAccountInfoLimitMs;
    int accountCheckLimitMs = kAccountInfoLimitMs;
    int catalogueReceiveTimeoutMs = kCatalogueReceiveTimeoutMs;
    qint64 heldItemsLimitBytes = kHeldItemsLimitBytes;
    qint64 maxCatalogueElements = kMaxCatalogueItems;
    qint64 maxCatalogueBytes = kMaxCatalogueBodyBytes;
    qint64 maxCategories = kMaxCatalogueCategories;
    // Elements of the last streamed catalogue that could not be read.
    qint64 lastSkippedElements = 0;

private:
    static QString vodStreamUrl(const XtreamCredentials &credentials, const QString &kind, const QString &id,
                                const QString &extension);

    HttpClient *m_http;
};

} // namespace telvora

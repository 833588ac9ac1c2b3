#pragma once
// A small HTTP client, one per thread (its connections belong to the thread that made it), over
// our own HTTP/1.1 transport with a bounded read buffer (http_stream_transport.h): whole answers
// over the client's kept-open connections, at most six per host, streamed ones over a
// connection of their own. Answers come decoded (JSON by media type, else text) or as chunks
// while they arrive. Every transfer has an inactivity time-out; error texts never contain the
// address, because panel addresses carry the user's password. Besides it, every transfer has an
// overall limit and a minimum rate, and a whole answer a size limit, so no server can hold a
// transfer or the memory for good.

#include "base/errors.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace telvora {

class HttpConnectionPool;
struct HttpStreamPlan;

// Base of every failure of a transfer.
class HttpError : public AppError {
public:
    using AppError::AppError;
};

// The server answered with a status outside 200-299.
class HttpStatusError : public HttpError {
public:
    HttpStatusError(int status, QByteArray body);
    int status() const { return m_status; }
    // The body of the error answer, for callers that read a service's own message.
    const QByteArray &body() const { return m_body; }
    QByteArray contentType;

private:
    int m_status;
    QByteArray m_body;
};

// No answer: refused, unreachable, reset, TLS failure, cut short.
class HttpConnectionError : public HttpError {
public:
    using HttpError::HttpError;
};

// Nothing arrived within the inactivity time-out, or the total limit passed.
class HttpTimeoutError : public HttpConnectionError {
public:
    using HttpConnectionError::HttpConnectionError;
};

// A successful answer's body passed the request's maxBodyBytes; the transfer was cancelled.
class HttpBodyTooLargeError : public HttpError {
public:
    using HttpError::HttpError;
};

// A whole answer over its size limit.
class HttpTooLargeError : public HttpError {
public:
    using HttpError::HttpError;
};

// The address is not an http or https address.
class HttpAddressError : public HttpError {
public:
    using HttpError::HttpError;
};

enum class RedirectPolicy {
    Follow,     // to any address that is not less safe (https never goes to http)
    SameOrigin, // only to the same scheme, host and port
    None,       // a redirect answer is a status error
};

using QueryParameters = QList<std::pair<QString, QString>>;

// Most connections of one client's whole answers to one host; more requests wait for one.
inline constexpr int kMaxConnectionsPerHost = 6;
// An idle kept-open connection is closed after this long.
inline constexpr int kIdleConnectionSeconds = 120;
// Most bytes of a whole answer (streamed answers are bounded by their readers).
inline constexpr qint64 kMaxWholeAnswerBytes = qint64(64) << 20;
// Overall limits of a transfer, from the request to the last byte: short for whole answers
// (logins, account information, categories, details, short guide, account service), long for
// streamed ones (catalogues, playlists, guides).
inline constexpr int kShortTransferLimitMs = 120'000;
inline constexpr int kLongTransferLimitMs = 3'600'000;
// Once the headers are in, at least this many body bytes must arrive in every window, so a
// trickle that beats the inactivity time-out still ends.
inline constexpr qint64 kMinimumRateBytes = 1024;
inline constexpr int kMinimumRateWindowMs = 60'000;

struct MinimumRate {
    qint64 bytes = kMinimumRateBytes;
    int windowMs = kMinimumRateWindowMs;
};

// Keeps the body rate of one transfer: the time the consumer takes is not counted.
class RateWatch {
public:
    explicit RateWatch(MinimumRate rate);
    void start();
    // Bytes received; throws HttpTimeoutError once a whole window passed with too few.
    void received(qint64 bytes);
    void check();
    // Time spent handing data on, taken off the window.
    void consumerTook(qint64 ms) { m_consumerMs += ms; }

private:
    MinimumRate m_rate;
    qint64 m_windowStartMs = -1;
    qint64 m_bytes = 0;
    qint64 m_consumerMs = 0;
};

struct HttpResponse;

struct HttpRequest {
    QString url; // without query; query parameters below are appended in order
    QueryParameters query;
    QByteArray method = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Inactivity time-out: the headers, and each further chunk, must arrive within it.
    std::optional<int> receiveTimeoutMs;
    // A limit on the whole transfer, racing the answer; the client's limit of its kind unless set.
    std::optional<int> totalLimitMs;
    std::optional<RedirectPolicy> redirects;
    // Whole answers: a successful body above this many bytes cancels the transfer
    // (HttpBodyTooLargeError) as soon as it is passed.
    std::optional<qint64> maxBodyBytes;
    // Streamed answers: told the status, headers and final address of a successful answer
    // before its first chunk. An exception it throws cancels the transfer.
    std::function<void(const HttpResponse &head)> onHead;
};

struct HttpResponse {
    int status = 0;
    QUrl url; // the address that answered, after any redirects
    QByteArray contentType; // the media type, lower case, without parameters
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;        // empty for streamed answers
    bool isJson = false;
    QJsonValue json;        // when isJson
    QString text;           // when not isJson (tolerant UTF-8, or Latin-1 when the answer says so)
    // Its body had no length and no chunks, so it ended only where the connection did: a body
    // cut short reads the same (set once the body is in).
    bool endedWithConnection = false;

    QByteArray header(const QByteArray &name) const;
};

struct HttpClientOptions {
    // Default inactivity time-out of every transfer; a request may set a shorter or longer one.
    int receiveTimeoutMs = 120'000;
    // How long the headers may take, counted from the request (a connection time-out).
    std::optional<int> connectTimeoutMs;
    RedirectPolicy redirects = RedirectPolicy::Follow;
    // Whole answers: idle kept-open connections are closed after this many seconds (0: none kept).
    std::optional<int> idleConnectionSeconds;
    // The read buffer of a streamed answer's connection: past it the connection is not read
    // until the chunk handler is done, so a slow consumer holds the server back.
    qint64 readBufferBytes = 1 << 20;
    QByteArray userAgent = "Telvora/" TELVORA_VERSION;
    // Past it a whole answer fails with HttpTooLargeError.
    qint64 maxAnswerBytes = kMaxWholeAnswerBytes;
    // Overall limits of whole and of streamed answers.
    int answerLimitMs = kShortTransferLimitMs;
    int streamLimitMs = kLongTransferLimitMs;
    MinimumRate minimumRate;
};

class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});
    // Transfers still under way end as cancelled (HttpConnectionError) once the loop runs.
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    const HttpClientOptions &options() const { return m_options; }

    // The whole answer, decoded. Throws HttpStatusError, HttpConnectionError, HttpTimeoutError,
    // HttpAddressError, HttpTooLargeError past maxAnswerBytes, or FormatError when a JSON answer
    // does not parse.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(QString url, QueryParameters query = {});

    // The answer's body handed to onChunk while it arrives (this client never joins it). The response has
    // the status and headers and no body. An exception thrown by onChunk cancels the transfer
    // and reaches the caller. While onChunk runs nothing more is read, and at most
    // readBufferBytes wait unread. No content coding is asked for; a body sent with gzip or
    // deflate anyway reaches onChunk decoded.
    using ChunkHandler = std::function<void(const QByteArray &chunk)>;
    QCoro::Task<HttpResponse> stream(HttpRequest request, ChunkHandler onChunk);

    // Builds the full address: url + "?" + each key=value percent-encoded, "+" included.
    static QString addressWithQuery(const QString &url, const QueryParameters &query);
    // Percent-encodes everything but unreserved characters (RFC 3986).
    static QByteArray encodeQueryComponent(const QString &text);
    // Percent-encodes what a path segment may not hold raw (anything but unreserved
    // characters, sub-delimiters, ":" and "@").
    static QString encodePathSegment(const QString &text);
    // JSON when the media type is application/json or ends with +json.
    static bool isJsonMediaType(const QByteArray &mediaType);

private:
    QCoro::Task<HttpResponse> run(HttpRequest request);
    HttpStreamPlan planFor(HttpRequest &request, int defaultTotalLimitMs) const;

    HttpClientOptions m_options;
    // Shared with the transfers under way, which may outlive the client.
    std::shared_ptr<HttpConnectionPool> m_pool;
};

} // namespace telvora

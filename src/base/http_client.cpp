#include "base/http_client.h"

#include "base/http_connection_pool.h"
#include "base/http_response_parser.h"
#include "base/http_stream_transport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace telvora {

HttpStatusError::HttpStatusError(int status, QByteArray body)
    : HttpError(QStringLiteral("HTTP %1").arg(status)), m_status(status), m_body(std::move(body))
{
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace {

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

RateWatch::RateWatch(MinimumRate rate) : m_rate(rate) {}

void RateWatch::start()
{
    m_windowStartMs = monotonicMs();
    m_bytes = 0;
    m_consumerMs = 0;
}

void RateWatch::received(qint64 bytes)
{
    m_bytes += bytes;
    check();
}

void RateWatch::check()
{
    if (m_windowStartMs < 0 || m_rate.windowMs <= 0 || m_rate.bytes <= 0)
        return;
    const qint64 now = monotonicMs();
    if (now - m_windowStartMs - m_consumerMs < m_rate.windowMs)
        return;
    if (m_bytes < m_rate.bytes)
        throw HttpTimeoutError(QStringLiteral("The server sends too slowly."));
    m_windowStartMs = now;
    m_bytes = 0;
    m_consumerMs = 0;
}

namespace {

QString charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (int i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        if (part.toLower().startsWith("charset="))
            return QString::fromLatin1(part.mid(8)).remove(QLatin1Char('"')).trimmed().toLower();
    }
    return {};
}

QString decodeText(const QByteArray &body, const QByteArray &contentType)
{
    const QString charset = charsetOf(contentType);
    if (charset == QLatin1String("iso-8859-1") || charset == QLatin1String("latin1")
        || charset == QLatin1String("latin-1")) {
        return QString::fromLatin1(body);
    }
    // Tolerant: malformed sequences become U+FFFD.
    return QString::fromUtf8(body);
}

QJsonValue decodeJson(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError)
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    // A bare scalar is valid JSON too, but the document parser wants an object or a list.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().at(0);
    throw FormatError(QStringLiteral("The answer is not valid JSON."));
}

} // namespace

HttpClient::HttpClient(HttpClientOptions options)
    : m_options(std::move(options)),
      m_pool(std::make_shared<HttpConnectionPool>(kMaxConnectionsPerHost,
                                                   m_options.idleConnectionSeconds.value_or(kIdleConnectionSeconds)
                                                       * 1000))
{
}

HttpClient::~HttpClient()
{
    m_pool->close();
}

QByteArray HttpClient::encodeQueryComponent(const QString &text)
{
    // QUrl::toPercentEncoding leaves only A-Z a-z 0-9 - . _ ~ raw, so "+" and "&" are encoded.
    return QUrl::toPercentEncoding(text);
}

QString HttpClient::addressWithQuery(const QString &url, const QueryParameters &query)
{
    if (query.isEmpty())
        return url;
    QByteArray encoded;
    for (const auto &[key, value] : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += encodeQueryComponent(key) + '=' + encodeQueryComponent(value);
    }
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
           + QString::fromLatin1(encoded);
}

bool HttpClient::isJsonMediaType(const QByteArray &mediaType)
{
    const QByteArray type = httpMediaTypeOf(mediaType);
    return type == "application/json" || type.endsWith("+json");
}

// Plain functions returning the task: no coroutine frame of their own, so no temporaries live
// across a suspension.
QCoro::Task<HttpResponse> HttpClient::get(QString url, QueryParameters query)
{
    HttpRequest request;
    request.url = std::move(url);
    request.query = std::move(query);
    return run(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    return run(std::move(request));
}

// What every transfer of this client shares; `totalLimitMs` is the kind's own limit.
HttpStreamPlan HttpClient::planFor(HttpRequest &request, int defaultTotalLimitMs) const
{
    HttpStreamPlan plan;
    plan.address = addressWithQuery(request.url, request.query);
    plan.method = std::move(request.method);
    plan.headers = std::move(request.headers);
    plan.body = std::move(request.body);
    plan.userAgent = m_options.userAgent;
    plan.inactivityMs = request.receiveTimeoutMs.value_or(m_options.receiveTimeoutMs);
    // Until the headers arrive the connection time-out applies when it is the shorter one.
    plan.headWaitMs = m_options.connectTimeoutMs ? std::min(*m_options.connectTimeoutMs, plan.inactivityMs)
                                                 : plan.inactivityMs;
    plan.totalLimitMs = request.totalLimitMs.value_or(defaultTotalLimitMs);
    plan.minimumRate = m_options.minimumRate;
    plan.redirects = request.redirects.value_or(m_options.redirects);
    plan.readBufferBytes = m_options.readBufferBytes;
    plan.onHead = std::move(request.onHead);
    plan.pool = m_pool;
    return plan;
}

// Streams go over a connection of their own whose reading waits for the chunk handler, so a
// slow consumer holds the server back instead of having the answer buffered.
QCoro::Task<HttpResponse> HttpClient::stream(HttpRequest request, ChunkHandler onChunk)
{
    HttpStreamPlan plan = planFor(request, m_options.streamLimitMs);
    return streamHttp(std::move(plan), std::move(onChunk));
}

// Whole answers are read on this thread straight from the socket, piece by piece, so an answer
// that never ends meets the size limit as soon as it passes it.
QCoro::Task<HttpResponse> HttpClient::run(HttpRequest request)
{
    HttpStreamPlan plan = planFor(request, m_options.answerLimitMs);
    plan.keepConnections = true;
    const qint64 limit = m_options.maxAnswerBytes;
    plan.maxAnnouncedBytes = limit;
    // An error answer is kept only up to the size limit, as a success would be.
    plan.maxErrorBodyBytes = qsizetype(std::min<qint64>(limit, kMaxErrorBodyBytes));

    const std::optional<qint64> bodyLimit = request.maxBodyBytes;
    QByteArray body;
    QCoro::Task<HttpResponse> transfer = streamHttp(std::move(plan), [&](const QByteArray &chunk) {
        body += chunk;
        if (bodyLimit && body.size() > *bodyLimit)
            throw HttpBodyTooLargeError(QStringLiteral("Too large"));
        if (body.size() > limit)
            throw HttpTooLargeError(QStringLiteral("The answer is too large."));
    });
    HttpResponse response = co_await transfer;

    const QByteArray contentType = response.header("Content-Type");
    response.body = body;
    if (isJsonMediaType(response.contentType)) {
        response.isJson = true;
        response.json = body.isEmpty() ? QJsonValue() : decodeJson(body);
    } else {
        response.text = decodeText(body, contentType);
    }
    co_return response;
}

} // namespace telvora


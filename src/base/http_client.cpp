#include "base/http_client.h"

#include "base/http_response_parser.h"
#include "base/http_stream_transport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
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

QString connectionErrorText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The server closed the connection.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Server not found.");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Connection timed out.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Secure connection failed.");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Redirect refused.");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return QStringLiteral("Unsupported address.");
    default:
        return QStringLiteral("Network error.");
    }
}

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

QNetworkRequest::RedirectPolicy qtPolicy(RedirectPolicy policy)
{
    switch (policy) {
    case RedirectPolicy::Follow:
        return QNetworkRequest::NoLessSafeRedirectPolicy;
    case RedirectPolicy::SameOrigin:
        return QNetworkRequest::SameOriginRedirectPolicy;
    case RedirectPolicy::None:
        return QNetworkRequest::ManualRedirectPolicy;
    }
    return QNetworkRequest::ManualRedirectPolicy;
}

} // namespace

HttpClient::HttpClient(HttpClientOptions options)
    : m_options(std::move(options)), m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setAutoDeleteReplies(false);
}

HttpClient::~HttpClient() = default;

QByteArray HttpClient::encodeQueryComponent(const QString &text)
{
    // QUrl::toPercentEncoding leaves only A-Z a-z 0-9 - . _ ~ raw, so "+" and "&" are encoded.
    return QUrl::toPercentEncoding(text);
}

QString HttpClient::encodePathSegment(const QString &text)
{
    // The characters a segment may hold raw (RFC 3986 pchar) stay: ordinary logins and ids
    // come out unchanged, while "/", "?", "#", "%" and spaces cannot reshape the address.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$&'()*+,;=:@"));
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

// Streams go over a connection of their own whose reading waits for the chunk handler, so a
// slow consumer holds the server back instead of having the answer buffered.
QCoro::Task<HttpResponse> HttpClient::stream(HttpRequest request, ChunkHandler onChunk)
{
    HttpStreamPlan plan;
    plan.address = addressWithQuery(request.url, request.query);
    plan.method = std::move(request.method);
    plan.headers = std::move(request.headers);
    plan.body = std::move(request.body);
    plan.userAgent = m_options.userAgent;
    plan.inactivityMs = request.receiveTimeoutMs.value_or(m_options.receiveTimeoutMs);
    plan.headWaitMs = m_options.connectTimeoutMs ? std::min(*m_options.connectTimeoutMs, plan.inactivityMs)
                                                 : plan.inactivityMs;
    plan.totalLimitMs = request.totalLimitMs.value_or(m_options.streamLimitMs);
    plan.minimumRate = m_options.minimumRate;
    plan.redirects = request.redirects.value_or(m_options.redirects);
    plan.readBufferBytes = m_options.readBufferBytes;
    return streamHttp(std::move(plan), std::move(onChunk));
}

QCoro::Task<HttpResponse> HttpClient::run(HttpRequest request)
{
    const QUrl url = checkedHttpAddress(addressWithQuery(request.url, request.query));

    QNetworkRequest qrequest(url);
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          qtPolicy(request.redirects.value_or(m_options.redirects)));
    qrequest.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);
    for (const auto &[name, value] : request.headers)
        qrequest.setRawHeader(name, value);
    if (m_options.idleConnectionSeconds)
        qrequest.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                              *m_options.idleConnectionSeconds);

    QPointer<QNetworkReply> reply = m_manager->sendCustomRequest(qrequest, request.method, request.body);
    // The reply is ours to delete; deleteLater keeps it valid for queued signals.
    struct ReplyDeleter {
        QPointer<QNetworkReply> &reply;
        ~ReplyDeleter()
        {
            if (reply) {
                reply->disconnect();
                if (!reply->isFinished())
                    reply->abort();
                reply->deleteLater();
            }
        }
    } deleter{reply};

    TransferWaker waker;
    QObject::connect(reply, &QNetworkReply::readyRead, &waker, &TransferWaker::wake);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &waker, &TransferWaker::wake);
    QObject::connect(reply, &QNetworkReply::finished, &waker, &TransferWaker::wake);
    QObject::connect(reply, &QObject::destroyed, &waker, &TransferWaker::wake);

    bool timedOut = false;
    const int inactivityMs = request.receiveTimeoutMs.value_or(m_options.receiveTimeoutMs);
    QTimer inactivity;
    inactivity.setSingleShot(true);
    QObject::connect(&inactivity, &QTimer::timeout, &waker, [&] {
        timedOut = true;
        waker.wake();
    });
    // Until the headers arrive the connection time-out applies when it is the shorter one.
    const int firstWaitMs = m_options.connectTimeoutMs ? std::min(*m_options.connectTimeoutMs, inactivityMs) : inactivityMs;
    inactivity.start(firstWaitMs);

    QTimer total;
    total.setSingleShot(true);
    QObject::connect(&total, &QTimer::timeout, &waker, [&] {
        timedOut = true;
        waker.wake();
    });
    total.start(request.totalLimitMs.value_or(m_options.answerLimitMs));
    RateWatch rate(m_options.minimumRate);

    HttpResponse response;
    auto isSuccess = [&] { return response.status >= 200 && response.status <= 299; };
    bool headersRead = false;
    QByteArray body;

    const RedirectPolicy redirects = request.redirects.value_or(m_options.redirects);
    auto readHeaders = [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (headersRead || !status.isValid())
            return;
        // The answer of a redirect being followed is not the answer; the next one replaces it.
        const int code = status.toInt();
        if (code >= 300 && code <= 399 && redirects != RedirectPolicy::None && !reply->isFinished())
            return;
        headersRead = true;
        inactivity.start(inactivityMs);
        rate.start();
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        response.contentType = httpMediaTypeOf(contentType);
        for (const auto &pair : reply->rawHeaderPairs())
            response.headers.append({pair.first, pair.second});
        // An announced length over the limit is refused before its body comes.
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > m_options.maxAnswerBytes && isSuccess())
            throw HttpTooLargeError(QStringLiteral("The answer is too large."));
    };
    while (true) {
        if (!reply)
            throw HttpConnectionError(QStringLiteral("The transfer was cancelled."));
        if (timedOut) {
            reply->abort();
            throw HttpTimeoutError(QStringLiteral("The server did not answer in time."));
        }
        readHeaders();
        if (reply->bytesAvailable() > 0) {
            // Never more than one byte past the limit is taken.
            const qint64 room = m_options.maxAnswerBytes - body.size() + 1;
            const QByteArray chunk = reply->read(std::min<qint64>(reply->bytesAvailable(), room));
            inactivity.start(inactivityMs);
            body += chunk;
            if (request.maxBodyBytes && headersRead && isSuccess() && body.size() > *request.maxBodyBytes) {
                reply->abort();
                throw HttpBodyTooLargeError(QStringLiteral("Too large"));
            }
            if (body.size() > m_options.maxAnswerBytes) {
                if (!headersRead || isSuccess())
                    throw HttpTooLargeError(QStringLiteral("The answer is too large."));
                body.truncate(m_options.maxAnswerBytes);
                reply->abort();
                break;
            }
            if (headersRead)
                rate.received(chunk.size());
            continue;
        }
        if (reply->isFinished())
            break;
        if (headersRead)
            rate.check();
        co_await qCoro(&waker, &TransferWaker::woke);
    }

    readHeaders();
    const QNetworkReply::NetworkError error = reply->error();
    if (headersRead && !isSuccess() && response.status != 0) {
        HttpStatusError statusError(response.status, body);
        statusError.contentType = response.contentType;
        throw statusError;
    }
    if (error != QNetworkReply::NoError) {
        if (error == QNetworkReply::OperationCanceledError && timedOut)
            throw HttpTimeoutError(QStringLiteral("The server did not answer in time."));
        throw HttpConnectionError(connectionErrorText(error));
    }
    if (!headersRead)
        throw HttpConnectionError(QStringLiteral("Network error."));

    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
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


/*
 * Sends one HTTP request and streams the answer to a handler, all inside one coroutine.
 * streamHttp() nests three loops: one pass for each redirect hop, one for each connection attempt,
 * and the reading of the answer through HttpResponseParser and, for a success, HttpContentDecoder.
 * Slots of the sockets, the timers and the pool only set flags and call TransferWaker::wake(); the
 * loops test the flags and the socket again after a wake, so failures are thrown from the
 * coroutine and not from a slot. A PoolPlace holds the host's place in the pool for one hop.
 */
#include "base/http_stream_transport.h"

#include "base/http_connection_pool.h"
#include "base/http_content_decoder.h"
#include "base/http_response_parser.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <QElapsedTimer>
#include <QScopeGuard>

#include <memory>

namespace telvora {

// Many signals may fire before the coroutine runs again; m_pending folds them into one woke(). The
// call is queued, so the coroutine never resumes inside a socket's own signal, and a wake() sent
// just before it suspends is still delivered afterwards.
void TransferWaker::wake()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, because woke() may resume the coroutine at once: a wake()
            // during that run has to queue a new call, and the run may end with this object
            // destroyed.
            m_pending = false;
            Q_EMIT woke();
        },
        Qt::QueuedConnection);
}

namespace {

const QString kTimedOut = QStringLiteral("The server did not answer in time.");
const QString kRedirectRefused = QStringLiteral("Redirect refused.");
const QString kCancelled = QStringLiteral("The transfer was cancelled.");

// Socket error strings may name the host, so only these texts are shown.
QString socketErrorText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Connection refused.");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("The server closed the connection.");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Server not found.");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Connection timed out.");
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QStringLiteral("Secure connection failed.");
    default:
        return QStringLiteral("Network error.");
    }
}

// Disconnecting comes first, as abort() can emit signals whose slots write to locals of the
// attempt that is ending. The coroutine resumes from a queued call, so the socket can be deleted
// at once.
struct SocketDeleter {
    void operator()(QTcpSocket *socket) const
    {
        socket->disconnect();
        socket->abort();
        delete socket;
    }
};
using SocketPtr = std::unique_ptr<QTcpSocket, SocketDeleter>;

bool isSecure(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

quint16 portOf(const QUrl &url)
{
    return quint16(url.port(isSecure(url) ? 443 : 80));
}

// Framing headers are this reader's own. It asks for no content coding (one sent anyway is undone).
bool isOwnHeader(const QByteArray &name)
{
    // A Connection or Content-Length from the plan would otherwise stand beside the one
    // requestBytes() works out, and could contradict it.
    for (const char *own : {"Host", "Connection", "Content-Length", "Transfer-Encoding", "Accept-Encoding"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray requestBytes(const HttpStreamPlan &plan, const QUrl &url, const QByteArray &method,
                        const QByteArray &body, bool keepAlive)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // Only an IPv6 host holds a colon; it needs brackets so that its colons are not taken for the
    // one before the port: "::1" becomes "[::1]".
    if (host.contains(':'))
        host = '[' + host + ']';
    // A port is named only when it differs from the scheme's own: https on 443 sends the bare
    // host, https on 8443 adds ":8443".
    if (url.port() != -1 && url.port() != (isSecure(url) ? 443 : 80))
        host += ':' + QByteArray::number(url.port());

    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool userAgentGiven = false;
    for (const auto &[name, value] : plan.headers) {
        if (isOwnHeader(name))
            continue;
        userAgentGiven = userAgentGiven || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
        head += name + ": " + value + "\r\n";
    }
    if (!userAgentGiven)
        head += "User-Agent: " + plan.userAgent + "\r\n";
    // HTTP/1.1 keeps the connection open unless told otherwise.
    if (!keepAlive)
        head += "Connection: close\r\n";
    // A POST without a body still says "Content-Length: 0", so the server does not wait for one; a
    // GET without a body sends no length at all.
    if (!body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH")
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Ports are compared after the defaults are filled in, so http without a port equals http on port
// 80. http and https on one host are two origins.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           portOf(a) == portOf(b);
}

// What proves who the user is; never handed to another origin by a redirect.
bool isCredentialHeader(const QByteArray &name)
{
    for (const char *credential : {"Authorization", "Cookie", "Proxy-Authorization"}) {
        if (name.compare(credential, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The next address of a redirect, or nothing when the policy refuses it.
std::optional<QUrl> redirectTarget(const QUrl &from, const QByteArray &location, RedirectPolicy policy)
{
    // Location may be relative: from the path /a/b, "c" leads to /a/c with the same scheme and
    // host. The checks below therefore look at the resolved address and not at the header.
    const QUrl next = from.resolved(QUrl::fromEncoded(location));
    const QString scheme = next.scheme().toLower();
    if (!next.isValid() || next.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    // A step from https down to http is refused under every policy; the step up is refused only by
    // SameOrigin, as the schemes differ.
    if (isSecure(from) && !isSecure(next))
        return std::nullopt;
    if (policy == RedirectPolicy::SameOrigin && !sameOrigin(from, next))
        return std::nullopt;
    return next;
}

} // namespace

QUrl checkedHttpAddress(const QString &address)
{
    // Strict mode makes a malformed address invalid instead of repairing it, so what is opened is
    // what was given.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw HttpAddressError(QStringLiteral("Only http and https addresses can be opened."));
    return url;
}

namespace {

// One of the host's places in the pool, given back with the connection when it is kept.
struct PoolPlace {
    // The parameter hides the member and has already been moved from, so the body must name
    // this->host.
    PoolPlace(HttpConnectionPool &pool, QString host) : pool(pool), host(std::move(host)) { pool.enter(this->host); }
    // Runs on every way out of a hop, exceptions included. Unless keepConnection() has set `keep`,
    // the place is given back without a connection.
    ~PoolPlace() { pool.leave(host, keep); }
    PoolPlace(const PoolPlace &) = delete;
    PoolPlace &operator=(const PoolPlace &) = delete;

    HttpConnectionPool &pool;
    QString host;
    QTcpSocket *keep = nullptr;
};

} // namespace

// The plan and the handler are taken by value, as the coroutine lives on after the caller's
// arguments are gone; redirects also edit plan.headers. onChunk runs inside the read loop, so
// nothing more is read from the socket until it returns.
QCoro::Task<HttpResponse> streamHttp(HttpStreamPlan plan, HttpClient::ChunkHandler onChunk)
{
    // Declared first and so destroyed last: the timers and sockets below use it as the context of
    // their connections.
    TransferWaker waker;
    bool timedOut = false;
    QTimer inactivity;
    inactivity.setSingleShot(true);
    QObject::connect(&inactivity, &QTimer::timeout, &waker, [&] {
        timedOut = true;
        waker.wake();
    });
    // Started once and never restarted, unlike `inactivity`, so it covers all hops, attempts and
    // waits for a place together.
    QTimer total;
    total.setSingleShot(true);
    if (plan.totalLimitMs) {
        QObject::connect(&total, &QTimer::timeout, &waker, [&] {
            timedOut = true;
            waker.wake();
        });
        total.start(*plan.totalLimitMs);
    }

    // The client went: the transfer ends, as no one waits for it any more.
    bool cancelled = false;
    // Stays null when connections are not kept; the transfer then takes no place, but still
    // follows the closing of plan.pool.
    HttpConnectionPool *const pool = plan.keepConnections ? plan.pool.get() : nullptr;
    if (plan.pool) {
        // A pool that is already closed will not announce it again, so the signal alone would miss
        // it.
        if (plan.pool->isClosed())
            throw HttpConnectionError(kCancelled);
        QObject::connect(plan.pool.get(), &HttpConnectionPool::closing, &waker, [&] {
            cancelled = true;
            waker.wake();
        });
    }
    auto checkTimers = [&] {
        if (cancelled)
            throw HttpConnectionError(kCancelled);
        if (timedOut)
            throw HttpTimeoutError(kTimedOut);
    };
    QUrl url = checkedHttpAddress(plan.address);
    QByteArray method = plan.method;
    QByteArray body = plan.body;
    // `hop` counts the redirects already followed. With a limit of 3, hops 0 to 2 may lead on, and
    // a redirect answered on hop 3 is refused.
    for (int hop = 0;; ++hop) {
        const bool secure = isSecure(url);
        std::optional<PoolPlace> place;
        if (pool) {
            // Waiting for a place counts against the limits, as the server's silence would.
            const QString host = HttpConnectionPool::hostKeyOf(url);
            inactivity.start(plan.headWaitMs);
            if (!pool->hasRoom(host)) {
                const QMetaObject::Connection waiting =
                    QObject::connect(pool, &HttpConnectionPool::placeFreed, &waker, &TransferWaker::wake);
                // Also runs when checkTimers() throws. Without it, each place freed later would go
                // on waking this transfer.
                const auto stopWaiting = qScopeGuard([&] { QObject::disconnect(waiting); });
                // One freed place may wake several transfers and another may take it first, so the
                // room is tested again after each wake.
                while (!pool->hasRoom(host)) {
                    checkTimers();
                    auto wakeUp = qCoro(&waker, &TransferWaker::woke);
                    co_await wakeUp;
                }
            }
            // No co_await lies between the last hasRoom() and this, so no other transfer on this
            // thread can take the place in between.
            place.emplace(*pool, host);
        }

        // A kept connection the server closed meanwhile fails before any byte of the answer;
        // the request then goes once more over a new connection.
        for (int attempt = 0;; ++attempt) {
            // The slots below write to these two, so they are declared before the socket and
            // outlive it.
            bool closed = false;
            std::optional<QAbstractSocket::SocketError> failure;
            // Only the first attempt takes a kept connection. The second is always new and cannot
            // be stale, so there are at most two attempts.
            QTcpSocket *const idle = place && attempt == 0 ? pool->takeIdle(place->host) : nullptr;
            const bool reused = idle != nullptr;
            SocketPtr socket(idle ? idle : secure ? new QSslSocket : new QTcpSocket);
            // The bound that matters: past it the socket is not read until the chunks are taken.
            socket->setReadBufferSize(plan.readBufferBytes);
            QObject::connect(socket.get(), &QIODevice::readyRead, &waker, &TransferWaker::wake);
            QObject::connect(socket.get(), &QAbstractSocket::connected, &waker, &TransferWaker::wake);
            QObject::connect(socket.get(), &QAbstractSocket::disconnected, &waker, [&] {
                closed = true;
                waker.wake();
            });
            QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &waker,
                             [&](QAbstractSocket::SocketError error) {
                                 // A close by the server may be the regular end of a body without
                                 // a length, so it is not a failure by itself. Of the other errors
                                 // the first is kept, as later ones may only follow from it.
                                 if (error == QAbstractSocket::RemoteHostClosedError)
                                     closed = true;
                                 else if (!failure)
                                     failure = error;
                                 waker.wake();
                             });
            // With a place the timer has run since before the wait for it, so that wait, the
            // connecting and the head share one headWaitMs. Without a pool each attempt starts it
            // anew.
            if (!place)
                inactivity.start(plan.headWaitMs);
            if (!reused) {
                if (secure) {
                    if (!QSslSocket::supportsSsl())
                        throw HttpConnectionError(socketErrorText(QAbstractSocket::SslInternalError));
                    auto *ssl = static_cast<QSslSocket *>(socket.get());
                    QObject::connect(ssl, &QSslSocket::encrypted, &waker, &TransferWaker::wake);
                    // Certificates are verified as usual: any TLS error ends the handshake.
                    ssl->connectToHostEncrypted(url.host(), portOf(url));
                } else {
                    socket->connectToHost(url.host(), portOf(url));
                }
                // For https a connected socket is not enough: the request must not be written
                // before the encryption stands.
                auto usable = [&] {
                    return secure ? static_cast<QSslSocket *>(socket.get())->isEncrypted()
                                  : socket->state() == QAbstractSocket::ConnectedState;
                };
                while (!usable()) {
                    checkTimers();
                    // Unreachable means that no connection came about at all. A TLS failure is
                    // thrown as a plain connection error below.
                    if (failure && socket->state() != QAbstractSocket::ConnectedState
                        && (*failure == QAbstractSocket::HostNotFoundError
                            || *failure == QAbstractSocket::ConnectionRefusedError
                            || *failure == QAbstractSocket::NetworkError))
                        throw HttpUnreachableError(socketErrorText(*failure));
                    if (failure)
                        throw HttpConnectionError(socketErrorText(*failure));
                    if (closed)
                        throw HttpConnectionError(socketErrorText(QAbstractSocket::RemoteHostClosedError));
                    auto wakeUp = qCoro(&waker, &TransferWaker::woke);
                    co_await wakeUp;
                }
            }
            socket->write(requestBytes(plan, url, method, body, place.has_value()));

            enum class Mode { Head, Streaming, Redirect, StatusError } mode = Mode::Head;
            HttpResponseParser parser(method == "HEAD");
            HttpResponse response;
            QByteArray errorBody;
            std::optional<QUrl> next;
            std::optional<HttpContentDecoder> decoder;
            RateWatch rate(plan.minimumRate);
            bool anyByte = false;
            bool stray = false; // bytes past the end of the answer
            const HttpResponseParser::BodySink sink = [&](const QByteArray &piece) {
                // The parser stops right after the head, so readHead() has set the mode and the
                // decoder before the first piece of body comes. The body of a redirect falls
                // through both branches and is dropped.
                if (mode == Mode::Streaming)
                    decoder->feed(piece, onChunk);
                else if (mode == Mode::StatusError)
                    errorBody += piece.left(plan.maxErrorBodyBytes - errorBody.size());
            };
            auto readHead = [&] {
                response.status = parser.status();
                response.url = url;
                response.headers = parser.headers();
                response.contentType = httpMediaTypeOf(parser.header("Content-Type"));
                const QByteArray location = parser.header("Location");
                // With redirects turned off, or without a Location, a 3xx status goes on below and
                // ends as a status error.
                if (isRedirect(response.status) && plan.redirects != RedirectPolicy::None && !location.isEmpty()) {
                    next = redirectTarget(url, location, plan.redirects);
                    if (!next || hop >= kMaxStreamRedirects)
                        throw HttpConnectionError(kRedirectRefused);
                    mode = Mode::Redirect;
                    return;
                }
                mode = response.status >= 200 && response.status <= 299 ? Mode::Streaming : Mode::StatusError;
                if (mode == Mode::Streaming) {
                    bool known = false;
                    // An answer announced as too large is refused before onHead or onChunk hears
                    // of it. Without a readable length there is nothing to compare.
                    const qint64 length = parser.header("Content-Length").trimmed().toLongLong(&known);
                    if (known && plan.maxAnnouncedBytes && length > *plan.maxAnnouncedBytes
                        && parser.header("Transfer-Encoding").isEmpty())
                        throw HttpTooLargeError(QStringLiteral("The answer is too large."));
                    // Throws for a coding that cannot be undone, so it stands before onHead: the
                    // caller is not told of an answer it will never get.
                    decoder.emplace(HttpContentDecoder::codingOf(parser.header("Content-Encoding")));
                    if (plan.onHead)
                        plan.onHead(response);
                }
                // From here the timer measures silence within the body instead of the wait for the
                // head.
                inactivity.start(plan.inactivityMs);
                rate.start();
            };

            bool stale = false;
            // Stopping at a full error body leaves the parser unfinished, so keepsConnection() is
            // false and the socket is dropped with the rest unread.
            while (!parser.done() && mode != Mode::Redirect && errorBody.size() < plan.maxErrorBodyBytes) {
                checkTimers();
                // Buffered bytes are taken before a close or an error is looked at, so an answer
                // whose last bytes came together with the close is still read whole.
                if (socket->bytesAvailable() > 0) {
                    const QByteArray data = socket->read(plan.readBufferBytes);
                    anyByte = true;
                    QElapsedTimer consumer;
                    consumer.start();
                    qsizetype at = 0;
                    // One read may hold the head and some body: the first feed() returns after the
                    // head, and the next one goes on from `at` once the mode is known.
                    while (at < data.size() && !parser.done() && mode != Mode::Redirect) {
                        at = parser.feed(data, at, sink);
                        if (mode == Mode::Head && parser.headDone())
                            readHead();
                    }
                    stray = stray || at < data.size();
                    // The consumer's time is not the server's silence, nor its slowness.
                    if (mode != Mode::Head) {
                        // Not done while the head is incomplete, so a head that trickles in byte
                        // by byte stays bound by headWaitMs.
                        inactivity.start(plan.inactivityMs);
                        rate.consumerTook(consumer.elapsed());
                        rate.received(data.size());
                    }
                    continue;
                }
                if (mode != Mode::Head)
                    rate.check();
                // The state is asked as well, since a kept socket may have closed before the slots
                // of this attempt were connected.
                const bool ended = failure || closed || socket->state() == QAbstractSocket::UnconnectedState;
                // Once a byte of the answer has come there is no second try, as onChunk could then
                // get the same data twice.
                if (ended && reused && !anyByte) {
                    stale = true;
                    break;
                }
                // A cut error answer is still the error answer.
                if (mode == Mode::StatusError && ended)
                    break;
                if (failure)
                    throw HttpConnectionError(socketErrorText(*failure));
                if (ended) {
                    // Completes a body that runs to the close; an answer cut short anywhere else
                    // throws here.
                    parser.finishAtClose();
                    break;
                }
                auto wakeUp = qCoro(&waker, &TransferWaker::woke);
                co_await wakeUp;
            }
            if (stale)
                continue;

            // An answer read to its end on a connection the server keeps open serves the next request.
            auto keepConnection = [&] {
                // The socket passes from SocketPtr to the place, whose destructor gives it to the
                // pool; otherwise it is aborted. Bytes left over, whether read or still buffered,
                // would be taken for the start of the next answer.
                if (place && parser.keepsConnection() && !stray && !closed && !failure && socket->bytesAvailable() == 0)
                    place->keep = socket.release();
            };
            if (mode == Mode::Redirect) {
                // A 303 turns any method into GET, 301 and 302 only POST, while 307 and 308 repeat
                // the method and body unchanged.
                if (response.status == 303 || ((response.status == 301 || response.status == 302) && method == "POST")) {
                    method = "GET";
                    body.clear();
                }
                // Compared before `url` is replaced. The headers leave the plan for good, so a
                // later hop back to the first origin goes without them too.
                if (!sameOrigin(url, *next))
                    plan.headers.removeIf([](const auto &header) { return isCredentialHeader(header.first); });
                url = *next;
                break;
            }
            if (mode == Mode::StatusError) {
                HttpStatusError error(response.status, errorBody);
                error.contentType = response.contentType;
                // Has to come before the throw: unwinding destroys the place, which hands over
                // whatever `keep` holds at that moment.
                keepConnection();
                throw error;
            }
            // The HTTP framing can be complete while the compressed stream inside it is cut short;
            // that throws here, before the connection is kept.
            if (decoder)
                decoder->finish();
            response.endedWithConnection = parser.bodyRanToClose();
            keepConnection();
            co_return response;
        }
    }
}

} // namespace telvora

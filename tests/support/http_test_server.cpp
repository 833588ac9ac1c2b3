// The server and its connections. Everything is driven by socket signals and timers, so the
// thread that owns the server never waits.

#include "support/http_test_server.h"

#include "base/errors.h"
#include "support/async.h"

#include <QHostAddress>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace telvora::test {

namespace {

// The largest piece read at once when the answer sets no sizes and has no producer.
constexpr qint64 kDefaultPiece = 64 * 1024;
// Writes wait while more than this is queued, so a large body is never buffered whole.
constexpr qint64 kHighWater = 256 * 1024;
// Bounds what is buffered while the blank line that ends a request head has not arrived; beyond it
// the request is refused with 431.
constexpr qsizetype kMaxHead = 64 * 1024;

QByteArray routeKey(const QByteArray &method, const QByteArray &path)
{
    // Gives keys such as "GET /list". A parsed method or path holds no space, so two different
    // pairs cannot give the same key.
    return method + ' ' + path;
}

QByteArray reasonFor(int code)
{
    switch (code) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool hasToken(const QByteArray &list, const QByteArray &token)
{
    // Compares whole list items without regard to case: "Keep-Alive, Upgrade" holds "upgrade" but
    // not "keep".
    for (const QByteArray &item : list.split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Throws ArgumentError for an answer that pump or sendHead could not carry out. Fixed answers are
// checked when routed, chosen ones when the request arrives.
void validate(const HttpAnswer &answer)
{
    const auto fail = [](const char *why) { throw ArgumentError(QString::fromLatin1(why)); };
    // sendHead dereferences bodySize for this transfer, so a produced body must not get that far.
    if (answer.transfer == HttpAnswer::Transfer::Length && !answer.bodySize())
        fail("A body of unknown size cannot be sent with a length");
    // A size of 0 would make pump read an empty piece, which it takes for a body that cannot go
    // on.
    if (std::any_of(answer.pieceSizes.begin(), answer.pieceSizes.end(), [](qint64 s) { return s < 1; }))
        fail("Piece sizes must be at least 1");
    if (answer.headerDelayMs < 0 || answer.chunkDelayMs < 0 || answer.stallAt.value_or(0) < 0
        || answer.abortAt.value_or(0) < 0 || answer.generatedSize < 0)
        fail("Delays, sizes and positions cannot be negative");
}

// Reads an answer's body piece by piece, whatever its source.
class BodyReader {
public:
    // For a producer the size is unknown and stays 0; atEnd and read do not consult it then.
    explicit BodyReader(const HttpAnswer &answer)
        : m_body(answer.body), m_generator(answer.generator), m_producer(answer.producer),
          m_size(answer.bodySize().value_or(0))
    {
    }

    // Not const: with a producer the end shows only by asking for the next piece, which is then
    // kept for read.
    bool atEnd()
    {
        if (!m_producer)
            return m_offset >= m_size;
        fill();
        return m_pendingAt >= m_pending.size();
    }

    QByteArray read(qint64 max)
    {
        QByteArray out;
        if (m_producer) {
            // One read never joins two produced pieces, so without piece sizes each non-empty one
            // goes out as its own chunk.
            fill();
            const qint64 take = std::min<qint64>(max, m_pending.size() - m_pendingAt);
            out = m_pending.mid(m_pendingAt, take);
            m_pendingAt += take;
        } else {
            const qint64 take = std::min(max, m_size - m_offset);
            out = m_generator ? m_generator(m_offset, take) : m_body.mid(m_offset, take);
        }
        // Advances by what was really given: a generator asked for 100 bytes that returns 60 is
        // next asked from 60 bytes further on.
        m_offset += out.size();
        return out;
    }

private:
    void fill()
    {
        // An empty piece is skipped and does not end the body; only nullopt does. A producer must
        // therefore give bytes or nullopt sooner or later, or this loop does not return.
        while (m_pendingAt >= m_pending.size() && !m_exhausted) {
            std::optional<QByteArray> next = m_producer(m_index++);
            m_exhausted = !next.has_value();
            m_pending = next.value_or(QByteArray());
            m_pendingAt = 0;
        }
    }

    QByteArray m_body;
    HttpAnswer::Generator m_generator;
    HttpAnswer::Producer m_producer;
    qint64 m_size;
    qint64 m_offset = 0;
    QByteArray m_pending;
    qsizetype m_pendingAt = 0;
    qint64 m_index = 0;
    // Keeps the producer from being called again after its nullopt.
    bool m_exhausted = false;
};

} // namespace

namespace detail {

// One client connection: reads requests in order and answers them one after the other.
class HttpConnection : public QObject {
public:
    HttpConnection(HttpTestServer *server, QTcpSocket *socket, int serial)
        : QObject(server), m_server(server), m_socket(socket), m_serial(serial)
    {
        // The connection now owns the socket, which is destroyed with it.
        m_socket->setParent(this);
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_afterTimer)
                std::exchange(m_afterTimer, nullptr)();
        });
        connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
        connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
        connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
        // Bytes that arrived before the connects above have already had their signal, so they are
        // read here.
        if (m_socket->bytesAvailable() > 0)
            onReadyRead();
    }

    ~HttpConnection() override
    {
        // A connection deleted while held must leave its gate's waiting count, which outlives it
        // in the shared state.
        stopWaiting();
        // The signals are cut before abort, which would otherwise run onDisconnected on an object
        // already being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }

private:
    // Waiting covers a gate, a timer and an endless stall: in it, written bytes do not restart the
    // body. Draining means that everything is written but not yet sent; Closing accepts no more
    // requests.
    enum class Phase { Idle, Waiting, Body, Draining, Closing, Gone };

    struct Exchange {
        // The position in the server's list of records, by which endRecord finds the request
        // again.
        qsizetype record = 0;
        HttpAnswer answer;
        bool headOnly = false;
        bool closeAfter = false;
    };

    void onReadyRead()
    {
        if (m_phase == Phase::Closing || m_phase == Phase::Gone)
            return;
        m_buffer += m_socket->readAll();
        // Requests are parsed and recorded even while an earlier one is being answered; only their
        // answers wait their turn. Parsing stops for good after a request that closes the
        // connection.
        while (!m_readClosed && parseOne()) {
        }
        if (m_phase == Phase::Idle)
            startNext();
    }

    // Takes one complete request off the buffer, if there is one.
    bool parseOne()
    {
        // Stray line ends between two requests are tolerated.
        while (m_buffer.startsWith("\r\n"))
            m_buffer.remove(0, 2);
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (m_buffer.size() > kMaxHead)
                reject({}, 431);
            return false;
        }
        HttpRequestRecord record;
        QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
        // Lines may end in a bare line feed, but the head as a whole is found only by its CRLF
        // pair.
        for (QByteArray &line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
        const QList<QByteArray> start = lines.takeFirst().split(' ');
        if (start.size() != 3 || start[0].isEmpty() || start[1].isEmpty()
            || !start[2].startsWith("HTTP/1.")) {
            reject(std::move(record), 400);
            return false;
        }
        record.method = start[0];
        QByteArray target = start[1];
        if (target.startsWith("http://") || target.startsWith("https://")) {
            const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
        // Routes match the path alone, so the query is split off at the first question mark.
        // Neither part is percent-decoded.
        const qsizetype question = target.indexOf('?');
        record.path = question < 0 ? target : target.left(question);
        record.query = question < 0 ? QByteArray() : target.mid(question + 1);
        for (const QByteArray &line : std::as_const(lines)) {
            const qsizetype colon = line.indexOf(':');
            // Refuses a line without a colon and one whose name is empty.
            if (colon <= 0) {
                reject(std::move(record), 400);
                return false;
            }
            record.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // Only bodies with a Content-Length can be delimited here, so a coded one is refused, not
        // misread as the next request.
        if (record.hasHeader("Transfer-Encoding")) {
            reject(std::move(record), 501);
            return false;
        }
        qint64 length = 0;
        if (record.hasHeader("Content-Length")) {
            bool ok = false;
            length = record.header("Content-Length").toLongLong(&ok);
            if (!ok || length < 0) {
                reject(std::move(record), 400);
                return false;
            }
        }
        // The 4 is the blank line's CRLF pair: a head of 40 bytes with a body of 10 needs 54.
        const qint64 total = headEnd + 4 + length;
        // Nothing has been taken from the buffer yet, so the same request is parsed afresh when
        // more bytes arrive.
        if (m_buffer.size() < total)
            return false;
        record.body = m_buffer.mid(headEnd + 4, length);
        // What remains is the start of the next request on this connection.
        m_buffer.remove(0, total);

        const QByteArray connection = record.header("Connection");
        // HTTP/1.0 closes unless asked to keep the connection, and later 1.x versions keep it
        // unless asked to close.
        const bool closeAfter = start[2] == "HTTP/1.0" ? !hasToken(connection, "keep-alive")
                                                       : hasToken(connection, "close");
        const bool headOnly = record.method == "HEAD";
        // Chosen on arrival, not when its turn comes, and before the request is recorded: a
        // chooser that looks at requests() does not find this one yet.
        HttpAnswer answer = m_server->answerFor(record);
        enqueue(std::move(record), std::move(answer), headOnly, closeAfter);
        return true;
    }

    void reject(HttpRequestRecord record, int code)
    {
        // After a malformed head the start of the next request is unknown, so the rest is dropped
        // and the connection closes after this answer. Earlier answers in the queue still go
        // first.
        m_buffer.clear();
        enqueue(std::move(record), HttpAnswer::status(code), false, true);
    }

    void enqueue(HttpRequestRecord record, HttpAnswer answer, bool headOnly, bool closeAfter)
    {
        record.connection = m_serial;
        m_readClosed = closeAfter;
        // The record counts as in flight from here, even while it waits behind other answers. Each
        // queued exchange needs one endRecord, from complete or from onDisconnected.
        m_queue.append({m_server->addRecord(std::move(record)), std::move(answer), headOnly, closeAfter});
    }

    // Valid only while the queue holds an exchange.
    const HttpAnswer &answer() const { return m_queue.first().answer; }
    bool closesAfter() const
    {
        // A body sent until the close has no other end mark, so it overrides the client's wish to
        // keep the connection.
        return m_queue.first().closeAfter || answer().transfer == HttpAnswer::Transfer::UntilClose;
    }

    void startNext()
    {
        if (m_queue.isEmpty())
            return;
        // The progress fields belong to one answer and must start afresh, or a stall or delay of
        // the previous one would count as passed.
        m_sent = 0;
        m_pieces = 0;
        m_chunkWaited = false;
        m_stallPassed = false;
        m_reader.emplace(answer());
        // A gate that is already open is not waited for: its signal has gone and release does not
        // repeat it.
        if (answer().gate && !answer().gate->isReleased())
            waitOn(*answer().gate, [this] { afterGate(); });
        else
            afterGate();
    }

    void afterGate()
    {
        // The delay starts when the gate opens, not when the request arrives.
        if (answer().headerDelayMs > 0)
            later(answer().headerDelayMs, [this] { sendHead(); });
        else
            sendHead();
    }

    void sendHead()
    {
        const HttpAnswer &a = answer();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.statusCode) + ' '
            + (a.reason.isEmpty() ? reasonFor(a.statusCode) : a.reason) + "\r\n";
        // An answer's own framing headers win, so a test can announce a length that the body does
        // not have.
        bool given[3] = {false, false, false};
        static const char *const automatic[3] = {"Content-Length", "Transfer-Encoding", "Connection"};
        for (const auto &[name, value] : a.headers) {
            head += name + ": " + value + "\r\n";
            for (int i = 0; i < 3; ++i)
                given[i] = given[i] || name.compare(automatic[i], Qt::CaseInsensitive) == 0;
        }
        if (a.transfer == HttpAnswer::Transfer::Length && !given[0])
            head += "Content-Length: " + QByteArray::number(*a.bodySize()) + "\r\n";
        if (a.transfer == HttpAnswer::Transfer::Chunked && !given[1])
            head += "Transfer-Encoding: chunked\r\n";
        if (closesAfter() && !given[2])
            head += "Connection: close\r\n";
        head += "\r\n";
        m_socket->write(head);
        // A HEAD request gets the headers of the full answer, its length included, but no body;
        // stalls and aborts do not apply.
        if (m_queue.first().headOnly) {
            drain();
            return;
        }
        m_phase = Phase::Body;
        pump();
    }

    // Writes body pieces until the body ends, a timer or a gate must be waited for, or the
    // socket holds enough unsent data.
    void pump()
    {
        const HttpAnswer &a = answer();
        // A peer that went away takes no more writes; without this check an endless body
        // would be written into a closed socket for ever.
        while (m_phase == Phase::Body && m_socket->bytesToWrite() <= kHighWater
               && m_socket->state() == QAbstractSocket::ConnectedState) {
            // Positions count body bytes without chunk framing. The stall comes before the abort
            // and the end: a 10-byte body stalled at 10 sends all its bytes, then withholds its
            // completion.
            if (a.stallAt && !m_stallPassed && m_sent >= *a.stallAt) {
                // Marked first, so that the resumed pass does not stall at the same place again.
                m_stallPassed = true;
                if (!a.stallRelease) {
                    m_phase = Phase::Waiting; // for good
                    return;
                }
                if (!a.stallRelease->isReleased()) {
                    waitOn(*a.stallRelease, [this] { resumeBody(); });
                    return;
                }
            }
            if (a.abortAt && m_sent >= *a.abortAt) {
                // Skips complete, so the exchange stays queued and onDisconnected ends its record
                // as not answered.
                close();
                return;
            }
            if (m_reader->atEnd()) {
                // The zero-size chunk tells the client that the body is whole; an aborted answer
                // lacks it.
                if (a.transfer == HttpAnswer::Transfer::Chunked)
                    m_socket->write("0\r\n\r\n");
                drain();
                return;
            }
            // The first piece follows the head without delay. The flag tells the resumed pass that
            // this piece has had its wait.
            if (m_pieces > 0 && a.chunkDelayMs > 0 && !m_chunkWaited) {
                m_chunkWaited = true;
                later(a.chunkDelayMs, [this] { resumeBody(); });
                return;
            }
            // The last size repeats: {7, 300} gives pieces of 7, 300, 300 and so on. Produced
            // pieces stay whole unless sizes are set.
            qint64 max = a.pieceSizes.isEmpty()
                ? (a.producer ? std::numeric_limits<qint64>::max() : kDefaultPiece)
                : a.pieceSizes[std::min<qsizetype>(m_pieces, a.pieceSizes.size() - 1)];
            // Cuts the piece to end exactly at the stall: stalled at 100 with pieces of 64, it
            // sends 64 and then 36. The check above has handled a position already reached, so the
            // limit is at least 1.
            if (a.stallAt && !m_stallPassed)
                max = std::min(max, *a.stallAt - m_sent);
            if (a.abortAt)
                max = std::min(max, *a.abortAt - m_sent);
            const QByteArray piece = m_reader->read(max);
            if (piece.isEmpty()) { // a generator that gave nothing: the answer cannot go on
                close();
                return;
            }
            const qint64 written = a.transfer == HttpAnswer::Transfer::Chunked
                ? m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n")
                : m_socket->write(piece);
            if (written < 0) {
                close();
                return;
            }
            m_sent += piece.size();
            ++m_pieces;
            m_chunkWaited = false;
        }
    }

    void resumeBody()
    {
        m_phase = Phase::Body;
        pump();
    }

    void drain()
    {
        m_phase = Phase::Draining;
        // With nothing queued no bytesWritten would follow, so the answer has to be completed
        // here.
        if (m_socket->bytesToWrite() == 0)
            complete();
    }

    void onBytesWritten()
    {
        // Each write that leaves the socket may bring the queue below the high-water mark, so the
        // body goes on from here.
        if (m_phase == Phase::Body)
            pump();
        else if (m_phase == Phase::Draining && m_socket->bytesToWrite() == 0)
            complete();
    }

    void complete()
    {
        // Read before the exchange leaves the queue, since closesAfter looks at the first one.
        const bool closing = closesAfter();
        const Exchange done = m_queue.takeFirst();
        m_reader.reset();
        // Ended as answered before any close; onDisconnected then no longer finds it in the queue.
        m_server->endRecord(done.record, true);
        if (closing) {
            close();
            return;
        }
        m_phase = Phase::Idle;
        startNext();
    }

    void close()
    {
        // Set before the call: if the socket disconnects at once, onDisconnected sets Gone, which
        // a later assignment would overwrite.
        m_phase = Phase::Closing;
        m_socket->disconnectFromHost(); // sends what is queued first; may end at once
    }

    void onDisconnected()
    {
        if (m_phase == Phase::Gone)
            return;
        m_phase = Phase::Gone;
        m_timer.stop();
        m_afterTimer = nullptr;
        stopWaiting();
        // Whatever is still queued was cut off: the answer under way and the requests behind it.
        for (const Exchange &exchange : std::as_const(m_queue))
            m_server->endRecord(exchange.record, false);
        m_queue.clear();
        // Leaves the list so that the server's destructor does not delete it a second time. Its
        // own deletion is deferred because this can run inside close or pump, further up the
        // stack.
        m_server->m_connections.removeOne(this);
        deleteLater();
    }

    // Holds one pending step at a time; a second call would replace the first.
    void later(int ms, std::function<void()> next)
    {
        m_phase = Phase::Waiting;
        m_afterTimer = std::move(next);
        m_timer.start(ms);
    }

    void waitOn(const HttpGate &gate, std::function<void()> next)
    {
        m_phase = Phase::Waiting;
        // The copy keeps the gate's shared state alive while this connection is counted in it.
        m_waitingGate = gate;
        ++gate.state()->waiting;
        m_gateLink = connect(gate.state(), &GateState::opened, this, [this, next] {
            // Copied to the stack because stopWaiting disconnects the very lambda that is running.
            // It must also come before the step, which may wait on another gate and fill the same
            // fields.
            auto resume = next;
            stopWaiting();
            resume();
        });
    }

    void stopWaiting()
    {
        // May be called when no gate is waited for; the reset below keeps one wait from being
        // counted down twice.
        if (!m_waitingGate)
            return;
        disconnect(m_gateLink);
        --m_waitingGate->state()->waiting;
        m_waitingGate.reset();
    }

    HttpTestServer *m_server;
    QTcpSocket *m_socket;
    int m_serial;
    QByteArray m_buffer;
    // Set once a request that closes the connection is queued; later bytes are then not parsed.
    bool m_readClosed = false;
    QList<Exchange> m_queue; // the first one is being answered
    Phase m_phase = Phase::Idle;
    QTimer m_timer;
    std::function<void()> m_afterTimer;
    std::optional<HttpGate> m_waitingGate;
    QMetaObject::Connection m_gateLink;
    std::optional<BodyReader> m_reader;
    // Body bytes of the current answer handed to the socket, compared with the stall and abort
    // positions.
    qint64 m_sent = 0;
    qsizetype m_pieces = 0;
    bool m_chunkWaited = false;
    bool m_stallPassed = false;
};

} // namespace detail

// Port 0 lets the system pick a free one, which port() then reports.
HttpTestServer::HttpTestServer(QObject *parent) : HttpTestServer(0, parent) {}

HttpTestServer::HttpTestServer(quint16 port, QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // Bound to the loopback address only. A port already in use ends in StateError.
    if (!m_server->listen(QHostAddress::LocalHost, port))
        throw StateError(QStringLiteral("Test server cannot listen: ") + m_server->errorString());
    connect(m_server, &QTcpServer::newConnection, this, &HttpTestServer::accept);
}

HttpTestServer::HttpTestServer(const QSslConfiguration &tls, QObject *parent) : QObject(parent), m_tls(true)
{
    auto *server = new QSslServer(this);
    server->setSslConfiguration(tls);
    m_server = server;
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw StateError(QStringLiteral("Test server cannot listen: ") + m_server->errorString());
    // A connection is handed over once its handshake is done; refused handshakes never are.
    connect(server, &QSslServer::pendingConnectionAvailable, this, &HttpTestServer::accept);
}

HttpTestServer::~HttpTestServer()
{
    // Listening stops first. The connections are then deleted here, while the server's members
    // still exist, and not later as plain child objects.
    m_server->close();
    qDeleteAll(std::exchange(m_connections, {}));
}

quint16 HttpTestServer::port() const
{
    return m_server->serverPort();
}

QUrl HttpTestServer::url(const QByteArray &pathAndQuery) const
{
    // The argument must be already encoded and begin with a slash, as it is put straight after the
    // port.
    return QUrl::fromEncoded((m_tls ? "https" : "http") + QByteArray("://127.0.0.1:") + QByteArray::number(port()) +
                             pathAndQuery);
}

void HttpTestServer::route(const QByteArray &method, const QByteArray &path, const HttpAnswer &answer)
{
    route(method, path, QList<HttpAnswer>{answer});
}

void HttpTestServer::route(const QByteArray &method, const QByteArray &path,
                           const QList<HttpAnswer> &answers)
{
    if (answers.isEmpty())
        throw ArgumentError(QStringLiteral("A route needs at least one answer"));
    // All answers are checked before the insert, so a refused list leaves the existing route as it
    // was.
    for (const HttpAnswer &answer : answers)
        validate(answer);
    // Replaces a route of the same key and starts its count of served answers at 0 again.
    m_routes.insert(routeKey(method, path), Route{answers, 0, {}});
}

void HttpTestServer::routeBy(const QByteArray &method, const QByteArray &path, Chooser choose)
{
    m_routes.insert(routeKey(method, path), Route{{}, 0, std::move(choose)});
}

void HttpTestServer::removeRoute(const QByteArray &method, const QByteArray &path)
{
    // Removes the exact route only; a prefix route that covers the path answers from then on.
    m_routes.remove(routeKey(method, path));
}

void HttpTestServer::routeUnder(const QByteArray &method, const QByteArray &prefix, Chooser choose)
{
    const QByteArray key = routeKey(method, prefix);
    m_prefixRoutes.removeIf([&key](const auto &route) { return route.first == key; });
    m_prefixRoutes.append({key, std::move(choose)});
    // Longest first, so that answerFor can take the first match: "GET /a/b" is tried before "GET
    // /a".
    std::stable_sort(m_prefixRoutes.begin(), m_prefixRoutes.end(),
                     [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
}

void HttpTestServer::setClock(const Clock *clock)
{
    // Null brings the system clock back. Another clock is kept by pointer and must live as long as
    // it is in use.
    m_clock = clock ? clock : &m_systemClock;
}

QList<HttpRequestRecord> HttpTestServer::requests() const
{
    return m_records;
}

QList<HttpRequestRecord> HttpTestServer::requests(const QByteArray &path) const
{
    QList<HttpRequestRecord> matching;
    for (const HttpRequestRecord &record : m_records) {
        if (record.path == path)
            matching.append(record);
    }
    return matching;
}

bool HttpTestServer::waitForRequests(int count, int timeoutMs) const
{
    // Counts requests that have arrived, whether or not they are answered. The event loop runs
    // meanwhile, so other slots of this thread may run too.
    return pumpUntil([this, count] { return m_records.size() >= count; }, timeoutMs);
}

bool HttpTestServer::waitForRequests(const QByteArray &path, int count, int timeoutMs) const
{
    return pumpUntil([this, &path, count] { return requests(path).size() >= count; }, timeoutMs);
}

int HttpTestServer::inFlight(const QByteArray &method, const QByteArray &path) const
{
    // A pair that was never requested gives 0, and value() adds no entry for it.
    return m_flights.value(routeKey(method, path)).now;
}

int HttpTestServer::maxInFlight(const QByteArray &method, const QByteArray &path) const
{
    return m_flights.value(routeKey(method, path)).most;
}

void HttpTestServer::accept()
{
    // One signal may stand for several connections, so the list is emptied. Serial numbers start
    // at 1.
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        m_connections.append(new detail::HttpConnection(this, socket, ++m_connectionCount));
}

HttpAnswer HttpTestServer::answerFor(const HttpRequestRecord &request)
{
    const QByteArray key = routeKey(request.method, request.path);
    const auto found = m_routes.find(key);
    // An exact route wins over any prefix route, however long; with neither the answer is 404.
    if (found == m_routes.end()) {
        for (const auto &[prefix, choose] : std::as_const(m_prefixRoutes)) {
            if (key.startsWith(prefix)) {
                HttpAnswer chosen = choose(request);
                validate(chosen);
                return chosen;
            }
        }
        return HttpAnswer::status(404, "Not Found");
    }
    Route &route = found.value();
    if (route.choose) {
        HttpAnswer chosen = route.choose(request);
        validate(chosen);
        return chosen;
    }
    // The last answer repeats: with two answers, requests get numbers 0, 1, 1 and so on.
    return route.answers[std::min<qsizetype>(route.served++, route.answers.size() - 1)];
}

qsizetype HttpTestServer::addRecord(HttpRequestRecord record)
{
    record.startedMicros = now();
    Flight &flight = m_flights[routeKey(record.method, record.path)];
    // Counted up before the comparison, so a first request makes the peak 1.
    flight.most = std::max(flight.most, ++flight.now);
    m_records.append(std::move(record));
    // Records are only ever appended, so this position stays valid for endRecord.
    return m_records.size() - 1;
}

void HttpTestServer::endRecord(qsizetype index, bool answered)
{
    HttpRequestRecord &record = m_records[index];
    record.endedMicros = now();
    record.answered = answered;
    // Balances the count made in addRecord, so it must run once for a record and no more; a second
    // call would make the count too low.
    --m_flights[routeKey(record.method, record.path)].now;
}

qint64 HttpTestServer::now() const
{
    return m_clock->nowMicros();
}

} // namespace telvora::test

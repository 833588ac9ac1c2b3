#pragma once
// A scriptable HTTP/1.1 server on 127.0.0.1 for tests that need a network peer (panels, playlist
// hosts, the account service, sign-in endpoints). It lives on the thread that creates it and
// never blocks that thread, so a client may run there (pump the loop) or in a worker.
//
//     HttpTestServer server;
//     server.route("GET", "/list", HttpAnswer::bytes(payload, "text/plain").chunked({1, 7}));
//     HttpGate gate;
//     server.route("POST", "/login", HttpAnswer::json(R"({"ok":true})").heldBy(gate));
//     ... client requests server.url("/list?a=1") ...
//     gate.release();
//     server.waitForRequests(2);
//     server.requests("/login").first().body;

#include "base/clock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QSslConfiguration;
class QTcpServer;

namespace telvora::test {

namespace detail {
class GateState : public QObject {
    Q_OBJECT
public:
    bool released = false;
    int waiting = 0;
signals:
    void opened();
};
class HttpConnection;
} // namespace detail

// Holds the answers that wait on it (as many as come) until the test releases it; once
// released it stays open. Copies share one gate. Use it on the server's thread.
class HttpGate {
public:
    HttpGate();
    void release();
    bool isReleased() const;
    // Answers held by this gate right now.
    int waiting() const;
    detail::GateState *state() const { return d.get(); }

private:
    std::shared_ptr<detail::GateState> d;
};

// What a route answers: status, headers, body and how and when it is sent.
struct HttpAnswer {
    enum class Transfer { Length, Chunked, UntilClose };
    // Returns `length` bytes of the body starting at `offset`.
    using Generator = std::function<QByteArray(qint64 offset, qint64 length)>;
    // Returns the body piece number `index`, or nothing after the last one.
    using Producer = std::function<std::optional<QByteArray>(qint64 index)>;

    static HttpAnswer bytes(const QByteArray &body, const QByteArray &contentType = {});
    static HttpAnswer json(const QByteArray &body);
    static HttpAnswer status(int code, const QByteArray &body = {});
    // A body of known size made on the fly, so large bodies are never held whole.
    static HttpAnswer generated(qint64 size, Generator generator, const QByteArray &contentType = {});
    // A body of unknown size made piece by piece; sent chunked unless told otherwise.
    static HttpAnswer produced(Producer producer, const QByteArray &contentType = {});

    HttpAnswer &withStatus(int code, const QByteArray &reasonPhrase = {});
    HttpAnswer &withHeader(const QByteArray &name, const QByteArray &value);
    HttpAnswer &withLength();
    // Chunked transfer coding; the sizes are used in turn, the last one repeating.
    HttpAnswer &chunked(const QList<qint64> &sizes = {});
    // No length: the end of the body is the end of the connection.
    HttpAnswer &untilClose();
    // The sizes of the writes in any transfer mode (the chunk sizes when chunked).
    HttpAnswer &inPieces(const QList<qint64> &sizes);
    HttpAnswer &delayHeaders(int ms);
    HttpAnswer &delayChunks(int ms);
    // Goes silent after that many body bytes (0: right after the headers) and stays so until
    // `release` opens, or for good. To stay silent before the headers, hold it with a gate.
    HttpAnswer &stallAfter(qint64 bodyBytes, std::optional<HttpGate> release = {});
    // Closes the connection after that many body bytes, whatever length was announced.
    HttpAnswer &abortAfter(qint64 bodyBytes);
    // Nothing is sent until the gate is released.
    HttpAnswer &heldBy(const HttpGate &gate);

    std::optional<qint64> bodySize() const;

    int statusCode = 200;
    QByteArray reason;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 generatedSize = 0;
    Generator generator;
    Producer producer;
    Transfer transfer = Transfer::Length;
    QList<qint64> pieceSizes;
    int headerDelayMs = 0;
    int chunkDelayMs = 0;
    std::optional<qint64> stallAt;
    std::optional<HttpGate> stallRelease;
    std::optional<qint64> abortAt;
    std::optional<HttpGate> gate;
};

struct HttpRequestRecord {
    QByteArray method;
    QByteArray path;  // raw, without the query
    QByteArray query; // raw, as sent (undecoded), without the "?"
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 startedMicros = 0; // when the request had fully arrived
    qint64 endedMicros = -1;  // when the answer was sent or the connection ended; -1 before
    bool answered = false;    // the whole answer was sent
    int connection = 0;       // serial number of the connection it came on, from 1

    // Case-insensitive; the first value when repeated, empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    bool ended() const { return endedMicros >= 0; }
};

class HttpTestServer : public QObject {
public:
    // Listens on 127.0.0.1 at once, on a port the system picks; throws StateError if it cannot.
    explicit HttpTestServer(QObject *parent = nullptr);
    // The same on a given port (0: the system picks).
    explicit HttpTestServer(quint16 port, QObject *parent = nullptr);
    // HTTPS with the configuration's certificate and key; url() gives https addresses.
    explicit HttpTestServer(const QSslConfiguration &tls, QObject *parent = nullptr);
    ~HttpTestServer() override;

    quint16 port() const;
    // `pathAndQuery` is taken as encoded, e.g. "/a?x=%2B".
    QUrl url(const QByteArray &pathAndQuery = "/") const;

    // Sets or replaces a route (query ignored); unknown routes get 404. With a list, request n
    // gets answer n and the last one repeats. Throws ArgumentError for an answer that cannot be
    // sent (a length announced for a body of unknown size, a chunk size below 1).
    void route(const QByteArray &method, const QByteArray &path, const HttpAnswer &answer);
    void route(const QByteArray &method, const QByteArray &path, const QList<HttpAnswer> &answers);
    // Sets or replaces a route whose answer is chosen for each request (by its query, say).
    using Chooser = std::function<HttpAnswer(const HttpRequestRecord &request)>;
    void routeBy(const QByteArray &method, const QByteArray &path, Chooser choose);
    void removeRoute(const QByteArray &method, const QByteArray &path);
    // A route for every path that starts with `prefix` and has no route of its own; the longest
    // prefix wins.
    void routeUnder(const QByteArray &method, const QByteArray &prefix, Chooser choose);

    // Times of the records; the system clock unless set (not owned).
    void setClock(const Clock *clock);

    QList<HttpRequestRecord> requests() const;
    QList<HttpRequestRecord> requests(const QByteArray &path) const;
    // Pumps the event loop until that many requests (in all, or on the path) have arrived.
    bool waitForRequests(int count, int timeoutMs = 5000) const;
    bool waitForRequests(const QByteArray &path, int count, int timeoutMs = 5000) const;
    // Requests of a route in flight now, and the most there were at once.
    int inFlight(const QByteArray &method, const QByteArray &path) const;
    int maxInFlight(const QByteArray &method, const QByteArray &path) const;
    int connectionCount() const { return m_connectionCount; }

private:
    friend class detail::HttpConnection;
    struct Route {
        QList<HttpAnswer> answers;
        int served = 0;
        Chooser choose;
    };
    struct Flight {
        int now = 0;
        int most = 0;
    };

    void accept();
    HttpAnswer answerFor(const HttpRequestRecord &request);
    qsizetype addRecord(HttpRequestRecord record);
    void endRecord(qsizetype index, bool answered);
    qint64 now() const;

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    SystemClock m_systemClock;
    const Clock *m_clock = &m_systemClock;
    QHash<QByteArray, Route> m_routes;
    QList<std::pair<QByteArray, Chooser>> m_prefixRoutes; // method + ' ' + prefix
    QHash<QByteArray, Flight> m_flights;
    QList<HttpRequestRecord> m_records;
    QList<detail::HttpConnection *> m_connections;
    int m_connectionCount = 0;
};

} // namespace telvora::test

/*
 * A local HTTP server is given scripted answers, and a Qt network client checks what arrives and
 * what the server recorded. Server and client usually share the test thread, so waiting is done by
 * pumping the event loop; blocking it would stop both. Replies are copied into a plain struct
 * before their manager goes away. The tests cover ways of sending a body, stalls, aborted answers,
 * gates that hold answers back, request records and reuse of connections.
 */
#include "base/workers.h"
#include "support/async.h"
#include "support/http_test_server.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace telvora;
using namespace telvora::test;

namespace {

// Holds plain values only, so it can outlive the reply and its manager and cross from a worker to
// the test thread.
struct Fetched {
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray transferEncoding;
};

// Must run while the reply's manager is alive, since the manager owns the reply. It also uses up
// the body: readAll leaves nothing for a second call.
Fetched collect(QNetworkReply *reply)
{
    Fetched out;
    out.finished = reply->isFinished();
    out.error = reply->error();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply is already closed, and reading a closed device yields only a warning.
    out.body = reply->isOpen() ? reply->readAll() : QByteArray();
    out.transferEncoding = reply->rawHeader("Transfer-Encoding");
    return out;
}

// A custom request takes the method as bytes, so GET and POST go the same way. The caller gets a
// reply that belongs to the manager and must not be used after it.
QNetworkReply *send(QNetworkAccessManager &nam, const QNetworkRequest &request,
                    const QByteArray &method = "GET", const QByteArray &body = {})
{
    nam.setProxy(QNetworkProxy::NoProxy);
    return nam.sendCustomRequest(request, method, body);
}

// One request on the calling thread's loop (the test thread or a worker's).
Fetched fetch(const QNetworkRequest &request, const QByteArray &method = "GET", const QByteArray &body = {})
{
    QNetworkAccessManager nam;
    QNetworkReply *reply = send(nam, request, method, body);
    pumpUntil([reply] { return reply->isFinished(); });
    return collect(reply);
}

// The same from a worker thread with its own manager, the server's thread staying responsive.
Fetched fetchInWorker(const QNetworkRequest &request)
{
    // The server answers from this thread's event loop, so the loop is pumped until the worker is
    // done. Calling result() straight away would block the loop while the worker waits for an
    // answer from it.
    QFuture<Fetched> future = runInWorker([request] { return fetch(request); });
    pumpUntil([&future] { return future.isFinished(); }, 30'000);
    return future.result();
}

// The i / 251 term keeps the pattern from repeating after 256 bytes: byte 0 is 0, but byte 256 is
// (7936 + 1) & 0xff = 1. A block that is lost, doubled or moved by 256 therefore shows up in a
// comparison.
char byteAt(qint64 i)
{
    return char((i * 31 + i / 251) & 0xff);
}

// A byte depends only on its absolute offset, so pieces made separately join up to the same bytes
// as one long call. The buffer starts uninitialized; the loop has to fill all of it.
QByteArray patterned(qint64 offset, qint64 length)
{
    QByteArray out(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        out[i] = byteAt(offset + i);
    return out;
}

// An empty transferEncoding means that the reply must not carry that header.
struct BodyCase {
    const char *name;
    QByteArray expected;
    HttpAnswer answer;
    bool inWorker;
    QByteArray transferEncoding;
};

} // namespace

TEST(HttpTestServer, BodyArrivesWholeWhateverTheTransfer)
{
    constexpr qint64 large = 3 * 1024 * 1024 + 17;
    // Pieces 0 to 2 give bytes 0 to 1499, piece 3 is empty, and pieces 4 to 7 give bytes 2000 to
    // 3999. That is why the expected body has a gap from 1500 to 1999. Returning nullopt ends the
    // body; an empty piece must not, although a chunk of size zero would end it on the wire.
    const auto produced = [](qint64 i) -> std::optional<QByteArray> {
        if (i >= 8)
            return std::nullopt;
        return i == 3 ? QByteArray() : patterned(i * 500, 500); // an empty piece is skipped
    };
    const BodyCase cases[] = {
        {"one-byte chunks", patterned(0, 300), HttpAnswer::bytes(patterned(0, 300)).chunked({1}), false,
         "chunked"},
        {"uneven chunks with pauses", patterned(0, 5000),
         HttpAnswer::bytes(patterned(0, 5000)).chunked({7, 1, 3000, 13}).delayChunks(2), false, "chunked"},
        {"produced pieces", patterned(0, 1500) + patterned(2000, 2000), HttpAnswer::produced(produced), false,
         "chunked"},
        {"large generated body, client in a worker", patterned(0, large),
         HttpAnswer::generated(large, patterned).chunked({65536, 1000}), true, "chunked"},
        {"until close", patterned(0, 70000), HttpAnswer::generated(70000, patterned).untilClose(), false, ""},
    };
    for (const BodyCase &c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server;
        server.route("GET", "/body", c.answer);
        const QNetworkRequest request(server.url("/body"));
        const Fetched got = c.inWorker ? fetchInWorker(request) : fetch(request);
        ASSERT_TRUE(got.finished);
        EXPECT_EQ(got.error, QNetworkReply::NoError);
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(got.transferEncoding, c.transferEncoding);
        EXPECT_EQ(got.body.size(), c.expected.size());
        // Compared as a bool, because a failed EXPECT_EQ would print both bodies, up to 3 MB each.
        EXPECT_TRUE(got.body == c.expected);
    }
}

TEST(HttpTestServer, StallTripsTheInactivityTimeOut)
{
    // The answer is built by a function because each case gets a fresh gate, which exists only
    // once the loop runs.
    struct StallCase {
        const char *name;
        std::function<HttpAnswer(const HttpGate &)> answer;
        int releaseAfterMs; // -1: never
    };
    const StallCase cases[] = {
        {"silent before the headers", [](const HttpGate &g) { return HttpAnswer::bytes("x").heldBy(g); }, -1},
        {"silent after the headers",
         [](const HttpGate &) { return HttpAnswer::bytes(QByteArray(1000, 'a')).stallAfter(0); }, -1},
        {"silent mid-body",
         [](const HttpGate &) { return HttpAnswer::bytes(QByteArray(1000, 'a')).chunked({64}).stallAfter(100); },
         -1},
        {"released before the time-out",
         [](const HttpGate &g) { return HttpAnswer::bytes(QByteArray(1000, 'a')).stallAfter(100, g); }, 20},
    };
    for (const StallCase &c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server;
        HttpGate gate;
        server.route("GET", "/slow", c.answer(gate));
        // The timer keeps its own copy of the gate, and releasing that copy frees the answer held
        // by the original, so copies share one state. At 20 ms this comes well before the 200 ms
        // time-out.
        if (c.releaseAfterMs >= 0)
            QTimer::singleShot(c.releaseAfterMs, [gate]() mutable { gate.release(); });
        QNetworkRequest request(server.url("/slow"));
        // The limit is on time without progress, not on the whole transfer.
        request.setTransferTimeout(200);
        const Fetched got = fetch(request);
        ASSERT_TRUE(got.finished);
        // The client can finish before the server has noticed, so the record needs its own wait.
        // While the list is still empty, value(0) gives a default record, where first() would not
        // be valid.
        ASSERT_TRUE(pumpUntil([&server] { return server.requests().value(0).ended(); }));
        if (c.releaseAfterMs >= 0) {
            EXPECT_EQ(got.error, QNetworkReply::NoError);
            EXPECT_EQ(got.body, QByteArray(1000, 'a'));
            EXPECT_TRUE(server.requests().first().answered);
        } else {
            EXPECT_TRUE(got.error == QNetworkReply::OperationCanceledError
                        || got.error == QNetworkReply::TimeoutError)
                << got.error;
            EXPECT_FALSE(server.requests().first().answered);
        }
    }
}

TEST(HttpTestServer, AbortMidBodyIsAFailure)
{
    const QByteArray body = patterned(0, 2000);
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with a length");
        HttpTestServer server;
        // The cut at 500 falls inside the fourth piece, since three pieces make 384 bytes and four
        // make 512. The client can notice it either way: fewer bytes than the stated length, or no
        // final chunk.
        HttpAnswer answer = HttpAnswer::bytes(body).inPieces({128}).abortAfter(500);
        if (chunked)
            answer.chunked();
        server.route("GET", "/cut", answer);
        const Fetched got = fetch(QNetworkRequest(server.url("/cut")));
        ASSERT_TRUE(got.finished);
        EXPECT_NE(got.error, QNetworkReply::NoError);
        EXPECT_LE(got.body.size(), 500);
        ASSERT_TRUE(pumpUntil([&server] { return server.requests().value(0).ended(); }));
        EXPECT_FALSE(server.requests().first().answered);
    }
}

TEST(HttpTestServer, GateHoldsConcurrentAnswersUntilReleased)
{
    HttpTestServer server;
    HttpGate gate;
    server.route("GET", "/held", HttpAnswer::bytes("done", "text/plain").heldBy(gate));
    QNetworkAccessManager nam;
    QNetworkReply *first = send(nam, QNetworkRequest(server.url("/held?n=1")));
    QNetworkReply *second = send(nam, QNetworkRequest(server.url("/held?n=2")));

    // Both requests must have reached the gate first; otherwise the checks below could pass merely
    // because nothing had arrived yet.
    ASSERT_TRUE(pumpUntil([&gate] { return gate.waiting() == 2; }));
    // A condition that is never true simply runs the loop for 50 ms, time in which an answer sent
    // too early would show.
    pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(first->isFinished());
    EXPECT_FALSE(second->isFinished());
    EXPECT_EQ(server.inFlight("GET", "/held"), 2);

    gate.release();
    ASSERT_TRUE(pumpUntil([&] { return first->isFinished() && second->isFinished(); }));
    for (QNetworkReply *reply : {first, second}) {
        EXPECT_EQ(reply->error(), QNetworkReply::NoError);
        EXPECT_EQ(reply->readAll(), "done");
    }
    EXPECT_EQ(server.maxInFlight("GET", "/held"), 2);
    EXPECT_EQ(server.inFlight("GET", "/held"), 0);
    // The first connection is busy with a held answer, so the second request needs one of its own.
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST(HttpTestServer, RecordsWhatTheClientSent)
{
    HttpTestServer server;
    server.route("POST", "/submit", HttpAnswer::json(R"({"ok":true})").withStatus(201));
    // The escaped plus sign must come back from the record still as %2B, which shows that the
    // query is stored undecoded.
    QNetworkRequest request(server.url("/submit?a=1&b=%2B"));
    request.setRawHeader("X-Probe", "Yes");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    const Fetched got = fetch(request, "POST", "name=x&v=%20");
    EXPECT_EQ(got.status, 201);
    EXPECT_EQ(got.body, R"({"ok":true})");

    ASSERT_TRUE(server.waitForRequests("/submit", 1));
    const HttpRequestRecord record = server.requests("/submit").first();
    EXPECT_EQ(record.method, "POST");
    EXPECT_EQ(record.path, "/submit");
    EXPECT_EQ(record.query, "a=1&b=%2B");
    EXPECT_EQ(record.header("x-probe"), "Yes");
    EXPECT_EQ(record.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(record.body, "name=x&v=%20");
    EXPECT_TRUE(record.answered);
    // Equal times are allowed, as both can fall in the same microsecond.
    EXPECT_LE(record.startedMicros, record.endedMicros);
}

TEST(HttpTestServer, SequencesRouteChangesAndKeepAlive)
{
    HttpTestServer server;
    server.route("GET", "/retry", QList<HttpAnswer>{HttpAnswer::status(503), HttpAnswer::bytes("ok")});
    QNetworkAccessManager nam;
    // All calls share one manager, because open connections are kept and reused per manager.
    const auto get = [&](const QByteArray &path, bool close = false) {
        QNetworkRequest request(server.url(path));
        if (close)
            request.setRawHeader("Connection", "close");
        QNetworkReply *reply = send(nam, request);
        pumpUntil([reply] { return reply->isFinished(); });
        return collect(reply);
    };
    EXPECT_EQ(get("/retry").status, 503);
    EXPECT_EQ(get("/retry").body, "ok");
    EXPECT_EQ(get("/retry?again").body, "ok"); // the last answer repeats
    EXPECT_EQ(get("/missing").status, 404);
    // Setting the route again replaces the whole sequence, including its repeating last answer.
    server.route("GET", "/retry", HttpAnswer::status(410));
    EXPECT_EQ(get("/retry", true).status, 410);
    // Five requests so far, the 404 among them, have used the same connection.
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(get("/retry").status, 410);
    EXPECT_EQ(server.connectionCount(), 2); // the server closed the first one as asked
    // Three answers came from the sequence and two were 410. The request with a query counts under
    // its path, the one for /missing does not.
    EXPECT_EQ(server.requests("/retry").size(), 5);
}

/*
 * Drives the HTTP client against a local test server whose routes are scripted to chunk, delay,
 * stall, cut or hold their answers. A typical test sets up a route, starts a get, send or stream
 * task, runs it to its end with runTask, then checks the response or the error and often the
 * requests the server recorded. Gates hold answers back so that a test can look at a transfer
 * while it is under way. Many time-outs and sizes are chosen in pairs, so that one limit alone can
 * explain the result; changing one number usually means recomputing its partner.
 */
#include "base/task_wait.h"
#include "base/workers.h"
#include "base/http_client.h"
#include "support/async.h"
#include "support/hostile_answers.h"
#include "support/http_test_server.h"
#include "support/pending_task.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace telvora;
using telvora::test::HttpAnswer;
using telvora::test::HttpGate;
using telvora::test::HttpTestServer;
using telvora::test::runTask;

namespace {

QString address(const HttpTestServer &server, const char *path)
{
    return server.url(path).toString();
}

// Runs the task and turns its outcome into text, so one comparison checks both the error type and
// its message. Error is tried first because handlers match in order. Another exception comes back
// prefixed with "other error: " and a success as "no error", so a failed comparison shows what
// really happened.
template <typename Error>
QString failureOf(QCoro::Task<HttpResponse> task)
{
    try {
        runTask(std::move(task));
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("other error: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(HttpClient, DecodesJsonByMediaTypeAndTextOtherwise)
{
    HttpTestServer server;
    server.route("GET", "/json", HttpAnswer::json(R"({"a":[1,2]})"));
    // The +json suffix counts as JSON just as application/json does, and the charset parameter
    // after the semicolon does not get in the way.
    server.route("GET", "/problem", HttpAnswer::bytes(R"({"a":1})", "application/problem+json; charset=utf-8"));
    // The body is valid JSON, but the media type decides: the client hands it over as text without
    // looking at the content.
    server.route("GET", "/html", HttpAnswer::bytes(R"({"a":1})", "text/html"));
    // Byte E9 is é in ISO-8859-1, so the right text comes out only if the declared charset is
    // used.
    server.route("GET", "/latin", HttpAnswer::bytes("caf\xe9", "text/plain; charset=ISO-8859-1"));
    // With no charset named, the bytes are read as UTF-8. Neither E9 followed by a space nor FF is
    // a valid sequence, so each becomes one U+FFFD and the text around them survives.
    server.route("GET", "/broken", HttpAnswer::bytes("caf\xe9 \xff", "text/plain"));
    // A body declared as JSON that does not parse is a FormatError; it does not fall back to text.
    server.route("GET", "/badjson", HttpAnswer::json("{nope"));
    HttpClient client;

    const HttpResponse json = runTask(client.get(address(server, "/json")));
    ASSERT_TRUE(json.isJson);
    EXPECT_EQ(json.json.toObject().value(QStringLiteral("a")).toArray().size(), 2);
    EXPECT_TRUE(runTask(client.get(address(server, "/problem"))).isJson);

    const HttpResponse html = runTask(client.get(address(server, "/html")));
    EXPECT_FALSE(html.isJson);
    EXPECT_EQ(html.text, QStringLiteral(R"({"a":1})"));
    EXPECT_EQ(runTask(client.get(address(server, "/latin"))).text, QStringLiteral("caf\u00e9"));
    EXPECT_EQ(runTask(client.get(address(server, "/broken"))).text, QStringLiteral("caf\ufffd \ufffd"));
    EXPECT_EQ(failureOf<FormatError>(client.get(address(server, "/badjson"))), QStringLiteral("The answer is not valid JSON."));
}

TEST(HttpClient, StatusOutsideSuccessRaisesAStatusError)
{
    HttpTestServer server;
    server.route("GET", "/gone", HttpAnswer::status(404, "nothing here"));
    HttpClient client;
    try {
        // The query carries a password, and the exact match on "HTTP 404" below shows that nothing
        // of the request gets into the message.
        runTask(client.get(address(server, "/gone"), {{QStringLiteral("password"), QStringLiteral("secret")}}));
        FAIL() << "no error";
    } catch (const HttpStatusError &e) {
        EXPECT_EQ(e.status(), 404);
        EXPECT_EQ(e.message(), QStringLiteral("HTTP 404"));
        // The server's own words stay available to the caller, but apart from the message.
        EXPECT_EQ(e.body(), QByteArray("nothing here"));
    }
    // An unknown route is a 404 too.
    EXPECT_EQ(failureOf<HttpStatusError>(client.get(address(server, "/none"))), QStringLiteral("HTTP 404"));
}

TEST(HttpClient, StreamDeliversEveryByteInOrder)
{
    const qint64 size = 3'000'000;
    // Each byte depends only on its absolute offset: offset 25 gives 25 % 23 = 2, the letter c.
    // The period of 23 divides none of the chunk sizes, so a lost or repeated chunk shows;
    // dropping 65536 bytes, for instance, shifts the letters by 9. The server generates the body
    // with the same function.
    auto pattern = [](qint64 offset, qint64 length) {
        QByteArray piece(length, Qt::Uninitialized);
        for (qint64 i = 0; i < length; ++i)
            piece[i] = char('a' + (offset + i) % 23);
        return piece;
    };
    HttpTestServer server;
    server.route("GET", "/big", HttpAnswer::generated(size, pattern, "application/json").chunked({1, 7, 3, 65536}));
    HttpClient client;
    qint64 received = 0;
    bool inOrder = true;
    int chunks = 0;
    HttpRequest request;
    request.url = address(server, "/big");
    const HttpResponse head = runTask(client.stream(request, [&](const QByteArray &chunk) {
        // The expected piece is computed from the count before this chunk is added, so the check
        // does not care where the client cuts its chunks, only that they join up.
        inOrder = inOrder && chunk == pattern(received, chunk.size());
        received += chunk.size();
        ++chunks;
    }));
    EXPECT_EQ(head.status, 200);
    // Streamed bytes go to the handler alone; the returned response carries the status and headers
    // but no copy of the body.
    EXPECT_TRUE(head.body.isEmpty());
    EXPECT_EQ(received, size);
    EXPECT_TRUE(inOrder);
    EXPECT_GT(chunks, 1);
}

TEST(HttpClient, ThrowingChunkHandlerCancelsTheTransfer)
{
    HttpTestServer server;
    // The producer never reports an end, so this test finishes only if the exception from the
    // handler really stops the transfer.
    server.route("GET", "/endless", HttpAnswer::produced([](qint64) { return std::optional<QByteArray>(QByteArray(4096, 'x')); }));
    HttpClient client;
    HttpRequest request;
    request.url = address(server, "/endless");
    int calls = 0;
    EXPECT_THROW(runTask(client.stream(request,
                                       [&](const QByteArray &) {
                                           if (++calls == 3)
                                               throw FormatError(QStringLiteral("bad element"));
                                       })),
                 FormatError);
    // Still three after the task has ended: no further chunk is delivered once the handler has
    // thrown.
    EXPECT_EQ(calls, 3);
}

TEST(HttpClient, InactivityTimeOutAndTotalLimit)
{
    HttpTestServer server;
    // 100 of the 10,000 bytes arrive and then nothing more, so the inactivity time-out has to work
    // in the middle of a body as well as before the headers.
    server.route("GET", "/stall", HttpAnswer::bytes(QByteArray(10'000, 'x')).stallAfter(100));
    server.route("GET", "/silent", HttpAnswer::bytes("late").delayHeaders(2'000));
    // 2,000 bytes in pieces of 100 make 20 pieces, 60 ms apart, so about 1.2 s in all. That is far
    // over the 300 ms total limit used below, while each gap is far under the 500 ms inactivity
    // time-out.
    server.route("GET", "/slow", HttpAnswer::bytes(QByteArray(2'000, 'x')).inPieces({100}).delayChunks(60));
    HttpClient client;

    HttpRequest stall;
    stall.url = address(server, "/stall");
    stall.receiveTimeoutMs = 150;
    EXPECT_EQ(failureOf<HttpTimeoutError>(client.send(stall)), QStringLiteral("The server did not answer in time."));

    HttpRequest silent;
    silent.url = address(server, "/silent");
    silent.receiveTimeoutMs = 150;
    EXPECT_EQ(failureOf<HttpTimeoutError>(client.send(silent)), QStringLiteral("The server did not answer in time."));

    // Each piece arrives within the inactivity time-out, but the whole takes longer than the limit.
    HttpRequest slow;
    slow.url = address(server, "/slow");
    slow.receiveTimeoutMs = 500;
    slow.totalLimitMs = 300;
    EXPECT_EQ(failureOf<HttpTimeoutError>(client.send(slow)), QStringLiteral("The server did not answer in time."));
    // The same request without the total limit succeeds, which shows that the limit, and not the
    // pauses between pieces, ended the previous one.
    slow.totalLimitMs.reset();
    EXPECT_EQ(runTask(client.send(slow)).text.size(), 2'000);
}

TEST(HttpClient, AbortMidBodyIsAConnectionFailure)
{
    HttpTestServer server;
    // The connection breaks after 1,000 of 50,000 bytes. A short body must not pass for a complete
    // answer.
    server.route("GET", "/cut", HttpAnswer::bytes(QByteArray(50'000, 'x')).abortAfter(1'000));
    HttpClient client;
    EXPECT_NE(failureOf<HttpConnectionError>(client.get(address(server, "/cut"))), QStringLiteral("no error"));
    HttpRequest request;
    request.url = address(server, "/cut");
    qint64 got = 0;
    EXPECT_THROW(runTask(client.stream(request, [&](const QByteArray &c) { got += c.size(); })), HttpConnectionError);
    // A streamed transfer may already have handed over what came before the break, so consumers
    // must be ready for a partial body followed by an error.
    EXPECT_LE(got, 1'000);
}

TEST(HttpClient, QueryIsEncodedInOrderWithPlusAndAmpersand)
{
    HttpTestServer server;
    server.route("GET", "/player_api.php", HttpAnswer::json("{}"));
    HttpClient client;
    runTask(client.get(address(server, "/player_api.php"),
                       {{QStringLiteral("username"), QStringLiteral("bob smith")},
                        {QStringLiteral("password"), QStringLiteral("a+b&c=d/é")},
                        {QStringLiteral("action"), QStringLiteral("get_live_streams")}}));
    const auto records = server.requests("/player_api.php");
    ASSERT_EQ(records.size(), 1);
    // A space is sent as %20, not as a plus sign, and a plus in a value as %2B, so a server that
    // reads + as a space still gets the right password. The é is sent as its two UTF-8 bytes, C3
    // A9. Parameters keep the order they were given in.
    EXPECT_EQ(records[0].query, QByteArray("username=bob%20smith&password=a%2Bb%26c%3Dd%2F%C3%A9&action=get_live_streams"));
    // Splitting at & is sound because the one inside the password is escaped. The nine characters
    // skipped are "password=".
    EXPECT_EQ(QUrl::fromPercentEncoding(records[0].query.split('&')[1].mid(9)), QStringLiteral("a+b&c=d/é"));
}

TEST(HttpClient, OnlyHttpAndHttpsAddressesAreOpened)
{
    HttpClient client;
    // Covers local files, Qt resources, inline data, another network scheme and text with no
    // scheme. All get the same fixed message, which does not repeat the address.
    for (const char *url : {"file:///etc/passwd", "qrc:/telvora/shell/Main.qml", "data:text/plain,hi", "ftp://h/x", "", "nonsense"})
        EXPECT_EQ(failureOf<HttpAddressError>(client.get(QString::fromUtf8(url))),
                  QStringLiteral("Only http and https addresses can be opened."))
            << url;
}

TEST(HttpClient, ErrorTextsNeverHoldTheAddress)
{
    HttpTestServer server;
    server.route("GET", "/cut", HttpAnswer::bytes(QByteArray(5'000, 'x')).abortAfter(10));
    HttpClient client;
    const QueryParameters secret = {{QStringLiteral("password"), QStringLiteral("hunter2")}};
    // Nothing is expected to listen on port 1, so this fails while connecting; the other request
    // fails in the middle of a body. The two failures arise at different stages, and both messages
    // have to stay free of the address.
    const QString refused = failureOf<HttpConnectionError>(client.get(QStringLiteral("http://127.0.0.1:1/x"), secret));
    const QString cut = failureOf<HttpConnectionError>(client.get(address(server, "/cut"), secret));
    for (const QString &text : {refused, cut}) {
        EXPECT_FALSE(text.contains(QStringLiteral("hunter2"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.1"))) << text.toStdString();
        // Without this check a request that unexpectedly succeeded would pass, since "no error"
        // contains neither of the forbidden texts.
        EXPECT_NE(text, QStringLiteral("no error"));
    }
}

TEST(HttpClient, WorksInsideAWorkerWithItsOwnClient)
{
    HttpTestServer server;
    HttpGate gate;
    server.route("GET", "/list", HttpAnswer::bytes("#EXTM3U\n").heldBy(gate).chunked({2}));
    const QString url = address(server, "/list");
    // The client is created inside the worker, so it lives on the thread that uses it, and
    // waitForTask blocks that worker until the transfer ends. The address is captured by value, so
    // the worker does not touch the server object.
    QFuture<QString> future = runInWorker([url] {
        HttpClient client;
        return waitForTask(client.get(url)).text;
    });
    ASSERT_TRUE(server.waitForRequests(1));
    // The request has arrived but the gate still holds the answer, so a finished future here would
    // mean that the worker did not wait for it.
    EXPECT_FALSE(future.isFinished());
    gate.release();
    ASSERT_TRUE(telvora::test::pumpUntil([&] { return future.isFinished(); }));
    EXPECT_EQ(future.result(), QStringLiteral("#EXTM3U\n"));
}

TEST(HttpClient, RedirectsOnlyAsAllowed)
{
    HttpTestServer server;
    server.route("GET", "/old", HttpAnswer::status(302).withHeader("Location", server.url("/new").toEncoded()));
    server.route("GET", "/new", HttpAnswer::bytes("moved"));
    HttpClient client;
    HttpRequest request;
    request.url = address(server, "/old");
    EXPECT_EQ(runTask(client.send(request)).text, QStringLiteral("moved"));
    request.redirects = RedirectPolicy::None;
    // With redirects off, the 302 is treated like any other status outside the success range.
    EXPECT_EQ(failureOf<HttpStatusError>(client.send(request)), QStringLiteral("HTTP 302"));
}

// Credentials go only where they were sent: a redirect to another origin (here another port)
// carries no Authorization, Cookie or Proxy-Authorization, one on the same origin keeps them,
// and both keep the other headers.
TEST(HttpClient, RedirectToAnotherOriginDropsTheCredentials)
{
    HttpTestServer here;
    HttpTestServer there;
    here.route("GET", "/away", HttpAnswer::status(302).withHeader("Location", there.url("/landed").toEncoded()));
    // A relative Location is resolved against the address just requested, so this redirect stays
    // on the first server.
    here.route("GET", "/near", HttpAnswer::status(307).withHeader("Location", "/landed"));
    for (HttpTestServer *server : {&here, &there})
        server->route("GET", "/landed", HttpAnswer::bytes("landed"));
    const QList<QByteArray> credentials = {"Authorization", "Cookie", "Proxy-Authorization"};
    struct Row {
        const char *path;
        HttpTestServer *landing;
        bool keepsCredentials;
    };
    for (const Row &r : {Row{"/away", &there, false}, Row{"/near", &here, true}}) {
        SCOPED_TRACE(r.path);
        HttpClient client;
        HttpRequest request;
        request.url = address(here, r.path);
        // The lower-case "cookie" is deliberate input: header names are case-insensitive, so the
        // client has to recognise the credential whatever its spelling.
        request.headers = {{"Authorization", "Bearer secret"}, {"cookie", "session=1"},
                           {"Proxy-Authorization", "Basic cHJveHk="}, {"X-Client", "telvora"}};
        EXPECT_EQ(runTask(client.send(request)).text, QStringLiteral("landed"));
        // Each row lands on a different server, so one request is the right count for both rows.
        ASSERT_EQ(r.landing->requests("/landed").size(), 1);
        const auto landed = r.landing->requests("/landed").first();
        for (const QByteArray &name : credentials)
            EXPECT_EQ(landed.hasHeader(name), r.keepsCredentials) << name.toStdString();
        EXPECT_EQ(landed.header("X-Client"), "telvora");
        // The first hop did receive the credentials. This tells "dropped at the redirect" apart
        // from "never sent at all".
        EXPECT_EQ(here.requests(r.path).first().header("Authorization"), "Bearer secret");
    }
}

TEST(HttpClient, SlowStreamConsumerHoldsTheServerBack)
{
    // Far more than the socket buffers of both ends can hold.
    const qint64 size = 96 << 20;
    std::atomic<qint64> produced{0};
    HttpTestServer server;
    server.route("GET", "/films", HttpAnswer::generated(size, [&](qint64 offset, qint64 length) {
        // Keeps the highest offset generated so far, which is how far the server has got with the
        // body.
        produced = std::max<qint64>(produced, offset + length);
        return QByteArray(length, 'f');
    }, "application/json").chunked({65536}));
    const QString url = address(server, "/films");
    std::atomic<bool> paused{true};
    std::atomic<qint64> received{0};
    // The consumer has to run in a worker because its handler blocks while paused is set; on the
    // test's thread it would keep the lines below from ever clearing the flag.
    QFuture<int> future = runInWorker([url, &paused, &received] {
        HttpClient client;
        HttpRequest request;
        request.url = url;
        return waitForTask(client.stream(request, [&](const QByteArray &chunk) {
                                while (paused)
                                    QThread::msleep(1);
                                received += chunk.size();
                            })).status;
    });
    ASSERT_TRUE(server.waitForRequests(1));
    // While the consumer sits on its first chunk, the server's writes wait: the answer is
    // neither sent whole nor buffered whole by the client.
    telvora::test::pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(server.requests("/films").first().ended());
    // A quarter of the size is 24 MB, which leaves room for socket buffers on both ends while
    // still failing if the client kept reading ahead of its consumer.
    EXPECT_LT(produced.load(), size / 4);
    paused = false;
    ASSERT_TRUE(telvora::test::pumpUntil([&] { return future.isFinished(); }, 30'000));
    EXPECT_EQ(future.result(), 200);
    // Holding the server back must not lose anything: once the consumer moves again, the whole 96
    // MB arrives.
    EXPECT_EQ(received.load(), size);
}

namespace {

struct StreamCase {
    const char *name;
    HttpAnswer answer;
    QByteArray expected; // the body handed over, or the error answer's body
    int status;          // of the streamed answer, or of the HttpStatusError; 0 for HttpConnectionError
};

} // namespace

TEST(HttpClient, StreamReadsEveryFramingAndStatus)
{
    // 20 characters repeated 400 times, 8,000 bytes in all. The line ends inside are JSON escapes,
    // a backslash and a letter, not raw CR and LF bytes.
    const QByteArray body = QByteArray("[{\"a\":\"x\\r\\n0\\r\\n\"}]").repeated(400);
    // The chunk size of 100000 exceeds the body, so that row sends it as a single chunk. A row
    // with status 0 cannot pass by completing, because the status check after the stream would
    // then compare 200 with 0.
    const QList<StreamCase> cases = {
        {"length", HttpAnswer::bytes(body, "application/json").inPieces({1, 3, 1000}), body, 200},
        {"chunked tiny", HttpAnswer::bytes(body).chunked({1, 2, 5}), body, 200},
        {"chunked big", HttpAnswer::bytes(body).chunked({100000}), body, 200},
        {"until close", HttpAnswer::bytes(body).untilClose().inPieces({17}), body, 200},
        {"empty", HttpAnswer::bytes({}), {}, 200},
        {"empty chunked", HttpAnswer::bytes({}).chunked(), {}, 200},
        {"no content", HttpAnswer::status(204), {}, 204},
        {"error body", HttpAnswer::status(403, "{\"user_info\":{\"auth\":0}}").chunked({3}), "{\"user_info\":{\"auth\":0}}", 403},
        {"cut length", HttpAnswer::bytes(body).abortAfter(100), {}, 0},
        {"cut chunked", HttpAnswer::bytes(body).chunked({50}).abortAfter(100), {}, 0},
        {"bad length", HttpAnswer::bytes(body).withHeader("Content-Length", "x"), {}, 0},
    };
    for (const StreamCase &c : cases) {
        HttpTestServer server;
        server.route("GET", "/x", c.answer);
        HttpClient client;
        HttpRequest request;
        request.url = address(server, "/x");
        request.query = {{QStringLiteral("password"), QStringLiteral("a+b&c")}};
        QByteArray got;
        try {
            const HttpResponse head = runTask(client.stream(request, [&](const QByteArray &chunk) { got += chunk; }));
            EXPECT_EQ(head.status, c.status) << c.name;
            EXPECT_EQ(got, c.expected) << c.name;
        } catch (const HttpStatusError &e) {
            EXPECT_EQ(e.status(), c.status) << c.name;
            EXPECT_EQ(e.body(), c.expected) << c.name;
            // The body of an error answer travels in the exception only. A consumer parsing the
            // stream never sees it mixed with real data.
            EXPECT_TRUE(got.isEmpty()) << c.name;
        } catch (const HttpConnectionError &e) {
            EXPECT_EQ(c.status, 0) << c.name << " " << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("127.0.0.1"))) << c.name;
        }
        const auto records = server.requests("/x");
        // Exactly one request in every row, also in those that were cut: a stream that broke is
        // not quietly started again.
        ASSERT_EQ(records.size(), 1) << c.name;
        EXPECT_EQ(records[0].query, QByteArray("password=a%2Bb%26c")) << c.name;
        EXPECT_EQ(records[0].header("User-Agent"), client.options().userAgent) << c.name;
        // The request offers no compression, so the server has no reason to encode the streamed
        // bytes.
        EXPECT_FALSE(records[0].hasHeader("Accept-Encoding")) << c.name;
    }
}

TEST(HttpClient, StreamTimeOutsAndRedirects)
{
    HttpTestServer server;
    server.route("GET", "/stall", HttpAnswer::bytes(QByteArray(10'000, 'x')).stallAfter(100));
    server.route("GET", "/silent", HttpAnswer::bytes("late").delayHeaders(2'000));
    server.route("GET", "/slow", HttpAnswer::bytes(QByteArray(2'000, 'x')).inPieces({100}).delayChunks(60));
    server.route("GET", "/old", HttpAnswer::status(302).withHeader("Location", "/new?b=1"));
    // The same server and port under another host name, which is enough to make it another origin.
    server.route("GET", "/elsewhere", HttpAnswer::status(301).withHeader("Location", "http://localhost:" + QByteArray::number(server.port()) + "/new"));
    // Redirects to itself for ever, so the client must give up after some number of hops instead
    // of following them all.
    server.route("GET", "/loop", HttpAnswer::status(307).withHeader("Location", "/loop"));
    server.route("GET", "/new", HttpAnswer::bytes("moved"));
    HttpClient client;
    // Streams a path after tune has adjusted the request, and returns either the collected body or
    // "error: " with the message, so each case below fits in one comparison. The handler holds a
    // share of the buffer, which therefore lives as long as the handler does.
    auto streamed = [&](const char *path, auto tune) {
        HttpRequest request;
        request.url = address(server, path);
        tune(request);
        auto body = std::make_shared<QByteArray>();
        QCoro::Task<HttpResponse> task = client.stream(request, [body](const QByteArray &chunk) { *body += chunk; });
        try {
            runTask(std::move(task));
            return QString::fromLatin1(*body);
        } catch (const AppError &e) {
            return QStringLiteral("error: ") + e.message();
        }
    };
    const QString timedOut = QStringLiteral("error: The server did not answer in time.");
    EXPECT_EQ(streamed("/stall", [](HttpRequest &r) { r.receiveTimeoutMs = 150; }), timedOut);
    EXPECT_EQ(streamed("/silent", [](HttpRequest &r) { r.receiveTimeoutMs = 150; }), timedOut);
    EXPECT_EQ(streamed("/slow", [](HttpRequest &r) { r.receiveTimeoutMs = 500; r.totalLimitMs = 300; }), timedOut);
    // About 1.2 s of transfer with gaps of 60 ms: it passes as long as the inactivity time-out
    // starts afresh with each piece.
    EXPECT_EQ(streamed("/slow", [](HttpRequest &r) { r.receiveTimeoutMs = 500; }).size(), 2'000);

    EXPECT_EQ(streamed("/old", [](HttpRequest &) {}), QStringLiteral("moved"));
    // The query comes from the Location header and survives the hop.
    EXPECT_EQ(server.requests("/new").last().query, QByteArray("b=1"));
    EXPECT_EQ(streamed("/old", [](HttpRequest &r) { r.redirects = RedirectPolicy::SameOrigin; }), QStringLiteral("moved"));
    EXPECT_EQ(streamed("/old", [](HttpRequest &r) { r.redirects = RedirectPolicy::None; }), QStringLiteral("error: HTTP 302"));
    EXPECT_EQ(streamed("/elsewhere", [](HttpRequest &) {}), QStringLiteral("moved"));
    EXPECT_EQ(streamed("/elsewhere", [](HttpRequest &r) { r.redirects = RedirectPolicy::SameOrigin; }),
              QStringLiteral("error: Redirect refused."));
    // A loop is reported with the same message as a redirect that the policy forbids.
    EXPECT_EQ(streamed("/loop", [](HttpRequest &) {}), QStringLiteral("error: Redirect refused."));
}

// A stream's head handler learns the address that answered (after redirects) once, before the
// first chunk; an error answer never reaches it.
TEST(HttpClient, StreamTellsTheAnsweringAddressBeforeTheFirstChunk)
{
    HttpTestServer server;
    server.route("GET", "/old", HttpAnswer::status(302).withHeader("Location", "/lists/new?b=1"));
    server.route("GET", "/lists/new", HttpAnswer::bytes("body").chunked({2}));
    server.route("GET", "/gone", HttpAnswer::status(404, "missing"));
    HttpClient client;
    for (const char *path : {"/old", "/gone"}) {
        QStringList events;
        HttpRequest request;
        request.url = address(server, path);
        request.onHead = [&](const HttpResponse &head) { events.append(QStringLiteral("head ") + head.url.path()); };
        // However the pieces arrive, they make one "body" event after the head.
        QCoro::Task<HttpResponse> task = client.stream(request, [&](const QByteArray &chunk) {
            // A new entry is started only when the list is empty or ends with the head; later
            // chunks are appended to it. "bo" and "dy" thus give "body", and a chunk that came
            // before the head would stand first in the list and fail the comparison.
            if (events.isEmpty() || events.last().startsWith(QLatin1String("head ")))
                events.append(QString());
            events.last() += QString::fromLatin1(chunk);
        });
        try {
            const HttpResponse response = runTask(std::move(task));
            EXPECT_EQ(response.url, server.url("/lists/new?b=1"));
        } catch (const HttpStatusError &e) {
            // For /gone this is the only entry, which shows that neither the head handler nor the
            // chunk handler was called.
            events.append(QString::number(e.status()));
        }
        EXPECT_EQ(events, QString::fromLatin1(path) == QLatin1String("/old") ? QStringList({"head /lists/new", "body"})
                                                                             : QStringList({"404"}))
            << path;
    }
}

TEST(HttpClient, StreamOverHttpsNeedsATlsPeer)
{
    // A peer answering in clear is refused at the handshake; its answer is never taken.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&] {
        while (QTcpSocket *socket = plain.nextPendingConnection())
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    });
    HttpClient client;
    HttpRequest request;
    request.url = QStringLiteral("https://127.0.0.1:%1/x").arg(plain.serverPort());
    // Long enough that the handshake itself must fail; a time-out would give a different message.
    request.receiveTimeoutMs = 5'000;
    QByteArray got;
    EXPECT_EQ(failureOf<HttpConnectionError>(client.stream(request, [&](const QByteArray &c) { got += c; })),
              QStringLiteral("Secure connection failed."));
    EXPECT_TRUE(got.isEmpty());
}

// Whole answers stop at their size limit, announced or not; error answers are only cut there.
TEST(HttpClient, WholeAnswersStopAtTheSizeLimit)
{
    HttpTestServer server;
    // Exactly at the limit passes and one byte more fails, with the length announced or in chunks.
    const QByteArray limit(1000, 'x');
    server.route("GET", "/exact", HttpAnswer::bytes(limit));
    server.route("GET", "/announced", HttpAnswer::bytes(limit + "y"));
    server.route("GET", "/chunked", HttpAnswer::bytes(limit + "y").chunked({300}));
    server.route("GET", "/large", HttpAnswer::generated(1 << 20, [](qint64, qint64 n) { return QByteArray(n, 'x'); })
                                      .chunked({4096}));
    server.route("GET", "/endless",
                 HttpAnswer::produced([](qint64) { return std::optional<QByteArray>(QByteArray(65536, 'x')); }));
    server.route("GET", "/error", HttpAnswer::bytes(QByteArray(5000, 'e')).withStatus(500));
    HttpClientOptions options;
    options.maxAnswerBytes = 1000;
    options.answerLimitMs = 20'000;
    HttpClient client(options);
    EXPECT_EQ(runTask(client.get(address(server, "/exact"))).body.size(), 1000);
    // An answer sent as fast as the server can, for ever, meets the size limit, not the overall
    // limit (a time-out), however many pieces it takes.
    const struct {
        const char *path;
        qint64 limit;
    } tooLarge[] = {{"/announced", 1000}, {"/chunked", 1000}, {"/large", 1000}, {"/endless", qint64(32) << 20}};
    for (const auto &c : tooLarge) {
        // Each row gets its own limit. The endless answer is allowed 32 MB, which is 512 pieces of
        // 65536 bytes, so the size has to be counted over many reads before it stops the transfer.
        HttpClientOptions sized = options;
        sized.maxAnswerBytes = c.limit;
        HttpClient fresh(sized);
        EXPECT_EQ(failureOf<HttpTooLargeError>(fresh.get(address(server, c.path))), QStringLiteral("The answer is too large."))
            << c.path;
    }
    // Nothing past the limit was held: the answer stopped at it, not at the end of a buffer.
    if (telvora::test::kPeakMemoryTellsTheReadersBound) {
        // The figure is the peak of the whole process, so it also counts what earlier tests used;
        // 256 MB leaves room for that.
        EXPECT_LT(telvora::test::peakResidentKiB(), 256 * 1024);
    }
    try {
        runTask(client.get(address(server, "/error")));
        ADD_FAILURE() << "no status error";
    } catch (const HttpStatusError &e) {
        EXPECT_EQ(e.status(), 500);
        // A 500 with too long a body still reports its status: the body is cut to the limit and no
        // HttpTooLargeError takes its place.
        EXPECT_LE(e.body().size(), 1000);
    }
}

// A server that sends just often enough to beat the inactivity time-out still has to keep up a
// minimum rate, whole or streamed; time the consumer takes does not count against it.
TEST(HttpClient, TransfersBelowTheMinimumRateFail)
{
    HttpTestServer server;
    // One byte every 20 ms is at most 50 bytes a second. The gaps stay far below the 1000 ms
    // inactivity time-out, so only the rate rule can end this transfer early.
    server.route("GET", "/trickle", HttpAnswer::bytes(QByteArray(400, 'x')).inPieces({1}).delayChunks(20));
    // 200 bytes every 20 ms is about 10,000 bytes a second, finished in roughly 0.6 s.
    server.route("GET", "/steady", HttpAnswer::bytes(QByteArray(6000, 'x')).inPieces({200}).delayChunks(20));
    HttpClientOptions options;
    options.receiveTimeoutMs = 1000;
    options.minimumRate = {100, 300};
    HttpClient client(options);
    const QString tooSlow = QStringLiteral("The server sends too slowly.");
    EXPECT_EQ(failureOf<HttpTimeoutError>(client.get(address(server, "/trickle"))), tooSlow);
    EXPECT_EQ(runTask(client.get(address(server, "/steady"))).body.size(), 6000);

    HttpRequest trickle;
    trickle.url = address(server, "/trickle");
    EXPECT_EQ(failureOf<HttpTimeoutError>(client.stream(trickle, [](const QByteArray &) {})), tooSlow);
    // A consumer slower than the window: the server is not blamed for it.
    HttpRequest steady;
    steady.url = address(server, "/steady");
    qint64 received = 0;
    runTask(client.stream(steady, [&](const QByteArray &chunk) {
        received += chunk.size();
        // The pause is inside the handler, so the time passes while the client waits for its own
        // consumer. If it counted as server time, the transfer would look too slow and fail.
        QThread::msleep(150);
    }));
    EXPECT_EQ(received, 6000);
}

// Without a limit of its own, a transfer has its kind's: short for whole answers, long for
// streamed ones.
TEST(HttpClient, EveryTransferHasAnOverallLimit)
{
    HttpTestServer server;
    // 20 pieces 40 ms apart take about 0.8 s, which lies between the 300 ms for whole answers and
    // the 2000 ms for streams. The same route therefore fails with get and succeeds with stream.
    server.route("GET", "/slow", HttpAnswer::bytes(QByteArray(4000, 'x')).inPieces({200}).delayChunks(40));
    HttpClientOptions options;
    options.answerLimitMs = 300;
    options.streamLimitMs = 2000;
    HttpClient client(options);
    EXPECT_EQ(failureOf<HttpTimeoutError>(client.get(address(server, "/slow"))),
              QStringLiteral("The server did not answer in time."));
    HttpRequest request;
    request.url = address(server, "/slow");
    qint64 received = 0;
    runTask(client.stream(request, [&](const QByteArray &chunk) { received += chunk.size(); }));
    EXPECT_EQ(received, 4000);
    options.streamLimitMs = 300;
    // A second client is built from the changed options, and the stream that just succeeded now
    // runs out of time.
    HttpClient shortStreams(options);
    EXPECT_EQ(failureOf<HttpTimeoutError>(shortStreams.stream(request, [](const QByteArray &) {})),
              QStringLiteral("The server did not answer in time."));
}

namespace {

// One connection means that the second request reused the first one's; two means that the client
// had to open another.
struct ReuseCase {
    const char *name;
    HttpAnswer answer;
    int connections; // for two requests in turn
};

// A peer that answers the first request of each connection and closes the connection on the
// second without a word, as a server does when its idle time-out meets the next request.
class ForgetfulPeer {
public:
    ForgetfulPeer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                // The count is shared with the handler of this one socket, so each connection
                // starts again from zero and a repeated request on a new connection is answered.
                auto requests = std::make_shared<int>(0);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, requests] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    if (++*requests == 1)
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                    else
                        socket->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/x").arg(m_server.serverPort()); }
    int connections = 0;

private:
    QTcpServer m_server;
};

} // namespace

// Whole answers read to their end leave the connection to the next request when the server
// keeps it open; any other end closes it.
TEST(HttpClient, WholeAnswersReuseConnectionsTheServerKeepsOpen)
{
    const QByteArray body = QByteArray("0123456789\r\n").repeated(300);
    // Reuse depends on knowing where the answer ends. A length, chunks or a 204 tell that and
    // leave the connection usable, also for error answers; an answer that ends by closing leaves
    // nothing to reuse.
    const QList<ReuseCase> cases = {
        {"length", HttpAnswer::bytes(body).inPieces({1, 1000}), 1},
        {"chunked", HttpAnswer::bytes(body).chunked({1, 7, 1000}), 1},
        {"empty", HttpAnswer::bytes({}), 1},
        {"no content", HttpAnswer::status(204), 1},
        {"error answer", HttpAnswer::status(404, body).chunked({100}), 1},
        {"gzip", telvora::test::encodedAnswer(body, true), 1},
        {"until close", HttpAnswer::bytes(body).untilClose(), 2},
        {"server says close", HttpAnswer::bytes(body).withHeader("Connection", "close"), 2},
        {"cut", HttpAnswer::bytes(body).abortAfter(100), 2},
    };
    for (const ReuseCase &c : cases) {
        HttpTestServer server;
        server.route("GET", "/x", c.answer);
        HttpClient client;
        for (int i = 0; i < 2; ++i) {
            try {
                const HttpResponse response = runTask(client.get(address(server, "/x")));
                // The gzip row sends encoded bytes yet is compared with the plain body, so the
                // client must have decoded them.
                EXPECT_EQ(response.body, c.answer.statusCode == 204 || c.answer.body.isEmpty() ? QByteArray() : body)
                    << c.name;
            } catch (const HttpStatusError &e) {
                EXPECT_EQ(e.body(), body) << c.name;
            } catch (const HttpConnectionError &) {
                // Only the cut row may fail this way; in any other row a connection error is a
                // test failure.
                EXPECT_STREQ(c.name, "cut");
            }
        }
        // Two requests even in the cut row: an answer that broke off midway is reported, not asked
        // for again.
        EXPECT_EQ(server.requests("/x").size(), 2) << c.name;
        EXPECT_EQ(server.connectionCount(), c.connections) << c.name;
        // Staying open is the default in HTTP/1.1, so the client sends no Connection header.
        EXPECT_FALSE(server.requests("/x").first().hasHeader("Connection")) << c.name;
    }

    // A kept connection the server dropped as the next request came: that request goes again
    // over a new connection.
    ForgetfulPeer peer;
    HttpClient client;
    EXPECT_EQ(runTask(client.get(peer.url())).body, QByteArray("ok"));
    // The peer drops the kept connection without sending a byte, and the caller sees only the good
    // answer. The repeated request is the first on its new connection, hence two connections in
    // all.
    EXPECT_EQ(runTask(client.get(peer.url())).body, QByteArray("ok"));
    EXPECT_EQ(peer.connections, 2);
}

TEST(HttpClient, WholeAnswersShareAtMostSixConnectionsPerHost)
{
    HttpTestServer server;
    HttpGate gate;
    server.route("GET", "/held", HttpAnswer::bytes("p").heldBy(gate));
    server.route("GET", "/free", HttpAnswer::bytes("f"));
    // Held by pointer so that the client can be destroyed further down while transfers are still
    // pending.
    auto client = std::make_unique<HttpClient>();
    std::vector<std::unique_ptr<telvora::test::PendingTask<HttpResponse>>> held;
    for (int i = 0; i < 10; ++i)
        held.push_back(std::make_unique<telvora::test::PendingTask<HttpResponse>>(client->get(address(server, "/held"))));
    ASSERT_TRUE(server.waitForRequests(6));
    // The wait is expected to run out: four of the ten requests are queued in the client and must
    // not reach the server while six are held.
    EXPECT_FALSE(server.waitForRequests(7, 300));
    EXPECT_EQ(server.connectionCount(), 6);
    // Another host (the same server under another name) has places of its own.
    const QString elsewhere = QStringLiteral("http://localhost:%1/free").arg(server.port());
    // All six places of the first host are taken at this point, so this would hang if the limit
    // were shared between hosts.
    EXPECT_EQ(runTask(client->get(elsewhere)).body, QByteArray("f"));
    gate.release();
    for (const auto &task : held) {
        ASSERT_TRUE(task->wait());
        EXPECT_EQ(task->result().body, QByteArray("p"));
    }
    EXPECT_EQ(server.requests("/held").size(), 10);
    // Six plus the one to the other host name: the four queued requests went over connections that
    // had become free.
    EXPECT_EQ(server.connectionCount(), 7);

    // Transfers under way when their client goes end as cancelled, whole or streamed.
    HttpGate later;
    server.route("GET", "/later", HttpAnswer::bytes("l").heldBy(later));
    telvora::test::PendingTask<HttpResponse> orphan(client->get(address(server, "/later")));
    HttpRequest streamed;
    streamed.url = address(server, "/later");
    telvora::test::PendingTask<HttpResponse> orphanStream(client->stream(streamed, [](const QByteArray &) {}));
    // Both transfers must have reached the server before the client goes, or the test would not
    // cover transfers already under way.
    ASSERT_TRUE(server.waitForRequests("/later", 2));
    client.reset();
    for (const auto *task : {&orphan, &orphanStream}) {
        // The tasks outlive their client and have to end with an error instead of waiting for ever
        // on an answer that the gate still holds.
        ASSERT_TRUE(task->wait());
        try {
            task->result();
            ADD_FAILURE() << "no error";
        } catch (const HttpConnectionError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("The transfer was cancelled."));
        }
    }
}

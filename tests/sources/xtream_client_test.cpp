/*
 * Runs the Xtream client against a scripted panel on a test server and checks what login, account
 * info and the film download make of good, odd, late, cut and oversized answers. Each test sets
 * the panel's answers first, then runs a request and compares the outcome as plain values. Login
 * and account info run as tasks in the test's own thread, while film downloads run in a worker and
 * come back as a future. Where timing matters, gates hold an answer open until the test releases
 * it, so the order of events is fixed by the test and not by the speed of the machine.
 */
#include "base/task_wait.h"
#include "base/workers.h"
#include "sources/xtream_client.h"
#include "source_test_support.h"
#include "support/hostile_answers.h"
#include "support/log_capture.h"
#include "catalogue/text.h"
#include "sources/json_array_scanner.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <atomic>

using namespace telvora;
using namespace telvora::test;

namespace {

// What authenticate gave: "expiry <ms>", "never", "none", "refused: <message>" or another error.
QString authOutcome(XtreamClient &client, const XtreamCredentials &login)
{
    try {
        const std::optional<AccountExpiry> expiry =
            runTask(client.authenticate(login, QStringLiteral("Invalid Xtream credentials.")));
        // An empty result is told apart from an account that never expires: the first means the
        // date could not be read, the second that there is none.
        if (!expiry)
            return QStringLiteral("none");
        // expiresAt may be empty, so it is read only once neverExpires() has said no.
        return expiry->neverExpires() ? QStringLiteral("never")
                                      : QStringLiteral("expiry %1").arg(expiry->expiresAt->toMSecsSinceEpoch());
    } catch (const InvalidCredentialsError &e) {
        // Exceptions other than these two leave the function and fail the calling test, so an
        // unexpected error cannot pass as an outcome.
        return QStringLiteral("refused: ") + e.message();
    } catch (const HttpStatusError &e) {
        return QStringLiteral("status %1").arg(e.status());
    }
}

// Result of one download, handed over whole when the worker ends. The two lists run in parallel:
// entry i of both belongs to the same film. Films that arrived before a failure stay in the lists
// beside the error text.
struct Streamed {
    QStringList names;
    QStringList categories;
    QString error = QStringLiteral("no error");
};

// Films of a panel through the client, in a worker with its own HTTP client.
QFuture<Streamed> streamFilms(const XtreamCredentials &login, std::atomic<int> *seen = nullptr,
                              qint64 holdLimit = kHeldItemsLimitBytes,
                              std::function<void(XtreamClient &)> configure = {})
{
    // The login and the settings are captured by value because the worker may run after this
    // function has returned. seen is only a pointer, so the caller's counter must outlive the
    // worker.
    return runInWorker([login, seen, holdLimit, configure] {
        Streamed out;
        HttpClient http;
        XtreamClient client(http);
        client.heldItemsLimitBytes = holdLimit;
        // Called after the hold limit is set and before the download starts, so a test can change
        // any limit of this client, the hold limit included.
        if (configure)
            configure(client);
        try {
            // Blocks the worker until the download ends, which keeps the locals that the callback
            // takes by reference alive for as long as it can be called.
            waitForTask(client.downloadFilms(
                login,
                [&](const FilmPtr &film) {
                    out.names.append(film->name());
                    // A film without a category still adds an entry, "-", to keep both lists the
                    // same length.
                    out.categories.append(film->category().value_or(QStringLiteral("-")));
                    // Counted as each film arrives, so the test thread can see progress while the
                    // future is still running.
                    if (seen)
                        ++*seen;
                },
                QStringLiteral("Unnamed")));
        } catch (const AppError &e) {
            out.error = e.message();
        }
        return out;
    });
}

// Resident memory of the whole process, test server included, taken from the VmRSS line. For
// "VmRSS:   20480 kB" the label is cut off, the rest trimmed and split at the space, which gives
// 20480. Gives 0 where the file cannot be opened or has no such line.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Files under /proc report a size of zero, so the content is read in one go rather than in a
    // loop that asks for the end of the file.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

TEST(XtreamClient, AuthenticateAcceptsOnlyTheNumberOne)
{
    HttpTestServer server;
    FakePanel panel(server);
    HttpClient http;
    XtreamClient client(http);
    // The number 1 is accepted also when written 1.0, but the text "1" is refused. The expiry is
    // in seconds and comes out in milliseconds: 1900000000 becomes 1900000000000. A null or
    // missing date means never, an unreadable one gives none. The content type does not matter,
    // but the place does: auth outside user_info is refused. A 503 stays an HTTP error, so a panel
    // that is down is not reported as a wrong password.
    const std::pair<HttpAnswer, QString> cases[] = {
        {loginAnswer(R"({"auth":1,"exp_date":"1900000000"})"), QStringLiteral("expiry 1900000000000")},
        {loginAnswer(R"({"auth":1.0,"exp_date":null})"), QStringLiteral("never")},
        {loginAnswer(R"({"auth":1,"exp_date":"soon"})"), QStringLiteral("none")},
        {HttpAnswer::bytes(R"({"user_info":{"auth":1}})", "text/html; charset=UTF-8"), QStringLiteral("never")},
        {loginAnswer(R"({"auth":0})"), QStringLiteral("refused: Invalid Xtream credentials.")},
        {loginAnswer(R"({"auth":"1"})"), QStringLiteral("refused: Invalid Xtream credentials.")},
        {loginAnswer(R"([{"auth":1}])"), QStringLiteral("refused: Invalid Xtream credentials.")},
        {HttpAnswer::json(R"({"auth":1})"), QStringLiteral("refused: Invalid Xtream credentials.")},
        {HttpAnswer::bytes("<html>Maintenance</html>", "text/html"),
         QStringLiteral("refused: Invalid Xtream credentials.")},
        {HttpAnswer::status(503), QStringLiteral("status 503")},
    };
    // One client serves all the cases, so a refused or failed login must not affect the next one.
    for (const auto &[answer, expected] : cases) {
        panel.on(QString(), answer);
        EXPECT_EQ(authOutcome(client, panel.login()), expected);
    }
    // Only the login, in order, "+" encoded so that a PHP panel does not read a space.
    EXPECT_EQ(panel.requests().first().query, QByteArray("username=user&password=secret%2B1"));
}

// Unlike authenticate, which throws on a 503, accountInfo turns a timeout, a 404 and broken JSON
// alike into an empty result.
TEST(XtreamClient, AccountInfoGivesNoneAfterItsLimitAndOnErrors)
{
    HttpTestServer server;
    FakePanel panel(server);
    HttpClient http;
    XtreamClient client(http);
    // A prompt answer within a limit a loaded machine cannot miss; a late one past a short limit.
    client.accountInfoLimitMs = 10'000;
    panel.on(QString(), HttpAnswer::bytes(R"({"user_info":{"exp_date":"1900000000"}})", "text/plain"));
    const auto quick = runTask(client.accountInfo(panel.login()));
    // Stops the test here when either level is empty, since the next line reads through both.
    ASSERT_TRUE(quick && quick->expiresAt);
    EXPECT_EQ(quick->expiresAt->toMSecsSinceEpoch(), 1'900'000'000'000);

    // The headers come after 600 ms, four times the limit, so the limit is what ends this request.
    client.accountInfoLimitMs = 150;
    panel.on(QString(), loginAnswer().delayHeaders(600));
    EXPECT_EQ(runTask(client.accountInfo(panel.login())), std::nullopt);
    panel.on(QString(), HttpAnswer::status(404));
    EXPECT_EQ(runTask(client.accountInfo(panel.login())), std::nullopt);
    panel.on(QString(), HttpAnswer::json("{broken"));
    EXPECT_EQ(runTask(client.accountInfo(panel.login())), std::nullopt);
}

TEST(XtreamClient, AFailedAccountInfoIsLoggedWithoutThePassword)
{
    HttpTestServer server;
    FakePanel panel(server);
    HttpClient http;
    XtreamClient client(http);
    client.accountInfoLimitMs = 150;
    // Sent percent-encoded ("%2B") in the query of every request.
    const QString password = QStringLiteral("Zq7pass+word");
    // The same password in the form it has on the wire, for answers that send the request back.
    const QByteArray echoed = "/player_api.php?username=user&password=Zq7pass%2Bword";

    struct Case {
        const char *name;
        HttpAnswer answer;
    };
    // Each case fails at a different stage: status, parsing, waiting, body and redirect. An error
    // text built at any of them could carry the URL or the body along.
    const Case cases[] = {
        {"error page echoing the request", HttpAnswer::status(500, "<h1>Bad request " + echoed + "</h1>")},
        {"broken JSON echoing the request", HttpAnswer::json("{\"request\": \"" + echoed + "\"")},
        {"no answer within the limit", loginAnswer().delayHeaders(600)},
        {"cut mid-body", HttpAnswer::json(R"({"user_info":{"exp_date":"1900000000"}})").abortAfter(5)},
        {"redirect with the password to a closed port",
         HttpAnswer::status(302).withHeader("Location", "http://127.0.0.1:1" + echoed)},
    };
    for (const Case &c : cases) {
        panel.on(QString(), c.answer);
        // Created anew for each case, so the lines checked below come from this request alone.
        LogCapture log;
        EXPECT_EQ(runTask(client.accountInfo(panel.login(password))), std::nullopt) << c.name;
        // Something must have been logged, or the password check below would pass on silence.
        EXPECT_FALSE(log.in(QStringLiteral("telvora.sources")).isEmpty()) << c.name;
        // Looks for the part before the "+", which is the same in the plain and the
        // percent-encoded form, so one search finds both.
        EXPECT_FALSE(log.contains(QStringLiteral("Zq7pass"))) << c.name;
    }
}

TEST(XtreamClient, CatalogueRequestsAreInFlightTogetherAndItemsWaitForCategories)
{
    HttpTestServer server;
    FakePanel panel(server);
    HttpGate categoriesGate;
    HttpGate itemsGate;
    // Categories sent as text/html still count; a numeric category_id finds its text key.
    panel.on(QStringLiteral("get_vod_categories"),
             HttpAnswer::bytes(R"([{"category_id":"12","category_name":"Drama"},{"category_id":"3","category_name":"Kids"}])",
                               "text/html")
                 .heldBy(categoriesGate));
    // The items answer waits for both requests, however fast its own connection is.
    panel.on(QStringLiteral("get_vod_streams"),
             HttpAnswer::json(R"([{"stream_id":1,"name":"A","category_id":12},{"stream_id":2,"name":"B","category_id":"3"},
                                  {"name":"no id"},{"stream_id":3,"name":"C","category_id":99}])")
                 .chunked({7})
                 .heldBy(itemsGate));
    // Stays 0 until the worker hands over a film, which is how the test sees whether items were
    // handled too early.
    std::atomic<int> seen{0};
    QFuture<Streamed> films = streamFilms(panel.login(), &seen);

    // Both answers are still held here, so two requests can only have arrived if neither waits for
    // the other's answer.
    ASSERT_TRUE(server.waitForRequests("/player_api.php", 2));
    itemsGate.release();
    // The items answer is all sent while the categories are held; none is handled yet.
    EXPECT_TRUE(pumpUntil([&] {
        for (const HttpRequestRecord &r : panel.requests()) {
            // The action is the last part of the query, so the end of the query tells the items
            // request from the categories one.
            if (r.query.endsWith("get_vod_streams"))
                return r.ended();
        }
        return false;
    }));
    // The one request left is the categories, which shows that the items answer ended on its own
    // while they were held.
    EXPECT_EQ(server.inFlight("GET", "/player_api.php"), 1);
    EXPECT_EQ(seen.load(), 0);
    categoriesGate.release();
    const Streamed out = awaitFuture(films);

    EXPECT_EQ(out.error, QStringLiteral("no error"));
    // The entry without a stream_id is left out and the others keep their order, although chunks
    // of 7 bytes split every one of them.
    EXPECT_EQ(out.names, QStringList({"A", "B", "C"}));
    // The number 12 finds the key "12", while 99 has no category and gives "-".
    EXPECT_EQ(out.categories, QStringList({"Drama", "Kids", "-"}));
    EXPECT_EQ(server.maxInFlight("GET", "/player_api.php"), 2);
    QList<QByteArray> queries;
    for (const HttpRequestRecord &r : panel.requests())
        queries.append(r.query);
    // The two requests go out together and may arrive in either order, so they are sorted before
    // the comparison.
    std::sort(queries.begin(), queries.end());
    EXPECT_EQ(queries, QList<QByteArray>({"username=user&password=secret%2B1&action=get_vod_categories",
                                          "username=user&password=secret%2B1&action=get_vod_streams"}));
}

TEST(XtreamClient, ItemsFarAheadOfTheCategoriesAreDroppedAndAskedForAgain)
{
    HttpTestServer server;
    FakePanel panel(server);
    HttpGate categoriesGate;
    panel.on(QStringLiteral("get_vod_categories"),
             HttpAnswer::json(R"([{"category_id":"1","category_name":"Drama"}])").heldBy(categoriesGate));
    // About 1 MB at roughly 50 bytes an entry, well past both the 64 KiB hold limit and the 256
    // KiB at which the first answer stalls.
    const QByteArray list = jsonList(20'000, [](int i) {
        return QStringLiteral(R"({"stream_id":%1,"name":"F%1","category_id":1})").arg(i).toUtf8();
    });
    // The first answer goes silent past the hold limit, so it can only end by the client's drop:
    // a fast server would otherwise put the whole list in the socket's buffers before a slow
    // client had read past the limit, and the categories would come first.
    HttpGate itemsStall;
    panel.on(QStringLiteral("get_vod_streams"),
             HttpAnswer::json(list).chunked({16 * 1024}).stallAfter(256 * 1024, itemsStall));
    std::atomic<int> seen{0};
    QFuture<Streamed> films = streamFilms(panel.login(), &seen, 64 * 1024);
    // Both gates are still closed, so the items request can only end here because the client
    // dropped it.
    ASSERT_TRUE(pumpUntil([&] {
        for (const HttpRequestRecord &r : panel.requests()) {
            if (r.query.endsWith("get_vod_streams"))
                return r.ended();
        }
        return false;
    }));
    EXPECT_EQ(seen.load(), 0);
    // The second items request gets the same scripted answer, so the stall has to be lifted or
    // that one would stop at 256 KiB too.
    itemsStall.release();
    categoriesGate.release();
    const Streamed out = awaitFuture(films);
    EXPECT_EQ(out.error, QStringLiteral("no error"));
    // The exact count shows that nothing from the dropped answer was delivered as well. The test
    // stops here on a mismatch because first() and last() need a list that is not empty.
    ASSERT_EQ(out.names.size(), 20'000);
    EXPECT_EQ(out.names.first(), QStringLiteral("F0"));
    EXPECT_EQ(out.names.last(), QStringLiteral("F19999"));
    EXPECT_EQ(out.categories.last(), QStringLiteral("Drama"));
    int itemRequests = 0;
    for (const HttpRequestRecord &r : panel.requests())
        itemRequests += r.query.endsWith("get_vod_streams") ? 1 : 0;
    // One request that was dropped and one that was read to its end.
    EXPECT_EQ(itemRequests, 2);
}

TEST(XtreamClient, AnEndlessItemsAnswerIsNotHeldWhileTheCategoriesWait)
{
    HttpTestServer server;
    FakePanel panel(server);
    HttpGate categoriesGate;
    panel.on(QStringLiteral("get_vod_categories"), HttpAnswer::status(500).heldBy(categoriesGate));
    // 1 GiB of films on offer, made as it is sent.
    panel.on(QStringLiteral("get_vod_streams"),
             repeatingBody(qint64(1) << 30, "[", R"({"stream_id":1,"name":"x"},)", "application/json"));
    // No hold limit is passed below, so this runs with the client's default one.
    std::atomic<int> seen{0};
    QFuture<Streamed> films = streamFilms(panel.login(), &seen);
    const qint64 before = residentKiB();
    ASSERT_TRUE(server.waitForRequests("/player_api.php", 2));
    // Ample time for an unbounded reader to take hundreds of megabytes.
    pumpUntil([] { return false; }, 1500);
    // In KiB, so the growth allowed is 96 MiB, less than a tenth of the 1 GiB on offer.
    EXPECT_LT(residentKiB() - before, 96 * 1024);
    categoriesGate.release();
    // The categories then fail, and so does the catalogue.
    const Streamed out = awaitFuture(films);
    // The error reported is that of the categories, not one from the items answer that was given
    // up.
    EXPECT_EQ(out.error, QStringLiteral("HTTP 500"));
    EXPECT_EQ(seen.load(), 0);
}

// An account without films answers `{}`, `null` or nothing: no film, no error. Every other
// answer that is no list fails, so an error page never empties a catalogue; so does nothing at
// all that only the connection's end closed (a panel's script that died after its status line).
TEST(XtreamClient, CatalogueAnswersThatAreNoCompleteListFail)
{
    HttpTestServer server;
    FakePanel panel(server);
    // An empty category list stays in place for all the item cases, so their outcome depends on
    // the items answer alone.
    panel.on(QStringLiteral("get_vod_categories"), HttpAnswer::json("[]"));
    const QByteArray two = R"([{"stream_id":1,"name":"A"},{"stream_id":2,"name":"B"}])";
    // The same text can pass or fail by how it ends. An empty body with a known end is an empty
    // catalogue, but closed only by the connection it counts as cut short, even with a byte order
    // mark and spaces in it. "{}", "null" and "[]" are complete in themselves and pass either way.
    // A list without its last bracket is cut short, and "nulls" or "{} {}" show that a good
    // beginning is not enough.
    const std::pair<HttpAnswer, QString> cases[] = {
        {HttpAnswer::json(two), QStringLiteral("no error")},
        {HttpAnswer::json("[]"), QStringLiteral("no error")},
        {HttpAnswer::json("{}"), QStringLiteral("no error")},
        {HttpAnswer::json("null"), QStringLiteral("no error")},
        {HttpAnswer::json(""), QStringLiteral("no error")},
        {HttpAnswer::json("\xEF\xBB\xBF { }\r\n").chunked({2, 3}), QStringLiteral("no error")},
        {HttpAnswer::json("").chunked(), QStringLiteral("no error")},
        {HttpAnswer::json("{}").untilClose(), QStringLiteral("no error")},
        {HttpAnswer::json("null").untilClose(), QStringLiteral("no error")},
        {HttpAnswer::json("[]").untilClose(), QStringLiteral("no error")},
        {HttpAnswer::json("").untilClose(), QStringLiteral("The catalogue answer was cut short.")},
        {HttpAnswer::json("\xEF\xBB\xBF \r\n").untilClose(), QStringLiteral("The catalogue answer was cut short.")},
        {HttpAnswer::json(R"({"user_info":{"auth":0}})"), QStringLiteral("The catalogue answer is not a list.")},
        {HttpAnswer::bytes("<html>Maintenance</html>", "text/html"), QStringLiteral("The catalogue answer is not a list.")},
        {HttpAnswer::json("0"), QStringLiteral("The catalogue answer is not a list.")},
        {HttpAnswer::json("nulls"), QStringLiteral("The catalogue answer is not a list.")},
        {HttpAnswer::json("{} {}"), QStringLiteral("The catalogue answer is not a list.")},
        {HttpAnswer::json("{" + QByteArray(100, ' ') + "}"), QStringLiteral("The catalogue answer is not a list.")},
        {HttpAnswer::bytes(two.left(two.size() - 1)).untilClose(), QStringLiteral("The catalogue answer was cut short.")},
        // One unreadable element is skipped, not the catalogue.
        {HttpAnswer::json(R"([{"stream_id":1},{"stream_id":2,"name":}])"), QStringLiteral("no error")},
        {HttpAnswer::status(404), QStringLiteral("HTTP 404")},
    };
    for (const auto &[answer, expected] : cases) {
        panel.on(QStringLiteral("get_vod_streams"), answer);
        const Streamed out = awaitFuture(streamFilms(panel.login()));
        EXPECT_EQ(out.error, expected) << answer.body.toStdString();
        // With no categories known, each film that came through must show "-". For an empty
        // catalogue this compares two empty lists.
        if (expected == QLatin1String("no error")) {
            EXPECT_EQ(out.categories, QStringList(out.names.size(), QStringLiteral("-")));
        }
    }
    // Categories answered so leave the films without one; any other shape still fails.
    panel.on(QStringLiteral("get_vod_streams"), HttpAnswer::json(two));
    const std::pair<HttpAnswer, QString> categories[] = {
        {HttpAnswer::json("{}"), QStringLiteral("no error")},
        {HttpAnswer::json("null"), QStringLiteral("no error")},
        {HttpAnswer::json(""), QStringLiteral("no error")},
        {HttpAnswer::json("").chunked(), QStringLiteral("no error")},
        {HttpAnswer::json("").untilClose(), QStringLiteral("The catalogue answer was cut short.")},
        {HttpAnswer::json(R"({"1":"Drama"})"), QStringLiteral("The categories answer is not a list.")},
    };
    // The films stay the same here and only the categories vary, so a failure comes from the
    // categories answer.
    for (const auto &[answer, expected] : categories) {
        panel.on(QStringLiteral("get_vod_categories"), answer);
        const Streamed out = awaitFuture(streamFilms(panel.login()));
        EXPECT_EQ(out.error, expected) << answer.body.toStdString();
        if (expected == QLatin1String("no error")) {
            EXPECT_EQ(out.names, QStringList({"A", "B"}));
        }
    }
}

// A list that holds entries of which none makes a record fails, rather than replace the
// catalogue with an empty one; a list of no entries is an empty catalogue.
TEST(XtreamClient, ListsOfWhichNoEntryIsUsableFail)
{
    HttpTestServer server;
    FakePanel panel(server);
    panel.on(QStringLiteral("get_vod_categories"), HttpAnswer::json("[]"));
    // The brackets are balanced, so the element has a proper end and is unusable only for its
    // depth.
    const QByteArray deep = QByteArray(3000, '[') + QByteArray(3000, ']');
    // The name alone fills the limit, so the keys and quotes around it push the element past it.
    const QByteArray tooLong = R"({"stream_id":9,"name":")" + QByteArray(kMaxJsonElementBytes, 'n') + R"("})";
    // One character more than an id may have, so this entry fails for its id and not for its total
    // length.
    const QByteArray longId = R"({"stream_id":")" + QByteArray(kMaxIdChars + 1, '7') + R"(","name":"L"})";
    struct Case {
        const char *name;
        QByteArray list;
        QString result;
    };
    // Only objects count as entries: two deep ones give "2 entries", while 1, "two" and null count
    // as none and leave an empty catalogue without an error. A single readable entry is enough for
    // the list to pass.
    const Case cases[] = {
        {"objects nested too deep", "[{\"a\":" + deep + "},{\"b\":" + deep + "}]",
         QStringLiteral("None of the catalogue's 2 entries could be read.")},
        {"no stream ids", R"([{"name":"A"},{"name":"B"},{"name":"C"}])",
         QStringLiteral("None of the catalogue's 3 entries could be read.")},
        {"an entry longer than any real one", "[" + tooLong + "]", QStringLiteral("The catalogue's one entry could not be read.")},
        {"an id longer than any real one", "[" + longId + "]", QStringLiteral("The catalogue's one entry could not be read.")},
        {"one readable among them", "[" + tooLong + "," + longId + R"(,{"stream_id":1,"name":"A"}])", QStringLiteral("A")},
        {"no entry", "[]", QString()},
        {"values but no entry", "[1, \"two\", null]", QString()},
    };
    for (const Case &c : cases) {
        panel.on(QStringLiteral("get_vod_streams"), HttpAnswer::json(c.list).chunked({64 * 1024}));
        const Streamed out = awaitFuture(streamFilms(panel.login()));
        // Folds both outcomes into one text: the joined names on success, the error otherwise. An
        // empty text therefore means success without films.
        EXPECT_EQ(out.error == QLatin1String("no error") ? out.names.join(u',') : out.error, c.result) << c.name;
    }
}

// A film's name past what a record keeps is cut, never inside a character.
TEST(XtreamClient, LongNamesAreCut)
{
    HttpTestServer server;
    FakePanel panel(server);
    panel.on(QStringLiteral("get_vod_categories"),
             HttpAnswer::json(R"([{"category_id":"1","category_name":")" + QByteArray(kMaxRecordTextChars + 10, 'c') + "\"}]"));
    // The character after the n's takes four bytes in UTF-8 and two units in a QString, so the
    // limit falls between its halves.
    const QByteArray name = QByteArray(kMaxRecordTextChars - 1, 'n') + "\xF0\x9F\x93\xBA" + "tail";
    panel.on(QStringLiteral("get_vod_streams"), HttpAnswer::json(R"([{"stream_id":1,"category_id":1,"name":")" + name + "\"}]"));
    const Streamed out = awaitFuture(streamFilms(panel.login()));
    EXPECT_EQ(out.error, QStringLiteral("no error"));
    // The cut moves back by one, to the limit less one, rather than keep half of the character.
    EXPECT_EQ(out.names, QStringList({QString(kMaxRecordTextChars - 1, u'n')}));
    // Plain letters can be cut anywhere, so the category name keeps exactly the limit.
    EXPECT_EQ(out.categories, QStringList({QString(kMaxRecordTextChars, u'c')}));
}

// The categories answer is read element by element and holds no more than the limit; the
// items answer no more decoded bytes than its limit, however small its coded form.
TEST(XtreamClient, CategoriesAndDecodedItemsAreBounded)
{
    HttpTestServer server;
    FakePanel panel(server);
    const QByteArray items = R"([{"stream_id":1,"name":"A","category_id":"1"}])";
    // Small limits let a few categories and a few MiB reach the bounds; they are set before the
    // download starts.
    const auto configure = [](XtreamClient &client) {
        client.maxCategories = 3;
        client.maxCatalogueBytes = 1 << 20;
    };
    // Ids count from 0, so the film's category "1" exists only in lists of two or more. The cases
    // compare names, so this does not affect them.
    const auto categories = [](int n) {
        return jsonList(n, [](int i) { return R"({"category_id":")" + QByteArray::number(i) + R"(","category_name":"C"})"; });
    };
    struct Case {
        const char *name;
        HttpAnswer categories;
        HttpAnswer items;
        QString result;
    };
    // Three categories pass and a fourth fails, so the limit itself is still allowed. The padding
    // is spaces after the opening bracket, which are valid JSON and compress to very little: 2 MiB
    // of them exceed the 1 MiB limit once decoded, 512 KiB do not. mid(1) drops the list's own
    // bracket, as the prefix already brings one.
    const Case cases[] = {
        {"as many categories as the limit", HttpAnswer::json(categories(3)), HttpAnswer::json(items), QStringLiteral("A")},
        {"more categories than the limit", HttpAnswer::json(categories(4)), HttpAnswer::json(items),
         QStringLiteral("The catalogue has too many categories.")},
        {"items that inflate past the limit", HttpAnswer::json(categories(1)),
         encodedAnswer("[" + QByteArray(2 << 20, ' ') + items.mid(1), true, "application/json"),
         QStringLiteral("The catalogue is too large.")},
        {"items that inflate within it", HttpAnswer::json(categories(1)),
         encodedAnswer("[" + QByteArray(512 << 10, ' ') + items.mid(1), true, "application/json"), QStringLiteral("A")},
    };
    for (const Case &c : cases) {
        panel.on(QStringLiteral("get_vod_categories"), c.categories);
        panel.on(QStringLiteral("get_vod_streams"), c.items);
        const Streamed out = awaitFuture(streamFilms(panel.login(), nullptr, kHeldItemsLimitBytes, configure));
        EXPECT_EQ(out.error == QLatin1String("no error") ? out.names.join(u',') : out.error, c.result) << c.name;
    }
}

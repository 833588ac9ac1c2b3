/*
 * Runs the logo download functions against a local HTTP server and a cache folder, checking both
 * what the caller gets and what is left on disk. A test sets a route, calls fetchLogoBytes and
 * lets runTask or pumpUntil wait until the future ends. The server's request list then tells
 * whether the bytes came from the network or from a file. HttpGate holds answers back so that a
 * fetch can be examined while it is still running. The cache folder and the fetch bookkeeping live
 * outside the fixture, so it resets both before and after each test.
 */
#include "base/errors.h"
#include "base/http_client.h"
#include "shell/ui/logo_cache.h"
#include "shell/ui/logo_fetch.h"
#include "support/async.h"
#include "support/file_size_limit.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::HttpAnswer;
using telvora::test::HttpGate;
using telvora::test::HttpTestServer;
using telvora::test::pumpUntil;
using telvora::test::runTask;

namespace {

class LogoFetch : public telvora::test::TempDirTest {
protected:
    // The base class goes first, so that its temporary directory is set up before the resets make
    // room for a new look at the cache folder.
    void SetUp() override
    {
        TempDirTest::SetUp();
        resetLogoCacheDirForTests();
        resetLogoFetchStateForTests();
    }
    void TearDown() override
    {
        resetLogoFetchStateForTests();
        resetLogoCacheDirForTests();
    }

    QString logoPath(const QString &url)
    {
        auto dir = logoCacheDir();
        // The future goes in as a parameter, so the coroutine frame holds its own copy and does
        // not lean on a capture of the temporary lambda.
        return QDir(runTask([](QFuture<QString> f) -> QCoro::Task<QString> { co_return co_await f; }(dir)))
            .filePath(logoFileName(url));
    }

    // Puts a cache entry in place as if it had been downloaded ageDays ago. It returns void
    // because the ASSERT macros need that; a failed one leaves this helper, not the calling test.
    void writeCached(const QString &url, const QByteArray &bytes, int ageDays)
    {
        QFile file(logoPath(url));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The buffered bytes must reach the file before its time is set: a write on closing would
        // move the modification time back to now.
        file.flush();
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-ageDays), QFileDevice::FileModificationTime));
    }

    // The bytes of a fetch, or the failure's text.
    static std::pair<QByteArray, QString> fetch(const QString &url)
    {
        auto future = fetchLogoBytes(url);
        // Only AppError becomes text. An exception of another type leaves the helper and fails the
        // test that called it.
        try {
            return {runTask([](QFuture<QByteArray> f) -> QCoro::Task<QByteArray> { co_return co_await f; }(future)), {}};
        } catch (const AppError &error) {
            return {{}, error.message()};
        }
    }

    // Google Test builds a new fixture object for each test, so the routes, the request list and
    // the connection count start afresh.
    HttpTestServer server;
};

QString at(const HttpTestServer &server, const QByteArray &path)
{
    return server.url(path).toString();
}

} // namespace

TEST_F(LogoFetch, FileNameIsTheHexDigestOfTheAddress)
{
    // This is the well-known SHA-1 test value for "abc": 20 bytes, written as the 40 hex digits
    // checked below.
    EXPECT_EQ(logoFileName(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    const QString lower = logoFileName(QStringLiteral("http://h/a.png"));
    const QString upper = logoFileName(QStringLiteral("http://h/A.png"));
    // Letter case in a path can tell two pictures apart, so the address must not be folded before
    // it is hashed.
    EXPECT_NE(lower, upper);
    EXPECT_EQ(lower.size(), 40);
    EXPECT_EQ(lower, lower.toLower());
    EXPECT_EQ(CachedLogoImage{QStringLiteral("u")}.toString(), QStringLiteral("CachedLogoImage(\"u\")"));
}

TEST_F(LogoFetch, ConcurrentFetchesOfOneAddressMakeOneRequest)
{
    // The gate keeps the first answer back, so the second call is made while the first is still
    // under way. Without it the second could be served from the finished file and prove nothing
    // about sharing.
    HttpGate gate;
    server.route("GET", "/a.png", HttpAnswer::bytes("picture", "image/png").heldBy(gate));
    const QString url = at(server, "/a.png");
    auto first = fetchLogoBytes(url);
    auto second = fetchLogoBytes(url);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(pendingLogoFetches().size(), 1);
    gate.release();
    ASSERT_TRUE(pumpUntil([&] { return first.isFinished() && second.isFinished(); }));
    EXPECT_EQ(first.result(), QByteArray("picture"));
    EXPECT_EQ(second.result(), QByteArray("picture"));
    EXPECT_EQ(server.requests("/a.png").size(), 1);
    // The shared entry has to go when the download ends, or a later fetch of the address would
    // join a finished one.
    EXPECT_TRUE(pendingLogoFetches().isEmpty());
    // Written whole: the file, no ".part" beside it.
    QFile file(logoPath(url));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("picture"));
    EXPECT_FALSE(QFile::exists(logoPath(url) + QStringLiteral(".part")));
}

// The ages 29 and 31 stand on either side of the limit. Past it the file is still a fallback: a
// 500 or an empty body gives "cached" after one request, and the caller sees no failure.
TEST_F(LogoFetch, FileAgeDecidesBetweenTheFileAndTheNetwork)
{
    struct Case {
        const char *name;
        int ageDays;
        HttpAnswer answer;
        QByteArray expected;
        int requests;
    };
    const Case cases[] = {
        {"29 days: served from the file", 29, HttpAnswer::bytes("fresh"), "cached", 0},
        {"31 days: downloaded again", 31, HttpAnswer::bytes("fresh"), "fresh", 1},
        {"31 days, server fails: the stale file", 31, HttpAnswer::status(500, "oops"), "cached", 1},
        {"31 days, empty answer: the stale file", 31, HttpAnswer::bytes(""), "cached", 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A path of its own gives each case its own cache file and request count, so the cases
        // cannot feed one another.
        const QByteArray path = "/age" + QByteArray::number(n++);
        server.route("GET", path, c.answer);
        const QString url = at(server, path);
        writeCached(url, "cached", c.ageDays);
        const auto [bytes, failure] = fetch(url);
        EXPECT_EQ(bytes, c.expected) << c.name << " " << failure.toStdString();
        EXPECT_EQ(server.requests(path).size(), c.requests) << c.name;
    }
}

TEST_F(LogoFetch, FailuresNameTheirCause)
{
    // The size limit is inclusive: 8 × 1024 × 1024 = 8,388,608 bytes pass, while 9 MiB is refused.
    // The chunked case matters because such an answer does not announce its length, so the limit
    // must also hold for bytes counted as they arrive.
    const QByteArray exact(8 * 1024 * 1024, 'x');
    struct Case {
        const char *name;
        HttpAnswer answer;
        QString failure;
        qsizetype size;
    };
    const Case cases[] = {
        {"404", HttpAnswer::status(404, "no such picture"), QStringLiteral("HTTP 404"), 0},
        {"204", HttpAnswer::status(204), QStringLiteral("HTTP 204"), 0},
        {"empty", HttpAnswer::bytes(""), QStringLiteral("Empty"), 0},
        {"9 MiB", HttpAnswer::generated(9 * 1024 * 1024, [](qint64, qint64 n) { return QByteArray(n, 'y'); }),
         QStringLiteral("Too large"), 0},
        {"9 MiB chunked", HttpAnswer::generated(9 * 1024 * 1024, [](qint64, qint64 n) { return QByteArray(n, 'y'); }).chunked({65536}),
         QStringLiteral("Too large"), 0},
        {"exactly 8 MiB", HttpAnswer::bytes(exact), QString(), exact.size()},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QByteArray path = "/fail" + QByteArray::number(n++);
        server.route("GET", path, c.answer);
        const auto [bytes, failure] = fetch(at(server, path));
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_EQ(bytes.size(), c.size) << c.name;
        // Nothing written for a failure.
        EXPECT_EQ(QFile::exists(logoPath(at(server, path))), c.size > 0) << c.name;
    }
}

TEST_F(LogoFetch, StalledBodyEndsWithTheInactivityTimeOut)
{
    // The normal limits are checked before the test shortens the wait, since the short value would
    // otherwise be what is read.
    EXPECT_EQ(logoHttpClient().options().receiveTimeoutMs, 20'000);
    EXPECT_EQ(logoHttpClient().options().connectTimeoutMs, 15'000);
    setLogoTransferTimeoutForTests(300);
    server.route("GET", "/stall", HttpAnswer::bytes(QByteArray(1000, 'z')).stallAfter(10));
    const QString url = at(server, "/stall");
    auto future = fetchLogoBytes(url);
    ASSERT_TRUE(pumpUntil([&] { return future.isFinished(); }));
    // result() rethrows the exception stored in the future, so the type of the failure reaches the
    // caller and not just its text.
    EXPECT_THROW(future.result(), HttpTimeoutError);
    EXPECT_TRUE(pendingLogoFetches().isEmpty());
}

TEST_F(LogoFetch, OnlyWebAddressesAreRead)
{
    // The file exists and has content, so a refusal of its address cannot be put down to a missing
    // file.
    const QString local = path("secret.png");
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("private");
    file.close();
    const QString cases[] = {
        QUrl::fromLocalFile(local).toString(),
        QStringLiteral("data:image/png;base64,iVBORw0KGgo="),
        QStringLiteral("qrc:/telvora/fonts/a.woff"),
        QStringLiteral("ftp://127.0.0.1/a.png"),
        QStringLiteral("not an address"),
    };
    for (const QString &url : cases) {
        EXPECT_FALSE(isFetchableLogoUrl(url)) << url.toStdString();
        // The address is also fetched after the predicate has refused it: fetchLogoBytes must turn
        // it down by itself, for callers that did not ask first.
        const auto [bytes, failure] = fetch(url);
        EXPECT_TRUE(bytes.isEmpty()) << url.toStdString();
        EXPECT_FALSE(failure.isEmpty()) << url.toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());
    // Schemes are compared without regard to letter case.
    EXPECT_TRUE(isFetchableLogoUrl(QStringLiteral("HTTPS://example.org/a.png")));
}

TEST_F(LogoFetch, AtMostSixConnectionsPerHost)
{
    HttpGate gate;
    // The handler refers to the local gate while the server belongs to the fixture, so the
    // requests must be over before this test returns. The wait on all ten futures sees to that.
    server.routeUnder("GET", "/many/", [&](const telvora::test::HttpRequestRecord &) {
        return HttpAnswer::bytes("p").heldBy(gate);
    });
    std::vector<QFuture<QByteArray>> futures;
    for (int i = 0; i < 10; ++i)
        futures.push_back(fetchLogoBytes(at(server, "/many/" + QByteArray::number(i))));
    ASSERT_TRUE(server.waitForRequests(6));
    // The others wait for a free connection.
    EXPECT_FALSE(server.waitForRequests(7, 300));
    EXPECT_EQ(server.connectionCount(), 6);
    gate.release();
    ASSERT_TRUE(pumpUntil([&] { return std::all_of(futures.begin(), futures.end(), [](auto &f) { return f.isFinished(); }); }));
    EXPECT_EQ(server.requests().size(), 10);
    EXPECT_LE(server.connectionCount(), 6);
}

TEST_F(LogoFetch, AHostThatCannotBeReachedIsLeftAloneForAWhile)
{
    // A server is started just to learn a usable port and is gone at the end of the block, so the
    // first fetch meets a port where nobody listens.
    quint16 port = 0;
    {
        HttpTestServer gone;
        port = gone.port();
    }
    const auto address = [port](const char *name) { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(QLatin1String(name)); };
    EXPECT_EQ(fetch(address("first.png")).second, QStringLiteral("Connection refused."));

    // The host is back, but within the hold its other pictures are not asked for; a fresh file
    // of the folder is still served.
    HttpTestServer back(port);
    back.routeUnder("GET", "/", [](const telvora::test::HttpRequestRecord &) { return HttpAnswer::bytes("picture"); });
    // One day old is well within the age limit, so this entry is answered from disk and the hold
    // on its host does not matter.
    writeCached(address("kept.png"), "kept", 1);
    EXPECT_EQ(fetch(address("kept.png")).first, "kept");
    const auto [bytes, failure] = fetch(address("second.png"));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_TRUE(back.requests().isEmpty());
    // Another host is asked as usual.
    server.route("GET", "/other.png", HttpAnswer::bytes("other"));
    EXPECT_EQ(fetch(at(server, "/other.png")).first, "other");

    // Once the hold is over the host is asked again.
    setUnreachableLogoHostHoldForTests(0);
    EXPECT_EQ(fetch(address("third.png")).first, "picture");
    // The one request is for third.png; second.png failed without reaching the server.
    EXPECT_EQ(back.requests().size(), 1);
}

// A picture that downloaded is shown whether or not the folder can keep it, and only a whole
// copy becomes an entry: the next run asks for it again instead of serving a short file.
TEST_F(LogoFetch, APictureTheFolderCannotKeepIsShownAndNotKeptShort)
{
    const QByteArray picture(2'000, 'p');
    struct Case {
        const char *name;
        bool folderIsAFile;
        // The largest size in bytes a file may grow to, or nullopt for no limit. With 500, a
        // quarter of the 2,000-byte picture fits before writing fails.
        std::optional<rlim_t> room;
    };
    const Case cases[] = {
        {"a file where the folder should be", true, std::nullopt},
        {"a full disk", false, 0},
        {"a disk that fills up halfway", false, 500},
    };
    const QString folder = QDir(logoCacheBaseDir()).filePath(QStringLiteral("logos"));
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray route = "/keep" + QByteArray::number(n++);
        server.route("GET", route, HttpAnswer::bytes(picture, "image/png"));
        const QString url = at(server, route);
        // The path is put together by hand because logoPath would ask for the cache folder, which
        // the first case needs to be unusable.
        const QString entry = QDir(folder).filePath(logoFileName(url));
        resetLogoCacheDirForTests();
        if (c.folderIsAFile) {
            QDir(folder).removeRecursively();
            // The parent may not exist yet in the first case, and the blocking file could not be
            // created without it.
            QDir().mkpath(logoCacheBaseDir());
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        {
            // The limit lasts as long as this object. The block ends it before the second
            // download, which needs the room.
            std::unique_ptr<test::FileSizeLimit> full;
            // This asks whether a limit is given, not whether it is above zero: the full disk's 0
            // must take this branch too.
            if (c.room) {
                ASSERT_FALSE(logoPath(url).isEmpty()); // the folder exists before the disk fills
                full = std::make_unique<test::FileSizeLimit>(*c.room);
                ASSERT_TRUE(full->active());
            }
            const auto [bytes, failure] = fetch(url);
            EXPECT_EQ(bytes, picture) << failure.toStdString();
        }
        EXPECT_FALSE(QFileInfo(entry).isFile());
        EXPECT_FALSE(QFile::exists(entry + QStringLiteral(".part")));

        // The next run, with room and a folder: downloaded again and kept whole.
        QFile::remove(folder);
        resetLogoCacheDirForTests();
        EXPECT_EQ(fetch(url).first, picture);
        // Two requests show that the first run left nothing that passed for an entry; a short file
        // taken as one would have kept the count at 1.
        EXPECT_EQ(server.requests(route).size(), 2);
        QFile kept(entry);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), picture);
    }
    // An empty file that an earlier run left is no entry either.
    server.route("GET", "/emptied", HttpAnswer::bytes(picture, "image/png"));
    const QString url = at(server, "/emptied");
    // At one day old the file would be served if age alone decided, so the request below comes
    // from its being empty.
    writeCached(url, QByteArray(), 1);
    EXPECT_EQ(fetch(url).first, picture);
    EXPECT_EQ(server.requests("/emptied").size(), 1);
}

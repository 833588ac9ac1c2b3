// Routes by path prefix and a server on a chosen port (what the stand-in services need).

#include "base/errors.h"
#include "support/async.h"
#include "support/http_test_server.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <memory>

using namespace telvora;
using namespace telvora::test;

namespace {

// The reply is declared after its manager and is therefore destroyed first. Setting no proxy keeps
// the system's settings from diverting a request meant for the local server.
QByteArray fetchBody(const QUrl &url, int *status)
{
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(url)));
    pumpUntil([&reply] { return reply->isFinished(); });
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->readAll();
}

// The answer repeats the request path, so a body shows both which chooser ran and what path it was
// given. The word is captured by value because the chooser outlives this call.
HttpTestServer::Chooser says(const QByteArray &word)
{
    return [word](const HttpRequestRecord &request) { return HttpAnswer::bytes(word + ' ' + request.path); };
}

} // namespace

TEST(HttpTestServerRoutes, ExactRoutesFirstThenTheLongestPrefix)
{
    HttpTestServer server;
    server.routeUnder("GET", "/media/", says("short"));
    server.routeUnder("GET", "/media/live/", says("long"));
    server.route("GET", "/media/live/index", HttpAnswer::bytes("exact"));
    server.routeUnder("POST", "/other/", says("post"));
    // The path /media/live/7.ts lies under both GET prefixes and the longer one wins; its query is
    // not part of the path echoed back. The path /media lacks the final slash of the prefix, so it
    // does not match.
    struct Case {
        const char *path;
        int status;
        QByteArray body;
    } cases[] = {
        {"/media/live/index", 200, "exact"},
        {"/media/live/7.ts?x=1", 200, "long /media/live/7.ts"},
        {"/media/movie/3.mp4", 200, "short /media/movie/3.mp4"},
        {"/media", 404, "Not Found"},
        {"/other/1", 404, "Not Found"}, // a GET: the prefix route is for POST
    };
    for (const Case &c : cases) {
        int status = 0;
        const QByteArray body = fetchBody(server.url(c.path), &status);
        EXPECT_EQ(status, c.status) << c.path;
        EXPECT_EQ(body, c.body) << c.path;
    }
    // Set again, a prefix replaces its earlier chooser.
    server.routeUnder("GET", "/media/", says("again"));
    int status = 0;
    EXPECT_EQ(fetchBody(server.url("/media/x"), &status), QByteArray("again /media/x"));
}

TEST(HttpTestServerRoutes, ListensOnTheGivenPortAndRefusesOneInUse)
{
    quint16 free = 0;
    {
        // The probe takes a port that is free at the moment, and the end of the block gives it up
        // again for the next server.
        HttpTestServer probe;
        free = probe.port();
    }
    HttpTestServer server(free);
    EXPECT_EQ(server.port(), free);
    server.route("GET", "/", HttpAnswer::bytes("here"));
    int status = 0;
    EXPECT_EQ(fetchBody(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(free)), &status), QByteArray("here"));
    // The first server still listens here, so the constructor itself must fail.
    EXPECT_THROW(HttpTestServer second(free), StateError);
}

/*
 * Checks how provider answers, stored JSON and typed links become playlist records. Each test
 * hands literal input straight to one conversion and compares the result, so no store, network or
 * fixture takes part. Unreadable provider input ends as an empty optional, while stored JSON with
 * a wrongly typed id or an impossible date throws.
 */
#include "catalogue/records.h"
#include "sources/playlist.h"
#include "sources/playlist_registry.h"
#include "sources/xtream_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// QJsonDocument takes only an array or object at the top level, so the wrapping array lets a bare
// "text" through as well. Malformed input leaves the array empty, and at(0) then gives an
// undefined value without an error.
QJsonValue parse(const char *json)
{
    const QByteArray wrapped = QByteArray("[") + json + "]";
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

} // namespace

TEST(AccountExpiry, FromUserInfo)
{
    // None stands for an empty optional and Never for an expiry without an end. The two must stay
    // apart: an absent or zero exp_date yields Never, unreadable text yields None.
    enum Expect { None, Never, At };
    struct Case {
        const char *userInfo;
        Expect expect;
        qint64 seconds = 0;
    };
    const Case cases[] = {
        {R"({})", Never},
        {R"({"exp_date": ""})", Never},
        {R"({"exp_date": "  null  "})", Never},
        {R"({"exp_date": null})", Never},
        {R"({"exp_date": 0})", Never},
        {R"({"exp_date": "0"})", Never},
        {R"({"exp_date": "-5"})", Never},
        {R"({"exp_date": "1767225600"})", At, 1767225600},
        {R"({"exp_date": 1767225600})", At, 1767225600},
        {R"({"exp_date": " 1767225600 "})", At, 1767225600},
        {R"({"exp_date": "soon"})", None},
        {R"({"exp_date": "1767225600.5"})", None},
        {R"({"exp_date": 1767225600.5})", None},
        {R"({"exp_date": "99999999999999999"})", None}, // beyond the date range: no expiry, no failure
        {R"({"exp_date": "1767225600\u0000"})", None}, // a NUL or anything after the digits: no number
        {R"({"exp_date": "1767225600abc"})", None},
        {R"({"exp_date": "\u00001767225600"})", None},
        {R"([{"exp_date": "1"}])", None},
        {R"("text")", None},
    };
    for (const Case &c : cases) {
        const std::optional<AccountExpiry> expiry = AccountExpiry::fromUserInfo(parse(c.userInfo));
        SCOPED_TRACE(c.userInfo);
        switch (c.expect) {
        case None:
            EXPECT_FALSE(expiry.has_value());
            break;
        case Never:
            ASSERT_TRUE(expiry.has_value());
            EXPECT_TRUE(expiry->neverExpires());
            break;
        case At:
            ASSERT_TRUE(expiry.has_value());
            ASSERT_TRUE(expiry->expiresAt.has_value());
            EXPECT_EQ(expiry->expiresAt->toSecsSinceEpoch(), c.seconds);
            // Checked separately because the seconds are the same in every time zone and would not
            // reveal a UTC date.
            EXPECT_EQ(expiry->expiresAt->timeSpec(), Qt::LocalTime);
            break;
        }
    }
}

TEST(Playlist, JsonForms)
{
    Playlist noExpiry{QStringLiteral("17"), QStringLiteral("Home"), PlaylistSourceType::m3u,
                      QStringLiteral("http://h/list.m3u"), 12, std::nullopt};
    EXPECT_FALSE(noExpiry.toJson().contains(QStringLiteral("expiry")));
    EXPECT_EQ(Playlist::fromJson(noExpiry.toJson()), noExpiry);

    Playlist never = noExpiry;
    never.type = PlaylistSourceType::xtream;
    never.m3uUrl.reset();
    never.expiry = AccountExpiry{};
    const QJsonObject json = never.toJson();
    // isNull is false for an absent key, so these two checks also prove that both keys are written
    // with an explicit null.
    EXPECT_TRUE(json.value(QStringLiteral("expiry")).toObject().value(QStringLiteral("at")).isNull());
    EXPECT_TRUE(json.value(QStringLiteral("m3u_url")).isNull());
    EXPECT_EQ(Playlist::fromJson(json), never);

    // Unknown type reads as m3u, a null count as 0, a non-object expiry as none.
    const Playlist loose = Playlist::fromJson(
        parse(R"({"id":"1","name":"A","type":"dvb","m3u_url":null,"channel_count":null,"expiry":5})").toObject());
    EXPECT_EQ(loose.type, PlaylistSourceType::m3u);
    EXPECT_EQ(loose.channelCount, 0);
    EXPECT_FALSE(loose.expiry.has_value());

    EXPECT_THROW(Playlist::fromJson(parse(R"({"id":1,"name":"A"})").toObject()), TypeError);
    // The number fits a signed 64-bit integer (limit about 9.22e18), so it is the date range that
    // refuses it. Here that throws, whereas fromUserInfo gives an empty optional.
    EXPECT_THROW(AccountExpiry::fromJson(parse(R"({"at": 9000000000000000000})").toObject()), RangeError);
}

TEST(XtreamClient, NormalizeServerUrl)
{
    const std::pair<const char *, const char *> cases[] = {
        {"  panel.example:8080/ ", "http://panel.example:8080"},
        {"https://panel.example", "https://panel.example"},
        {"HTTP://panel.example", "http://HTTP://panel.example"},
        {"http://panel.example//", "http://panel.example/"},
        {"\u00a0panel\u3000", "http://panel"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(XtreamClient::normalizeServerUrl(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(XtreamCredentials, FromGetLink)
{
    struct Case {
        const char *link;
        bool ok;
        const char *host = "";
        const char *user = "";
        const char *password = "";
    };
    // An empty password passes if its key is there, but an empty username is refused. The path
    // before get.php stays in the host. Values are decoded after the query is split: "a%2Bb%26c"
    // gives "a+b&c" and "bo+b" gives "bo b".
    const Case cases[] = {
        {"http://panel.tv:8080/get.php?username=bob&password=s3cret&type=m3u_plus", true, "http://panel.tv:8080", "bob", "s3cret"},
        {"  https://panel.tv/get.php?username=bob&password=  ", true, "https://panel.tv", "bob", ""},
        {"http://panel.tv/get.php?username=bob&password=", true, "http://panel.tv", "bob", ""},
        {"http://panel.tv/iptv/get.php?username=bob&password=x", true, "http://panel.tv/iptv", "bob", "x"},
        {"http://[2001:db8::1]:25461/get.php?username=bob&password=x", true, "http://[2001:db8::1]:25461", "bob", "x"},
        {"http://panel.tv/get.php?username=bo+b&password=a%2Bb%26c", true, "http://panel.tv", "bo b", "a+b&c"},
        {"http://panel.tv/get.php?password=x", false},
        {"http://panel.tv/get.php?username=&password=x", false},
        {"http://panel.tv/get.php?username=bob", false},
        {"http://panel.tv/list.m3u?username=bob&password=x", false},
        {"panel.tv/get.php?username=bob&password=x", false},
        {"not a link", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        const auto credentials = XtreamCredentials::fromGetLink(QString::fromUtf8(c.link));
        ASSERT_EQ(credentials.has_value(), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(credentials->host, QString::fromUtf8(c.host));
        EXPECT_EQ(credentials->username, QString::fromUtf8(c.user));
        EXPECT_EQ(credentials->password, QString::fromUtf8(c.password));
    }
}

TEST(LiveStreamId, FromGuideIdOrAddress)
{
    struct Case {
        const char *url;
        std::optional<QString> epgStreamId;
        std::optional<QString> expected;
    };
    // A guide id wins over the address, so 77 beats 12345. Otherwise the path must read live,
    // login, password, number; /live/bob/12345.ts is one segment short. Splitting has to come
    // before decoding, or the %2F in "b%2Fob" would add a segment.
    const Case cases[] = {
        {"http://p.tv/live/bob/pw/12345.ts", std::nullopt, QStringLiteral("12345")},
        {"http://p.tv/live/bob/pw/12345.m3u8", QStringLiteral("77"), QStringLiteral("77")},
        {"http://p.tv/live/bob/pw/news.ts", std::nullopt, std::nullopt},
        {"http://p.tv/live/bob/12345.ts", std::nullopt, std::nullopt},
        // A login with "/" in it is one encoded segment.
        {"http://p.tv/live/b%2Fob/p%3Fw%2F/12345.ts", std::nullopt, QStringLiteral("12345")},
        {"http://p.tv/movie/bob/pw/12345.mp4", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const Channel channel(QStringLiteral("N"), QString::fromUtf8(c.url), std::nullopt, std::nullopt, c.epgStreamId);
        EXPECT_EQ(liveStreamIdOf(channel), c.expected) << c.url;
    }
}

/*
 * Reads single entries of a panel's category, live, film and series lists into catalogue objects,
 * and builds stream addresses from a login, all without sending a request. The reader tests parse
 * a JSON literal and pass it on with the map from categories() and a fallback name; the live
 * reader also takes the base address and the login. The address tests compare whole strings, using
 * the plain login kLogin and an odd one whose characters must be percent-encoded. The last test
 * covers the order of programmes by start.
 */
#include "catalogue/programme.h"
#include "sources/xtream_client.h"
#include "sources/xtream_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

using namespace telvora;

namespace {

// Text that is malformed or holds an array gives an empty object, which the readers would treat as
// an entry without an id.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The blanks and the final slash must vanish from built addresses, leaving the form in kBase. The
// + and & are allowed in a path segment, so this login comes out unencoded.
const XtreamCredentials kLogin{QStringLiteral(" http://panel.test:8080/ "), QStringLiteral("u+1"),
                               QStringLiteral("p&w")};
const QString kBase = QStringLiteral("http://panel.test:8080");

// Six entries give three keys. Id 7 becomes the text "7", the null id becomes "null" and the name
// 12 becomes "12". The entry with a null name and the plain string are dropped, and the second "5"
// replaces the first.
XtreamCategoryMap categories()
{
    return xtreamCategoryMap(QJsonDocument::fromJson(R"([
        {"category_id":"5","category_name":"News"},
        {"category_id":7,"category_name":"Sport"},
        {"category_id":"8","category_name":null},
        {"category_id":null,"category_name":12},
        {"category_id":"5","category_name":"  World  News"},
        "not an object"])")
                                 .array());
}

} // namespace

TEST(XtreamReaders, CategoryMapUsesTextFormsAndLaterEntriesWin)
{
    const XtreamCategoryMap map = categories();
    EXPECT_EQ(map.size(), 3);
    // The map keeps blanks as sent; they are tidied when a reader looks the name up, as the live
    // channel test shows with "World News".
    EXPECT_EQ(map.value(QStringLiteral("5")), QStringLiteral("  World  News"));
    EXPECT_EQ(map.value(QStringLiteral("7")), QStringLiteral("Sport"));
    EXPECT_EQ(map.value(QStringLiteral("null")), QStringLiteral("12"));
    EXPECT_FALSE(map.contains(QStringLiteral("8")));
    // An object in place of the list gives an empty map.
    EXPECT_TRUE(xtreamCategoryMap(QJsonValue(QJsonObject())).isEmpty());
}

TEST(XtreamReaders, LiveChannels)
{
    // The entry has no name and a blank extension, so the fallback name and ts are used. The
    // numeric ids 1234 and 5 are turned into text, which lets 5 match the key "5" of the map.
    const ChannelPtr numeric = liveChannelFromXtream(
        object(R"({"stream_id":1234,"container_extension":"   ","category_id":5,"stream_icon":" http://i/l.png ",
                   "epg_channel_id":"tf1.fr"})"),
        categories(), kBase, kLogin, QStringLiteral("Unnamed"));
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->name(), QStringLiteral("Unnamed"));
    EXPECT_EQ(numeric->url(), QStringLiteral("http://panel.test:8080/live/u+1/p&w/1234.ts"));
    EXPECT_EQ(numeric->category(), QStringLiteral("World News"));
    EXPECT_EQ(numeric->logo(), QStringLiteral("http://i/l.png"));
    EXPECT_EQ(numeric->epgStreamId(), QStringLiteral("1234"));
    EXPECT_EQ(numeric->epgChannelId(), QStringLiteral("tf1.fr"));

    // Category "9" is not in the map, so the channel has none instead of showing the raw id. A
    // numeric epg_channel_id is not taken, although a numeric stream_id is.
    const ChannelPtr named = liveChannelFromXtream(
        object(R"({"stream_id":"77","name":" TF1 HD ","container_extension":"m3u8","category_id":"9","epg_channel_id":3})"),
        categories(), kBase, kLogin, QStringLiteral("Unnamed"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name(), QStringLiteral("TF1 HD"));
    EXPECT_EQ(named->url(), QStringLiteral("http://panel.test:8080/live/u+1/p&w/77.m3u8"));
    EXPECT_EQ(named->category(), std::nullopt);
    EXPECT_EQ(named->epgChannelId(), std::nullopt);

    // Without an id no address can be built, so a missing or null stream_id gives a null pointer,
    // whatever the name.
    for (const char *skipped : {R"({"name":"x"})", R"({"stream_id":null,"name":"x"})"})
        EXPECT_FALSE(liveChannelFromXtream(object(skipped), categories(), kBase, kLogin, QStringLiteral("U")));
}

TEST(XtreamReaders, Films)
{
    // Films differ from series in two ways: a numeric name is refused in favour of the fallback,
    // and the rating "0" is kept as a real 0.
    const FilmPtr film = filmFromXtream(
        object(R"({"stream_id":55,"name":123,"rating":"0","added":"1700000000","category_id":"7","stream_icon":""})"),
        categories(), QStringLiteral("Sans nom"));
    ASSERT_TRUE(film);
    EXPECT_EQ(film->id(), QStringLiteral("55"));
    EXPECT_EQ(film->name(), QStringLiteral("Sans nom"));
    EXPECT_EQ(film->extension(), QStringLiteral("mp4"));
    EXPECT_EQ(film->rating(), 0.0);
    // The panel sends seconds and the catalogue keeps microseconds.
    EXPECT_EQ(film->added(), qint64(1'700'000'000) * 1'000'000);
    EXPECT_EQ(film->category(), QStringLiteral("Sport"));
    EXPECT_EQ(film->poster(), std::nullopt);

    // The rating is read despite the blanks and may be negative. The added time has 14 digits;
    // times 1'000'000 it would be about 10^20, beyond the 9.2 * 10^18 that a qint64 can hold, so
    // it is dropped.
    const FilmPtr other = filmFromXtream(
        object(R"({"stream_id":"9","name":"Heat","container_extension":"mkv","rating":" -1.5 ","added":"99999999999999"})"),
        categories(), QStringLiteral("Unnamed"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->extension(), QStringLiteral("mkv"));
    EXPECT_EQ(other->rating(), -1.5);
    EXPECT_EQ(other->added(), std::nullopt);
    // A film needs stream_id; a series_id does not stand in for it.
    EXPECT_FALSE(filmFromXtream(object(R"({"series_id":1})"), categories(), QStringLiteral("U")));
}

TEST(XtreamReaders, Series)
{
    // Here the numeric name 2049 is accepted as text, while a rating or last_modified of 0 means
    // unknown.
    const SeriesPtr numericName = seriesFromXtream(
        object(R"({"series_id":3,"name":2049,"rating":"0","last_modified":0,"cover":" c.jpg "})"), categories(),
        QStringLiteral("Unnamed"));
    ASSERT_TRUE(numericName);
    EXPECT_EQ(numericName->id(), QStringLiteral("3"));
    EXPECT_EQ(numericName->name(), QStringLiteral("2049"));
    EXPECT_EQ(numericName->rating(), std::nullopt);
    EXPECT_EQ(numericName->added(), std::nullopt);
    EXPECT_EQ(numericName->cover(), QStringLiteral("c.jpg"));

    // The word "null" counts as no name, so the fallback is used, and "n/a" is no number.
    const SeriesPtr nameless =
        seriesFromXtream(object(R"({"series_id":"4","name":"null","rating":"n/a","last_modified":"1600000000"})"),
                         categories(), QStringLiteral("Sans nom"));
    ASSERT_TRUE(nameless);
    EXPECT_EQ(nameless->name(), QStringLiteral("Sans nom"));
    EXPECT_EQ(nameless->rating(), std::nullopt);
    EXPECT_EQ(nameless->added(), qint64(1'600'000'000) * 1'000'000);

    const SeriesPtr rated = seriesFromXtream(object(R"({"series_id":5,"name":"X","rating":8.5})"), categories(),
                                             QStringLiteral("U"));
    EXPECT_EQ(rated->rating(), 8.5);
    // The reverse of the film case: a series needs series_id.
    EXPECT_FALSE(seriesFromXtream(object(R"({"stream_id":5})"), categories(), QStringLiteral("U")));
}

TEST(XtreamReaders, StreamAddressesKeepEachProviderValueInItsSegment)
{
    // Ordinary logins and ids come out unchanged; what would reshape the address is encoded.
    const XtreamCredentials odd{QStringLiteral("panel.test/"), QStringLiteral("a/b c"), QStringLiteral("p?w#1%")};
    EXPECT_EQ(XtreamClient::filmStreamUrl(odd, QStringLiteral("3~../9"), QStringLiteral("mkv?x")),
              QStringLiteral("http://panel.test/movie/a%2Fb%20c/p%3Fw%231%25/..%2F9.mkv%3Fx"));
    // Letters outside ASCII are encoded as their UTF-8 bytes, so é becomes %C3%A9.
    EXPECT_EQ(XtreamClient::episodeStreamUrl(odd, QStringLiteral("é1"), QStringLiteral("mp4")),
              QStringLiteral("http://panel.test/series/a%2Fb%20c/p%3Fw%231%25/%C3%A91.mp4"));
    const ChannelPtr live = liveChannelFromXtream(object(R"({"stream_id":12,"container_extension":"m3u8"})"),
                                                  categories(), QStringLiteral("http://panel.test"), odd,
                                                  QStringLiteral("U"));
    ASSERT_TRUE(live);
    EXPECT_EQ(live->url(), QStringLiteral("http://panel.test/live/a%2Fb%20c/p%3Fw%231%25/12.m3u8"));

    // Only the part up to the first ~ is cut, so a later one belongs to the id: "42~1001~x" gives
    // "1001~x".
    const Film merged(QStringLiteral("42~1001~x"), QStringLiteral("F"), QStringLiteral("mkv"));
    EXPECT_EQ(XtreamClient::filmStreamUrl(kLogin, merged), QStringLiteral("http://panel.test:8080/movie/u+1/p&w/1001~x.mkv"));
    EXPECT_EQ(XtreamClient::filmStreamUrl(kLogin, QStringLiteral("7"), QStringLiteral("mp4")),
              QStringLiteral("http://panel.test:8080/movie/u+1/p&w/7.mp4"));
    // Episode ids are not cut at ~, so "e~9" stays whole.
    EXPECT_EQ(XtreamClient::episodeStreamUrl(kLogin, QStringLiteral("e~9"), QStringLiteral("avi")),
              QStringLiteral("http://panel.test:8080/series/u+1/p&w/e~9.avi"));
}

// Addresses kept from before the live segments were encoded: those of the login turn into the
// form the catalogue now gives; every other address, and every address of an ordinary login,
// stays.
TEST(XtreamReaders, LegacyLiveAddressesOfTheLoginTurnIntoThePresentForm)
{
    const XtreamCredentials odd{QStringLiteral("panel.test/"), QStringLiteral("a/b c"), QStringLiteral("p?w#1%")};
    const LegacyLiveAddresses legacy(odd);
    EXPECT_TRUE(legacy.anyDiffer());
    // The expected address comes from the live reader itself, so the upgrade and the catalogue
    // cannot drift apart unnoticed. The entry has no extension and gets ts, as in the old address
    // below.
    const ChannelPtr present = liveChannelFromXtream(object(R"({"stream_id":12})"), categories(),
                                                     QStringLiteral("http://panel.test"), odd, QStringLiteral("U"));
    EXPECT_EQ(legacy.upgraded(QStringLiteral("http://panel.test/live/a/b c/p?w#1%/12.ts")), present->url());
    // No value means there is nothing to change. The cases are an encoded address, a film path,
    // another host and another login.
    for (const char *other : {"http://panel.test/live/a%2Fb%20c/p%3Fw%231%25/12.ts", // already present
                              "http://panel.test/movie/a/b c/p?w#1%/12.ts", "http://other.test/live/a/b c/p?w#1%/12.ts",
                              "http://panel.test/live/x/y/12.ts"})
        EXPECT_EQ(legacy.upgraded(QString::fromUtf8(other)), std::nullopt) << other;

    // Encoding leaves this login as it is, so old and present forms are the same and even its own
    // address needs no upgrade.
    const LegacyLiveAddresses ordinary(kLogin);
    EXPECT_FALSE(ordinary.anyDiffer());
    EXPECT_EQ(ordinary.upgraded(QStringLiteral("http://panel.test:8080/live/u+1/p&w/1234.ts")), std::nullopt);
}

TEST(Programme, CompareByStartSortsEarlierFirst)
{
    // The middle entry stops before it starts, which must not affect its place, since the order
    // goes by start.
    std::vector<ProgrammePtr> list = {std::make_shared<const Programme>(QStringLiteral("c"), 300, 400),
                                      std::make_shared<const Programme>(QStringLiteral("a"), 100, 50),
                                      std::make_shared<const Programme>(QStringLiteral("b"), 200, 250)};
    // compareByStart takes pointers as well as references, so its bare name would not tell
    // std::sort which one to use; the lambda settles that.
    std::sort(list.begin(), list.end(), [](const ProgrammePtr &a, const ProgrammePtr &b) {
        return Programme::compareByStart(a, b);
    });
    EXPECT_EQ(list[0]->title() + list[1]->title() + list[2]->title(), QStringLiteral("abc"));
    // std::sort needs a strict order, in which an element never comes before itself; a comparison
    // with <= would break that.
    EXPECT_FALSE(Programme::compareByStart(*list[1], *list[1]));
}

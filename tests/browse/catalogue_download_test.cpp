#include "browse/series_holder.h"
#include "browse_fixture.h"
#include "sources/source_test_support.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// The real jobs, through a fake panel: a missing catalogue is downloaded, written and opened.
TEST_F(BrowseTest, AMissingCatalogueIsDownloadedFromThePanel)
{
    HttpTestServer server;
    FakePanel panel(server);
    panel.on(QStringLiteral("get_vod_categories"), HttpAnswer::json(R"([{"category_id":"1","category_name":"Drama"}])"));
    panel.on(QStringLiteral("get_vod_streams"), HttpAnswer::json(jsonList(3, [](int i) {
                 return QStringLiteral(R"({"stream_id":%1,"name":"Film %1","category_id":"1","added":"%2"})")
                     .arg(i)
                     .arg(1'700'000'000 + i)
                     .toUtf8();
             })));
    panel.on(QStringLiteral("get_series_categories"), HttpAnswer::json("[]"));
    panel.on(QStringLiteral("get_series"), HttpAnswer::json(R"([{"series_id":4,"name":"Show"},{"series_id":5}])"));
    playlists({"11"}, {"11"});
    runTask(PlaylistRegistry::saveCredentials(QStringLiteral("11"), panel.login()));

    channels = std::make_unique<ChannelsHolder>(service, playlistData);
    FilmsHolder filmHolder(*channels, info);
    runTask(filmHolder.load());
    ASSERT_EQ(filmHolder.state().status, CatalogueStatus::ready);
    // Stored in the panel's order; the screens' ranking is newest first.
    auto namesOf = [](const CatalogueListPtr<Film> &list) {
        QStringList names;
        for (const FilmPtr &film : allRowsOf(*list))
            names.append(film->name() + QLatin1Char('/') + film->category().value_or(QString()));
        return names;
    };
    EXPECT_EQ(namesOf(filmHolder.state().list), QStringList({"Film 0/Drama", "Film 1/Drama", "Film 2/Drama"}));
    EXPECT_EQ(namesOf(filmHolder.state().allRanked()), QStringList({"Film 2/Drama", "Film 1/Drama", "Film 0/Drama"}));
    EXPECT_EQ(readCatalogueStamp(CatalogueKindDb::movies, QStringLiteral("11"))->count, 3);

    SeriesInfoService seriesInfo;
    SeriesHolder seriesHolder(*channels, seriesInfo);
    runTask(seriesHolder.load());
    ASSERT_EQ(seriesHolder.state().status, CatalogueStatus::ready);
    QStringList shows;
    for (const SeriesPtr &series : allRowsOf(*seriesHolder.state().list))
        shows.append(series->name());
    shows.sort();
    EXPECT_EQ(shows, QStringList({"Show", "Unnamed"}));
    // Each kind keeps its own single list.
    EXPECT_EQ(catalogueListCaches().films.size(), 1u);
    EXPECT_EQ(catalogueListCaches().series.size(), 1u);
    // Nothing is downloaded again on a later load.
    const qsizetype asked = panel.requests().size();
    filmHolder.onModeChange();
    runTask(filmHolder.load());
    EXPECT_EQ(filmHolder.state().status, CatalogueStatus::ready);
    EXPECT_EQ(panel.requests().size(), asked);
}

// An account without films or series answers those lists with `{}`, `null` or nothing: its
// channels refresh and its film and series lists are empty, not failed. Any other answer that
// is no list fails, and so does nothing at all that only the connection's end closed: the films
// stored before stay, and the series that never came in fail.
TEST_F(BrowseTest, AnAccountWithoutFilmsOrSeriesRefreshesAndListsNone)
{
    const struct {
        const char *name;
        HttpAnswer answer;
        qsizetype films;
        CatalogueStatus series;
    } cases[] = {
        {"an empty object", HttpAnswer::json("{}"), 0, CatalogueStatus::ready},
        {"null", HttpAnswer::json("null"), 0, CatalogueStatus::ready},
        {"an empty body", HttpAnswer::json(""), 0, CatalogueStatus::ready},
        {"an empty chunked body", HttpAnswer::json("").chunked(), 0, CatalogueStatus::ready},
        // A panel's script that died after its status line: no length, no byte, then the close.
        {"nothing before the connection's end", HttpAnswer::json("").untilClose(), 2, CatalogueStatus::failed},
        {"an error object", HttpAnswer::json(R"({"user_info":{"auth":0}})"), 2, CatalogueStatus::failed},
        {"a page", HttpAnswer::bytes("<html>Maintenance</html>", "text/html"), 2, CatalogueStatus::failed},
        {"a number", HttpAnswer::json("0"), 2, CatalogueStatus::failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        playlists({"11"}, {"11"});
        storeFilms(QStringLiteral("11"), 2);
        HttpTestServer server;
        FakePanel panel(server);
        panel.on(QString(), loginAnswer());
        panel.on(QStringLiteral("get_live_categories"), HttpAnswer::json("[]"));
        panel.on(QStringLiteral("get_live_streams"),
                 HttpAnswer::json(R"([{"stream_id":1,"name":"One"},{"stream_id":2,"name":"Two"}])"));
        for (const char *action : {"get_vod_categories", "get_vod_streams", "get_series_categories", "get_series"})
            panel.on(QString::fromLatin1(action), c.answer);
        login(QStringLiteral("11"), panel.login().host);
        channels = std::make_unique<ChannelsHolder>(service, playlistData);

        EXPECT_TRUE(runTask(channels->refreshPlaylist(QStringLiteral("11"))));
        QStringList names;
        for (const ChannelPtr &channel : allRowsOf(*channels->state().channels))
            names.append(channel->name());
        EXPECT_EQ(names, QStringList({"One", "Two"}));

        // A failed refresh keeps the stored films on screen.
        FilmsHolder filmHolder(*channels, info);
        runTask(filmHolder.download());
        EXPECT_EQ(filmHolder.state().status, CatalogueStatus::ready);
        EXPECT_EQ(filmHolder.state().list->length(), c.films);
        EXPECT_EQ(readCatalogueStamp(CatalogueKindDb::movies, QStringLiteral("11"))->count, c.films);

        SeriesInfoService seriesInfo;
        SeriesHolder seriesHolder(*channels, seriesInfo);
        runTask(seriesHolder.load());
        EXPECT_EQ(seriesHolder.state().status, c.series);
        if (c.series == CatalogueStatus::ready) {
            EXPECT_TRUE(allRowsOf(*seriesHolder.state().list).empty());
        }
    }
}

} // namespace

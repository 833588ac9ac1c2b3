// The lists of the holders follow every change of the active playlists: up to three Xtream
// panels on the test server, each playlist operation run through the channels holder, then the
// channel, film and series lists read as the screens read them (length, first and last row, a
// category's count, a search).

#include "browse/catalogue_search.h"
#include "browse_fixture.h"
#include "browse/films_holder.h"
#include "browse/info_services.h"
#include "browse/search_screen_state.h"
#include "base/scheduler.h"
#include "browse/series_holder.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/catalogue_list_model.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/mix_catalogue.h"
#include "catalogue/reader.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/writer.h"
#include "library/channels_holder.h"
#include "library/controlled_categories.h"
#include "shell/localization.h"
#include "sources/playlist_registry.h"
#include "support/http_test_server.h"
#include "support/recording_playlist_data.h"
#include "support/stores.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace telvora;
using namespace telvora::test;

namespace {

// What one stand-in panel lists; the live count grows when a test bumps it before a refresh.
struct PanelCatalogue {
    int live = 0;
    int films = 0;
    int series = 0;
};

QByteArray jsonArray(int count, const std::function<QString(int)> &element)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << element(i);
    return (QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8();
}

// "P2 Live 3", "P2 Film 0", "P2 Show 1": every name carries its playlist.
QString itemName(int panel, const char *what, int index)
{
    return QStringLiteral("P%1 %2 %3").arg(panel).arg(QLatin1String(what)).arg(index);
}

HttpAnswer panelAnswer(int panel, const PanelCatalogue &c, const QString &action)
{
    if (action.isEmpty())
        return HttpAnswer::json(R"({"user_info":{"auth":1,"exp_date":"1900000000"}})");
    if (action == QLatin1String("get_live_categories"))
        return HttpAnswer::json(QStringLiteral(R"([{"category_id":"1","category_name":"News"},)"
                                               R"({"category_id":"2","category_name":"Sport %1"}])")
                                    .arg(panel)
                                    .toUtf8());
    if (action == QLatin1String("get_live_streams"))
        // Even positions are news, odd ones the panel's own sport.
        return HttpAnswer::json(jsonArray(c.live, [panel](int i) {
            return QStringLiteral(R"({"stream_id":%1,"name":"%2","category_id":"%3"})")
                .arg(i)
                .arg(itemName(panel, "Live", i))
                .arg(i % 2 == 0 ? 1 : 2);
        }));
    if (action == QLatin1String("get_vod_categories") || action == QLatin1String("get_series_categories"))
        return HttpAnswer::json(R"([{"category_id":"1","category_name":"Drama"}])");
    if (action == QLatin1String("get_vod_streams"))
        return HttpAnswer::json(jsonArray(c.films, [panel](int i) {
            return QStringLiteral(R"({"stream_id":%1,"name":"%2","category_id":"1","added":"1700000000"})")
                .arg(i)
                .arg(itemName(panel, "Film", i));
        }));
    if (action == QLatin1String("get_series"))
        return HttpAnswer::json(jsonArray(c.series, [panel](int i) {
            return QStringLiteral(R"({"series_id":%1,"name":"%2","category_id":"1","last_modified":"1700000000"})")
                .arg(i)
                .arg(itemName(panel, "Show", i));
        }));
    return HttpAnswer::status(404);
}

template <typename T>
QString nameAt(const CatalogueListPtr<T> &list, qsizetype index)
{
    const RecordPtr<T> row = list->tryAt(index);
    return row ? row->name() : QStringLiteral("(unreadable)");
}

// The first and last names of a list and its length, as one text a failure shows whole.
template <typename T>
QString outline(const CatalogueListPtr<T> &list)
{
    const qsizetype n = list->length();
    if (n == 0)
        return QStringLiteral("empty");
    return QStringLiteral("%1 rows, %2 … %3").arg(n).arg(nameAt(list, 0), nameAt(list, n - 1));
}

class MergedListsTest : public BrowseTest {
protected:
    void TearDown() override
    {
        series.reset();
        openSeriesScreens() = 0;
        stopCatalogueReader();
        BrowseTest::TearDown();
    }

    // A new catalogue, new stores and three panels with their first catalogues, and the holders.
    void freshWorld()
    {
        series.reset();
        openSeriesScreens() = 0;
        // The reader keeps its connection to the previous case's catalogue.
        stopCatalogueReader();
        freshCase();
        panels = {{1, {4, 2, 1}}, {2, {3, 3, 2}}, {3, {5, 1, 2}}};
        for (int p = 1; p <= 3; ++p) {
            server.routeBy("GET", "/p" + QByteArray::number(p) + "/player_api.php", [this, p](const HttpRequestRecord &r) {
                return panelAnswer(p, panels.at(p),
                                   QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("action")));
            });
        }
        makeHolders();
    }

    void makeHolders()
    {
        channels = std::make_unique<ChannelsHolder>(service, playlistData);
        films = std::make_unique<FilmsHolder>(*channels, info);
        series = std::make_unique<SeriesHolder>(*channels, seriesInfo);
    }

    // The holders go and come back over what is stored, as after a start of the application:
    // the storage start-up opens the active key's channel list into the cache first.
    void restart()
    {
        series.reset();
        films.reset();
        channels.reset();
        catalogueListCaches().clear();
        dropCachedCataloguePages();
        if (const std::optional<QString> key = PlaylistRegistry::activeCatalogueKey())
            runTask(openChannelListIntoCache(*key));
        makeHolders();
    }

    QString idOf(int panel) const { return ids.at(panel); }

    // The playlist of the panel added through the import form's path, and its films and series
    // loaded as the films and series screens would (a load for these playlists left running
    // would, once they are active again, publish after the operation under test).
    void add(int panel)
    {
        const XtreamCredentials login{server.url("/p" + QByteArray::number(panel)).toString(), QStringLiteral("user"),
                                      QStringLiteral("pass")};
        runTask(channels->addXtreamPlaylist(login, QStringLiteral("P%1").arg(panel)));
        ASSERT_FALSE(channels->state().formError.has_value()) << channels->state().formError->toStdString();
        ids[panel] = PlaylistRegistry::loadPlaylists().last().id;
        loadAsAScreenDoes(*films);
        loadAsAScreenDoes(*series);
    }
    void toggle(int panel) { ASSERT_TRUE(runTask(channels->toggleActivePlaylist(idOf(panel)))); }
    void refresh(int panel) { ASSERT_TRUE(runTask(channels->refreshPlaylist(idOf(panel)))); }
    void refreshAll()
    {
        QFuture<void> all = channels->ensureLoaded();
        ASSERT_TRUE(pumpUntil([&] { return all.isFinished(); }, 30'000));
    }
    void remove(int panel) { runTask(channels->removePlaylist(idOf(panel))); }

    // The films and series as their screens find them: loaded, and ready once loading ends.
    template <typename Holder>
    void loadAsAScreenDoes(Holder &holder)
    {
        runTask(holder.load());
        ASSERT_TRUE(pumpUntil([&] {
            const CatalogueStatus s = holder.state().status;
            return s != CatalogueStatus::loading && s != CatalogueStatus::idle;
        }, 30'000));
    }

    static void awaitFilms(QFuture<qint64> job)
    {
        ASSERT_TRUE(pumpUntil([&] { return job.isFinished(); }, 30'000));
        static_cast<void>(job.result());
    }

    SearchRows searchAll(const QString &query)
    {
        return runTask(searchCatalogues(SearchRequest{query, SearchScope::all, GuideStatus::idle, channels->state(),
                                                      films->state(), series->state()},
                                        guide, lookupAppLocalizations(QStringLiteral("en"))));
    }

    // What each kind's search found of the query: names in result order.
    static QStringList found(const SearchRows &rows)
    {
        QStringList names;
        for (const SearchRow &row : rows) {
            if (const auto *c = std::get_if<ChannelRow>(&row))
                names << c->channel->name();
            else if (const auto *f = std::get_if<FilmRow>(&row))
                names << f->film->name();
            else if (const auto *s = std::get_if<SeriesRow>(&row))
                names << s->series->name();
        }
        return names;
    }

    // Everything a screen shows of the active panels, checked against what they list.
    void expectShown(const std::vector<int> &active, const std::optional<int> &gone)
    {
        const ChannelsState &live = channels->state();
        qsizetype liveRows = 0, newsRows = 0, filmRows = 0, showRows = 0;
        for (int p : active) {
            liveRows += panels.at(p).live;
            newsRows += (panels.at(p).live + 1) / 2;
            filmRows += panels.at(p).films;
            showRows += panels.at(p).series;
        }
        const int first = active.front();
        const int last = active.back();
        const auto span = [&](const char *what, int rowsOfLast, qsizetype total) {
            return QStringLiteral("%1 rows, %2 … %3")
                .arg(total)
                .arg(itemName(first, what, 0), itemName(last, what, rowsOfLast - 1));
        };
        EXPECT_EQ(outline(live.channels).toStdString(), span("Live", panels.at(last).live, liveRows).toStdString());
        EXPECT_EQ(live.categoryItemCount(QStringLiteral("News")), newsRows);
        EXPECT_EQ(live.categoryItemCount(QStringLiteral("Sport %1").arg(last)), panels.at(last).live / 2);
        EXPECT_EQ(live.playlistsLabel().toStdString(),
                  (active.size() == 1 ? QStringLiteral("P%1").arg(first) : QStringLiteral("%1 playlists").arg(active.size()))
                      .toStdString());
        EXPECT_FALSE(live.loading);

        loadAsAScreenDoes(*films);
        loadAsAScreenDoes(*series);
        EXPECT_EQ(outline(films->state().list).toStdString(), span("Film", panels.at(last).films, filmRows).toStdString());
        EXPECT_EQ(films->state().categoryItemCount(QStringLiteral("Drama")), filmRows);
        EXPECT_EQ(outline(series->state().list).toStdString(), span("Show", panels.at(last).series, showRows).toStdString());
        EXPECT_EQ(series->state().categoryItemCount(QStringLiteral("Drama")), showRows);

        // The last panel's newest channel, a film and a series of it are found; nothing of a
        // playlist that left.
        const QStringList ofLast = found(searchAll(QStringLiteral("P%1 ").arg(last)));
        EXPECT_TRUE(ofLast.contains(itemName(last, "Live", panels.at(last).live - 1))) << ofLast.join(", ").toStdString();
        EXPECT_EQ(ofLast.size(), panels.at(last).live + panels.at(last).films + panels.at(last).series)
            << ofLast.join(", ").toStdString();
        if (gone)
            EXPECT_EQ(found(searchAll(QStringLiteral("P%1 ").arg(*gone))).join(", ").toStdString(), "");
    }

    HttpTestServer server;
    std::map<int, PanelCatalogue> panels;
    std::map<int, QString> ids;
    SeriesInfoService seriesInfo;
    PlaylistSearchGuide guide{service};
    std::unique_ptr<SeriesHolder> series;
};

enum class Operation { add, activate, deactivate, refreshOne, refreshAll, remove, startUp };

const char *operationName(Operation op)
{
    switch (op) {
    case Operation::add: return "add";
    case Operation::activate: return "activate";
    case Operation::deactivate: return "deactivate";
    case Operation::refreshOne: return "refresh one twice";
    case Operation::refreshAll: return "refresh all twice";
    case Operation::remove: return "remove";
    case Operation::startUp: return "start-up and its refresh";
    }
    return "";
}

TEST_F(MergedListsTest, EveryOperationShowsExactlyTheActivePlaylists)
{
    struct Case {
        Operation op;
        // The active panels once the operation is done, in the order they were activated.
        std::vector<int> active;
    };
    const Case cases[] = {
        {Operation::add, {1}},          {Operation::add, {1, 2}},          {Operation::add, {1, 2, 3}},
        {Operation::activate, {1, 2}},  {Operation::activate, {1, 2, 3}},  {Operation::deactivate, {1}},
        {Operation::deactivate, {1, 2}}, {Operation::refreshOne, {1}},     {Operation::refreshOne, {1, 2}},
        {Operation::refreshOne, {1, 2, 3}}, {Operation::refreshAll, {1}},  {Operation::refreshAll, {1, 2}},
        {Operation::refreshAll, {1, 2, 3}}, {Operation::remove, {1}},      {Operation::remove, {1, 2}},
        {Operation::startUp, {1}},      {Operation::startUp, {1, 2}},      {Operation::startUp, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 with %2 active").arg(QLatin1String(operationName(c.op))).arg(c.active.size())
                         .toStdString());
        freshWorld();
        const int next = c.active.back() + 1;
        std::optional<int> gone;
        switch (c.op) {
        case Operation::add:
            for (int p : c.active)
                add(p);
            break;
        case Operation::activate:
            for (int p : c.active)
                add(p);
            toggle(c.active.back());
            loadAsAScreenDoes(*films);
            loadAsAScreenDoes(*series);
            toggle(c.active.back());
            break;
        case Operation::deactivate:
            for (int p = 1; p <= next; ++p)
                add(p);
            toggle(next);
            gone = next;
            break;
        case Operation::refreshOne:
            for (int p : c.active)
                add(p);
            for (int round = 0; round < 2; ++round) {
                ++panels.at(c.active.back()).live;
                refresh(c.active.back());
            }
            break;
        case Operation::refreshAll:
            for (int p : c.active)
                add(p);
            for (int round = 0; round < 2; ++round) {
                for (int p : c.active)
                    ++panels.at(p).live;
                refreshAll();
            }
            break;
        case Operation::remove:
            for (int p = 1; p <= next; ++p)
                add(p);
            remove(next);
            gone = next;
            break;
        case Operation::startUp:
            for (int p : c.active)
                add(p);
            restart();
            for (int p : c.active)
                ++panels.at(p).live;
            refreshAll();
            break;
        }
        if (::testing::Test::HasFatalFailure())
            return;
        expectShown(c.active, gone);
    }
}

// Behind the holders' backs (as another writer would), the second panel's catalogue of the kind
// is written twice and merged after each: the merged generation the holders show is deleted.
template <typename Download>
void mergeTwiceBehindTheHolders(CatalogueKindDb kind, const QStringList &ids, Download download)
{
    for (int round = 0; round < 2; ++round) {
        download();
        runTask(rebuildMixCatalogue(kind, ids));
    }
}

TEST_F(MergedListsTest, AListWhoseGenerationWentIsReopenedOnceAScreenFailsToReadIt)
{
    freshWorld();
    add(1);
    add(2);
    const QStringList active{idOf(1), idOf(2)};
    const XtreamCredentials login{server.url("/p2").toString(), QStringLiteral("user"), QStringLiteral("pass")};

    const ChannelListPtr shownChannels = channels->state().channels;
    CatalogueListModel *channelModel = channels->channelsModel();
    mergeTwiceBehindTheHolders(CatalogueKindDb::channels, active, [&] {
        ++panels.at(2).live;
        ASSERT_TRUE(runTask(service.refreshPlaylist(PlaylistRegistry::loadPlaylists().at(1))).has_value());
    });
    EXPECT_FALSE(channelModel->data(channelModel->index(0), CatalogueListModel::NameRole).isValid())
        << "the generation is still there: nothing to reopen";
    ASSERT_TRUE(pumpUntil([&] { return channels->state().channels != shownChannels; }));
    EXPECT_EQ(outline(channels->state().channels).toStdString(), "9 rows, P1 Live 0 … P2 Live 4");
    CatalogueListModel *reopened = channels->channelsModel();
    EXPECT_EQ(reopened->data(reopened->index(8), CatalogueListModel::NameRole).toString().toStdString(), "P2 Live 4");

    const CatalogueListPtr<Film> shownFilms = films->state().list;
    CatalogueListModel *filmModel = films->itemsModel();
    mergeTwiceBehindTheHolders(CatalogueKindDb::movies, active, [&] {
        ++panels.at(2).films;
        awaitFilms(service.downloadFilms(login, CatalogueTarget(CatalogueKindDb::movies, idOf(2))));
    });
    EXPECT_FALSE(filmModel->data(filmModel->index(0), CatalogueListModel::NameRole).isValid());
    ASSERT_TRUE(pumpUntil([&] { return films->state().list != shownFilms; }));
    EXPECT_EQ(films->state().status, CatalogueStatus::ready);
    EXPECT_EQ(outline(films->state().list).toStdString(), "7 rows, P1 Film 0 … P2 Film 4");
}

TEST_F(MergedListsTest, FilmsAndSeriesAreFoundRightAfterAStartOnTheMergedCatalogue)
{
    ManualScheduler scheduler;
    setAppScheduler(&scheduler);
    freshWorld();
    add(1);
    add(2);
    restart();
    EXPECT_EQ(films->state().status, CatalogueStatus::idle);

    // The search is the first screen opened after the start; its first chip searches everything.
    auto screen = std::make_unique<SearchScreenState>();
    screen->setChannelsHolder(channels.get());
    screen->setFilmsHolder(films.get());
    screen->setSeriesHolder(series.get());
    const auto resultTexts = [&] {
        QStringList texts;
        for (int i = 0; i < screen->rowCount(); ++i) {
            const SearchRowFields row = screen->results()->row(i);
            texts << row.type + QLatin1Char(' ') + row.text;
        }
        return texts;
    };
    for (const QString &item : {QStringLiteral("film P2 Film 2"), QStringLiteral("series P2 Show 1")}) {
        SCOPED_TRACE(item.toStdString());
        screen->setText(item.section(QLatin1Char(' '), 1));
        scheduler.advance(std::chrono::milliseconds(kSearchDebounceMs));
        EXPECT_TRUE(pumpUntil([&] { return resultTexts().contains(item); }, 20'000))
            << resultTexts().join(QStringLiteral(" | ")).toStdString();
    }
    // The guide load the query started ends before the service goes.
    EXPECT_TRUE(pumpUntil([&] { return screen->guideStatusName() == QLatin1String("failed"); }));
    screen.reset();
    setAppScheduler(nullptr);
}

} // namespace

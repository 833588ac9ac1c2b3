/*
 * Checks the rows a catalogue search yields for channels, programmes, films and series. Small
 * builders make the catalogues and wrap them in state objects, the fixture supplies a fake guide,
 * and searchCatalogues turns request, guide and language into rows that describeRows flattens to
 * text for comparison. One table-driven test covers scopes, load states, limits and wording, and
 * two shorter ones cover the zapping lists and a failing guide query. The last test stores the
 * same data in a real catalogue and guide and expects the same text. The expected lists are shared
 * between tests, so a change to the sample data usually has to be matched there.
 */
#include "browse/catalogue_search.h"
#include "browse_fixture.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/reader.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/table_spec.h"
#include "catalogue/writer.h"
#include "search_fixture.h"
#include "shell/localization.h"
#include "sources/playlist_registry.h"
#include "support/http_test_server.h"
#include "support/stores.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// Clock readings here are in microseconds, so one minute is 60,000,000 of them.
constexpr qint64 kMinuteMicros = 60'000'000;

ChannelPtr channel(const QString &name, std::optional<QString> category, std::optional<QString> guideId = std::nullopt)
{
    // The name is copied before the replacement because QString::replace changes the string it is
    // called on.
    return std::make_shared<const Channel>(name, QStringLiteral("http://s/") + QString(name).replace(QLatin1Char(' '), QLatin1Char('_')),
                                           std::nullopt, category, std::nullopt, std::move(guideId));
}

// In list order: a hidden category whose name matches "news", a category only its name
// matches "document", and a channel without a category.
std::vector<ChannelPtr> basicChannels()
{
    // The guide ids a.fr, s.fr and l.fr are what the stored guide in the last test refers to.
    // "NEWSROOM 24" has none, so the stored guide gives it no programme. It also stands after
    // "Loose News" here but before it in the expected rows, which shows that results are not plain
    // list order.
    return {channel(QStringLiteral("Evening News HD"), QStringLiteral("News"), QStringLiteral("a.fr")),
            channel(QStringLiteral("Sport 1"), QStringLiteral("Sport"), QStringLiteral("s.fr")),
            channel(QStringLiteral("Loose News"), std::nullopt),
            channel(QStringLiteral("Locked News Live"), QStringLiteral("Locked News"), QStringLiteral("l.fr")),
            channel(QStringLiteral("NEWSROOM 24"), QStringLiteral("News")),
            channel(QStringLiteral("Planet Earth"), QStringLiteral("Documentaries"))};
}

// Builds n channels that all match "chan". The number is padded to three digits, so i = 7 gives
// "Chan 007" and the names sort in the order they were made for up to 1000 channels.
std::vector<ChannelPtr> manyChannels(int n)
{
    std::vector<ChannelPtr> out;
    for (int i = 0; i < n; ++i)
        out.push_back(channel(QStringLiteral("Chan %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Big")));
    return out;
}

std::vector<FilmPtr> basicFilms()
{
    // For "news", the first film matches by title alone, the second by its category alone and the
    // third not at all. Film results and category results can therefore be told apart.
    return {std::make_shared<const Film>(QStringLiteral("1"), QStringLiteral("Newsfront"), QStringLiteral("mp4"),
                                         std::nullopt, QStringLiteral("Drama")),
            std::make_shared<const Film>(QStringLiteral("2"), QStringLiteral("The Paper"), QStringLiteral("mp4"),
                                         std::nullopt, QStringLiteral("News Films")),
            std::make_shared<const Film>(QStringLiteral("3"), QStringLiteral("Arrival"), QStringLiteral("mp4"),
                                         std::nullopt, QStringLiteral("Drama"))};
}

std::vector<SeriesPtr> basicSeries()
{
    // "Newsroom" matches "news" by title, while neither category does, so a search for it expects
    // no series category section.
    return {std::make_shared<const Series>(QStringLiteral("1"), QStringLiteral("Newsroom"), std::nullopt,
                                           QStringLiteral("Comedy")),
            std::make_shared<const Series>(QStringLiteral("2"), QStringLiteral("Dark"), std::nullopt,
                                           QStringLiteral("Drama"))};
}

// The set of controlled categories, whose channels and names must stay out of the results. The
// text has to equal the category given to "Locked News Live" in basicChannels.
ControlledSetPtr lockedNews()
{
    return std::make_shared<const OrderedTextSet>(OrderedTextSet::fromList({QStringLiteral("Locked News")}));
}

// Starts from the initial state and sets just the list and the controlled categories. The active
// key keeps its initial value, so a test that searches stored lists has to set it afterwards.
ChannelsState channelsOf(const CatalogueListPtr<Channel> &list)
{
    return ChannelsState::initial().copyWith({.channels = list, .controlledCategories = lockedNews()});
}

// Builds a state with a chosen status and list, leaving other members as initial() made them.
// Status and list are set independently, so the caller must pass a pair that makes sense together.
template <typename T>
CatalogueState<T> catalogueOf(CatalogueStatus status, const CatalogueListPtr<T> &list)
{
    CatalogueState<T> state = CatalogueState<T>::initial();
    state.status = status;
    state.list = list;
    return state;
}

// The film or series situations a table row can ask for. ready and readyEmpty share a status and
// differ in whether the list has items.
enum class Kind { ready, unsupported, failed, loading, readyEmpty };

// Turns a Kind into a state. The full list is used for ready alone; failed and loading get an
// empty list, so any film or series row appearing in those cases would be wrong.
template <typename T>
CatalogueState<T> catalogueIn(Kind kind, const CatalogueListPtr<T> &full)
{
    switch (kind) {
    case Kind::ready:
        return catalogueOf(CatalogueStatus::ready, full);
    case Kind::unsupported:
        return CatalogueState<T>::unsupported();
    case Kind::failed:
        return catalogueOf(CatalogueStatus::failed, emptyCatalogueList<T>());
    case Kind::loading:
        return catalogueOf(CatalogueStatus::loading, emptyCatalogueList<T>());
    // Leaves the switch for the return below it, which also gives the function a result on the
    // path after the switch.
    case Kind::readyEmpty:
        break;
    }
    return catalogueOf(CatalogueStatus::ready, emptyCatalogueList<T>());
}

class CatalogueSearchTest : public BrowseTest {
protected:
    // Puts one programme on three of the channels, each running from 30 minutes before the clock
    // reading to 30 minutes after it, so it counts as on now with a wide margin.
    void SetUp() override
    {
        BrowseTest::SetUp();
        const qint64 now = appClock().nowMicros();
        const auto on = [now](const char *title) {
            return std::make_shared<const Programme>(QString::fromUtf8(title), now - 30 * kMinuteMicros,
                                                     now + 30 * kMinuteMicros);
        };
        // "Late News" is on the hidden category's channel. It matches both "news" and "late", so
        // it would show up at once if hidden channels leaked into the programme results.
        guide.programmes = {{QStringLiteral("http://s/Evening_News_HD"), on("News at Six")},
                            {QStringLiteral("http://s/Locked_News_Live"), on("Late News")},
                            {QStringLiteral("http://s/Sport_1"), on("Match Day")}};
    }
    // Stops the reader before the base teardown, the reverse of the set-up order, so that the base
    // fixture is taken down after the reader has ended.
    void TearDown() override
    {
        stopCatalogueReader();
        BrowseTest::TearDown();
    }

    // Runs one search to completion against the fixture's guide and returns its rows. The guide
    // status is passed in separately from the guide itself, so a test can ask for "loading" or
    // "failed" while the fake guide still holds programmes.
    SearchRows search(const QString &query, SearchScope scope, GuideStatus status, const ChannelsState &channels,
                      const FilmsState &films, const SeriesState &series, bool french = false)
    {
        return runTask(searchCatalogues(SearchRequest{query, scope, status, channels, films, series}, guide,
                                        lookupAppLocalizations(french ? QStringLiteral("fr") : QStringLiteral("en"))));
    }

    // GoogleTest builds a new fixture object for each test, so programmes added or flags changed
    // in one test do not reach another. Within a single test the changes do persist.
    FakeSearchGuide guide;
};

// The full channel answer to "news": two category lines, then four channel lines. The table cuts
// it with mid(0, 2) and mid(2), so adding a matching category means moving those cuts. The count
// of 2 covers "Evening News HD" and "NEWSROOM 24"; "Loose News" has no category and appears under
// channels alone.
const QStringList kNewsChannelSections = {
    QStringLiteral("H CHANNEL CATEGORIES · 1"), QStringLiteral("C News (2) live"), QStringLiteral("H CHANNELS · 3"),
    QStringLiteral("ch Evening News HD"), QStringLiteral("ch NEWSROOM 24"), QStringLiteral("ch Loose News")};
// Laid out like the channel lines, with the category part in the first two entries, because the
// table slices it at the same position.
const QStringList kNewsFilmSection = {QStringLiteral("H MOVIE CATEGORIES · 1"), QStringLiteral("C News Films (1) movies"),
                                      QStringLiteral("H MOVIES · 1"), QStringLiteral("f Newsfront")};
const QStringList kNewsSeriesSection = {QStringLiteral("H SERIES · 1"), QStringLiteral("s Newsroom")};
// One programme, not two: "Late News" also contains the word but belongs to the hidden category.
const QStringList kNewsProgrammes = {QStringLiteral("H PROGRAMMES ON NOW · 1"),
                                     QStringLiteral("p Evening News HD: News at Six")};

// One row of the table below. The last two members have defaults, so most rows stop at the
// expected text; a row that needs French must also spell out a channel count of 0.
struct Case {
    const char *name;
    QString query;
    SearchScope scope;
    // Sets the fake guide's answer alone. It does not change the film or series state, so a row
    // with false has to choose Kind::unsupported for both itself.
    bool xtream;
    GuideStatus guide;
    Kind films;
    Kind series;
    QStringList expected;
    int channelCount = 0; // 0: the basic channels, else that many channels named "Chan nnn"
    bool french = false;
};

// Runs each table row as its own search and compares the whole text, so missing, extra or
// reordered rows all fail.
TEST_F(CatalogueSearchTest, SectionsByScopeStatusAndGuide)
{
    const QString news = QStringLiteral("news");
    // Builds the single notice expected when nothing matches. It quotes the query as typed, hence
    // the parameter.
    const auto noResult = [](const char *q) {
        return QStringList{QStringLiteral("N No results for “") + QString::fromUtf8(q) + QStringLiteral("”.")};
    };
    const QString guideFailed = QStringLiteral("N! Couldn't load the programme guide.");
    // Rows that change one condition at a time from the first. The failure cases differ by scope:
    // a failed film list is left out when everything is searched, but gives a notice when movies
    // are the chosen scope. "sport 1" under channel categories finds nothing because it matches a
    // channel name, while the category is just "Sport". At the limit, 100 matches give a plain
    // count; with 101, "Chan 100" is dropped, the heading reads "100+" and a notice follows.
    const std::vector<Case> cases = {
        {"all, everything ready", news, SearchScope::all, true, GuideStatus::ready, Kind::ready, Kind::ready,
         kNewsChannelSections + kNewsProgrammes + kNewsFilmSection + kNewsSeriesSection},
        {"all without Xtream: no programme, film or series section", news, SearchScope::all, false, GuideStatus::ready,
         Kind::unsupported, Kind::unsupported, kNewsChannelSections},
        {"all, guide idle", news, SearchScope::all, true, GuideStatus::idle, Kind::readyEmpty, Kind::readyEmpty,
         kNewsChannelSections + QStringList{QStringLiteral("L Loading the programme guide…")}},
        {"all, guide failed: the other sections stay", news, SearchScope::all, true, GuideStatus::failed, Kind::ready,
         Kind::ready, kNewsChannelSections + QStringList{guideFailed} + kNewsFilmSection + kNewsSeriesSection},
        {"all, films failed and series loading: silently absent", news, SearchScope::all, true, GuideStatus::ready,
         Kind::failed, Kind::loading, kNewsChannelSections + kNewsProgrammes},
        {"programmes without Xtream", news, SearchScope::programs, false, GuideStatus::idle, Kind::unsupported,
         Kind::unsupported, {QStringLiteral("N Searching by programme is only available for Xtream playlists.")}},
        {"programmes, guide loading", news, SearchScope::programs, true, GuideStatus::loading, Kind::ready, Kind::ready,
         {QStringLiteral("L Loading the programme guide…")}},
        {"programmes, guide failed", news, SearchScope::programs, true, GuideStatus::failed, Kind::ready, Kind::ready,
         {guideFailed}},
        {"programmes, ready", news, SearchScope::programs, true, GuideStatus::ready, Kind::ready, Kind::ready,
         kNewsProgrammes},
        {"programmes, ready, nothing on", QStringLiteral("weather"), SearchScope::programs, true, GuideStatus::ready,
         Kind::ready, Kind::ready, noResult("weather")},
        {"channels only", news, SearchScope::channels, true, GuideStatus::ready, Kind::ready, Kind::ready,
         kNewsChannelSections.mid(2)},
        {"channel categories only", news, SearchScope::categories, true, GuideStatus::ready, Kind::ready, Kind::ready,
         kNewsChannelSections.mid(0, 2)},
        {"channel categories, no match", QStringLiteral("sport 1"), SearchScope::categories, true, GuideStatus::ready,
         Kind::ready, Kind::ready, noResult("sport 1")},
        {"a category name only", QStringLiteral("document"), SearchScope::all, true, GuideStatus::ready, Kind::ready,
         Kind::ready, {QStringLiteral("H CHANNEL CATEGORIES · 1"), QStringLiteral("C Documentaries (1) live")}},
        {"the hidden category's channel and programme", QStringLiteral("late"), SearchScope::all, true,
         GuideStatus::ready, Kind::ready, Kind::ready, noResult("late")},
        {"the hidden category's name", QStringLiteral("locked"), SearchScope::all, true, GuideStatus::ready,
         Kind::ready, Kind::ready, noResult("locked")},
        {"movies unsupported", news, SearchScope::movies, false, GuideStatus::idle, Kind::unsupported, Kind::unsupported,
         {QStringLiteral("N Movies are only available for Xtream playlists.")}},
        {"movie categories unsupported", news, SearchScope::movieCategories, false, GuideStatus::idle,
         Kind::unsupported, Kind::unsupported, {QStringLiteral("N Movies are only available for Xtream playlists.")}},
        {"movies failed", news, SearchScope::movies, true, GuideStatus::idle, Kind::failed, Kind::ready,
         {QStringLiteral("N Couldn't load the movies.")}},
        {"movies loading", news, SearchScope::movies, true, GuideStatus::idle, Kind::loading, Kind::ready,
         {QStringLiteral("L Loading the catalogue…")}},
        {"movies ready but empty", news, SearchScope::movies, true, GuideStatus::idle, Kind::readyEmpty, Kind::ready,
         noResult("news")},
        {"movies", news, SearchScope::movies, true, GuideStatus::idle, Kind::ready, Kind::ready,
         kNewsFilmSection.mid(2)},
        {"movie categories", news, SearchScope::movieCategories, true, GuideStatus::idle, Kind::ready, Kind::ready,
         kNewsFilmSection.mid(0, 2)},
        {"series", news, SearchScope::series, true, GuideStatus::idle, Kind::ready, Kind::ready, kNewsSeriesSection},
        {"series categories unsupported", news, SearchScope::seriesCategories, false, GuideStatus::idle,
         Kind::unsupported, Kind::unsupported, {QStringLiteral("N Series are only available for Xtream playlists.")}},
        {"series failed", news, SearchScope::series, true, GuideStatus::idle, Kind::ready, Kind::failed,
         {QStringLiteral("N Couldn't load the series.")}},
        {"exactly 100 matches", QStringLiteral("chan"), SearchScope::channels, false, GuideStatus::idle,
         Kind::unsupported, Kind::unsupported,
         {QStringLiteral("H CHANNELS · 100"), QStringLiteral("ch Chan 000 … Chan 099 (100)")}, 100},
        {"101 matches", QStringLiteral("chan"), SearchScope::channels, false, GuideStatus::idle, Kind::unsupported,
         Kind::unsupported,
         {QStringLiteral("H CHANNELS · 100+"), QStringLiteral("ch Chan 000 … Chan 099 (100)"),
          QStringLiteral("N Showing the first 100. Refine your search to narrow it down.")},
         101},
        {"French headings", news, SearchScope::channels, true, GuideStatus::idle, Kind::ready, Kind::ready,
         {QStringLiteral("H CHAÎNES · 3"), QStringLiteral("ch Evening News HD"), QStringLiteral("ch NEWSROOM 24"),
          QStringLiteral("ch Loose News")},
         0, true},
        {"French, nothing found, the query as typed", QStringLiteral("Zut Alors"), SearchScope::all, true,
         GuideStatus::ready, Kind::ready, Kind::ready, {QStringLiteral("N Aucun résultat pour « Zut Alors ».")}, 0,
         true},
    };
    // Films and series are the same in each row, so these lists are built once; a Kind other than
    // ready simply ignores them. Channels are rebuilt because their number varies.
    const CatalogueListPtr<Film> films = MemoryList<Film>::create(basicFilms());
    const CatalogueListPtr<Series> series = MemoryList<Series>::create(basicSeries());
    for (const Case &c : cases) {
        // Adds the row's name to any failure message, since every row fails at the same statement.
        SCOPED_TRACE(c.name);
        // Must be assigned for every row, because all rows share one guide and would otherwise
        // inherit the previous row's setting.
        guide.xtream = c.xtream;
        // A count of 0 selects the basic channels, so the table cannot ask for an empty channel
        // list this way.
        const CatalogueListPtr<Channel> channels =
            MemoryList<Channel>::create(c.channelCount ? manyChannels(c.channelCount) : basicChannels());
        EXPECT_EQ(describeRows(search(c.query, c.scope, c.guide, channelsOf(channels), catalogueIn(c.films, films),
                                      catalogueIn(c.series, series), c.french)),
                  c.expected);
    }
}

// The channel page zaps through every channel result, and through the channels of every
// programme result.
TEST_F(CatalogueSearchTest, ChannelAndProgrammeRowsCarryTheirZappingLists)
{
    // Gives a second channel a matching programme, so that the programme zapping list has more
    // than one entry. Running from 0 to twice the current time, it encloses the present for any
    // positive clock reading.
    guide.programmes[QStringLiteral("http://s/NEWSROOM_24")] =
        std::make_shared<const Programme>(QStringLiteral("World News"), 0, appClock().nowMicros() * 2);
    const SearchRows rows =
        search(QStringLiteral("news"), SearchScope::all, GuideStatus::ready,
               channelsOf(MemoryList<Channel>::create(basicChannels())), FilmsState::unsupported(), SeriesState::unsupported());
    const auto names = [](const ChannelZapList &list) {
        QStringList out;
        for (const ChannelPtr &c : *list)
            out << c->name();
        return out;
    };
    // The two kinds of row carry different lists. "Loose News" matches by name but has no
    // programme, so it belongs to the channel list and not to the programme list. "Locked News
    // Live" is in neither, although its name and its programme both match.
    for (const SearchRow &row : rows) {
        if (const auto *r = std::get_if<ChannelRow>(&row))
            EXPECT_EQ(names(r->list), QStringList({QStringLiteral("Evening News HD"), QStringLiteral("NEWSROOM 24"),
                                                   QStringLiteral("Loose News")}));
        if (const auto *r = std::get_if<ProgrammeRow>(&row))
            EXPECT_EQ(names(r->list), QStringList({QStringLiteral("Evening News HD"), QStringLiteral("NEWSROOM 24")}));
    }
}

// One kind that fails fails the whole search: no partial rows.
TEST_F(CatalogueSearchTest, AFailingKindFailsTheSearch)
{
    // A guide that reports an active playlist and hands out a query on a table that does not
    // exist. The error therefore arises when the query is run, not when the guide is asked for it.
    // The remaining overrides do just enough to satisfy the interface.
    class BrokenGuide final : public SearchGuide {
    public:
        bool hasActiveXtreamPlaylist() const override { return true; }
        QCoro::Task<void> refreshGuide() override { co_return; }
        int guideChanges() const override { return 0; }
        int addGuideChangesListener(GuideChangesListener) override { return 1; }
        void removeGuideChangesListener(int) override {}
        std::optional<ProgrammeSearchQuery> programmeSearchQuery(const QString &, const ChannelListPtr &) const override
        {
            return ProgrammeSearchQuery{QStringLiteral("SELECT * FROM no_such_table"), {}, {}};
        }
    } broken;
    // The channels alone would give matches for "news", so rows were available to return. The task
    // is made outside the check below, which pins the exception to the point where its result is
    // awaited.
    QCoro::Task<SearchRows> task = searchCatalogues(
        SearchRequest{QStringLiteral("news"), SearchScope::all, GuideStatus::ready,
                      channelsOf(MemoryList<Channel>::create(basicChannels())), FilmsState::unsupported(),
                      SeriesState::unsupported()},
        broken, lookupAppLocalizations(QStringLiteral("en")));
    EXPECT_ANY_THROW(runTask(std::move(task)));
}

// Formats a clock reading as an XMLTV time in UTC: 0 becomes "19700101000000 +0000". Microseconds
// are divided down to milliseconds for Qt, and the fraction of a second is lost, which does not
// matter with 30 minutes either side of now.
QByteArray xmltvTime(qint64 micros)
{
    return QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() +
           " +0000";
}

// The same shape from paged lists of a real catalogue and a small imported guide, searched on
// the reader.
TEST_F(CatalogueSearchTest, PagedListsAndAStoredGuideGiveTheSameRows)
{
    HttpTestServer server;
    const qint64 now = appClock().nowMicros();
    // Writes one programme element with the same one-hour window as the fixture's programmes.
    // Title and id go in unescaped, so they must not contain characters that are special in XML.
    const auto item = [&](const char *channelId, const char *title) {
        return "<programme start=\"" + xmltvTime(now - 30 * kMinuteMicros) + "\" stop=\"" +
               xmltvTime(now + 30 * kMinuteMicros) + "\" channel=\"" + channelId + "\"><title>" + title +
               "</title></programme>\n";
    };
    // The same three programmes as in SetUp, tied to channels by guide id instead of by address.
    // The route has to exist before the guide is refreshed.
    server.route("GET", "/xmltv.php",
                 HttpAnswer::bytes("<tv>" + item("a.fr", "News at Six") + item("l.fr", "Late News") +
                                       item("s.fr", "Match Day") + "</tv>",
                                   "application/xml"));
    // The playlist, its active mark and its credentials are all saved before the refresh, which
    // depends on them to find the test server.
    PlaylistRegistry::savePlaylists({Playlist{QStringLiteral("x1"), QStringLiteral("Panel"), PlaylistSourceType::xtream,
                                              std::nullopt, 0, std::nullopt}});
    PlaylistRegistry::saveActiveIds({QStringLiteral("x1")});
    runTask(PlaylistRegistry::saveCredentials(
        QStringLiteral("x1"), XtreamCredentials{server.url("/").toString(), QStringLiteral("u"), QStringLiteral("p")}));
    runTask(service.refreshGuide());
    PlaylistSearchGuide realGuide(service);

    // The lists are written before they are opened below, under the same key "x1". A different key
    // on either side would open a catalogue without this data.
    runTask(writeChannelList(QStringLiteral("x1"), basicChannels()));
    std::vector<CatalogueRecord> films;
    for (const FilmPtr &f : basicFilms())
        films.emplace_back(f);
    writeCatalogueItems(CatalogueTarget(CatalogueKindDb::movies, QStringLiteral("x1")), films);
    std::vector<CatalogueRecord> series;
    for (const SeriesPtr &s : basicSeries())
        series.emplace_back(s);
    writeCatalogueItems(CatalogueTarget(CatalogueKindDb::series, QStringLiteral("x1")), series);
    const CatalogueListPtr<Channel> channelList = openCatalogueList(channelTableSpec(), QStringLiteral("x1"));
    const CatalogueListPtr<Film> filmList = openCatalogueList(filmTableSpec(), QStringLiteral("x1"));
    const CatalogueListPtr<Series> seriesList = openCatalogueList(seriesTableSpec(), QStringLiteral("x1"));
    // Makes sure the lists really are paged. With lists held in memory, the comparisons below
    // could pass without testing the stored route.
    ASSERT_EQ(channelList->form(), CatalogueList<Channel>::Form::paged);
    ASSERT_EQ(filmList->form(), CatalogueList<Film>::Form::paged);

    ChannelsState channels = channelsOf(channelList);
    // Names the playlist the stored lists belong to; channelsOf leaves this key unset because the
    // in-memory tests do without it.
    channels.activeKey = QStringLiteral("x1");
    // Repeats a search over the same opened lists and the real guide, varying the query and scope.
    const auto run = [&](const QString &query, SearchScope scope) {
        return describeRows(runTask(searchCatalogues(
            SearchRequest{query, scope, GuideStatus::ready, channels, catalogueOf(CatalogueStatus::ready, filmList),
                          catalogueOf(CatalogueStatus::ready, seriesList)},
            realGuide, lookupAppLocalizations(QStringLiteral("en")))));
    };
    // Reuses the expected text of the in-memory test, so the two routes must agree on order,
    // counts and wording, not just on which items match.
    EXPECT_EQ(run(QStringLiteral("news"), SearchScope::all),
              kNewsChannelSections + kNewsProgrammes + kNewsFilmSection + kNewsSeriesSection);
    // The stored guide does hold "Late News" under l.fr, so an empty answer shows that hidden
    // categories are also kept out when the search runs on stored data.
    EXPECT_EQ(run(QStringLiteral("late"), SearchScope::all), QStringList({QStringLiteral("N No results for “late”.")}));
    EXPECT_EQ(run(QStringLiteral("document"), SearchScope::all),
              QStringList({QStringLiteral("H CHANNEL CATEGORIES · 1"), QStringLiteral("C Documentaries (1) live")}));
}

} // namespace

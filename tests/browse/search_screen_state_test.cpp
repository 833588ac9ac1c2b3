/*
 * Tests the search screen's state without a window: when it searches, which rows it shows, when it
 * asks for films, series and the guide, and how a row is opened. The state gets fake sources, a
 * fake guide, a manual scheduler and a recording opener, so each outside effect is a counter or a
 * list to inspect. Its search is either one the test answers by hand or, when an empty function is
 * passed, the real one over the fake data. Source changes reach the state when a test edits a
 * fake's field and then emits the matching signal. Grouping, line cutting, caret handling and
 * routing are checked as plain functions through tables of cases.
 */
#include "browse/search_keys.h"
#include "browse/search_screen_state.h"
#include "catalogue/catalogue_space.h"
#include "browse/catalogue_holder.h"
#include "base/scheduler.h"
#include "search_fixture.h"
#include "shell/localization.h"
#include "support/async.h"

#include <QSignalSpy>

#include <qcoro/qcorofuture.h>

#include <QTextLayout>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;
using namespace std::chrono_literals;

namespace {

// Stands in for the holders: the tests write the state fields directly, and the getters hand back
// copies. Changing a field alone tells the screen nothing; the test must also emit the signal.
class FakeSources final : public SearchSources {
public:
    ChannelsState channels = ChannelsState::initial();
    FilmsState films = FilmsState::initial();
    SeriesState series = SeriesState::initial();
    int filmLoads = 0;
    int seriesLoads = 0;
    // Kept apart from the opener's list, so a test can tell recording a play from opening its
    // page.
    std::vector<SearchOpening> recorded;

    ChannelsState channelsState() const override { return channels; }
    FilmsState filmsState() const override { return films; }
    SeriesState seriesState() const override { return series; }
    void loadFilms() override { ++filmLoads; }
    void loadSeries() override { ++seriesLoads; }
    void record(const SearchOpening &opening) override { recorded.push_back(opening); }
};

// Keeps what was asked to open instead of pushing a page, so the tests need no navigator.
class RecordingOpener final : public SearchResultOpener {
public:
    std::vector<SearchOpening> opened;
    void openSearchResult(const SearchOpening &opening) override { opened.push_back(opening); }
};

// Searches that the test answers, in any order.
struct ControlledSearch {
    struct Call {
        SearchRequest request;
        // Shared because a QPromise cannot be copied: the running search and this list both need
        // it, and it must live until the test answers.
        std::shared_ptr<QPromise<SearchRows>> promise;
    };
    std::vector<Call> calls;

    SearchFunction function()
    {
        // Everything that uses the captured pointer happens before the co_await; afterwards the
        // coroutine needs just its own future. The call is listed as soon as the search starts, so
        // tests can count calls without pumping, and its index is the order of starting.
        return [this](SearchRequest request, const SearchGuide &, const AppLocalizations &) -> QCoro::Task<SearchRows> {
            auto promise = std::make_shared<QPromise<SearchRows>>();
            promise->start();
            calls.push_back({std::move(request), promise});
            QFuture<SearchRows> future = promise->future();
            co_return co_await future;
        };
    }
    // Finishes one search by its index, in whatever order the test likes. The waiting coroutine
    // resumes through the event loop, so callers pump before they look at the rows.
    void answer(size_t index, SearchRows rows)
    {
        calls[index].promise->addResult(std::move(rows));
        calls[index].promise->finish();
    }
    void fail(size_t index)
    {
        // The stored exception is thrown again where the search awaits its future, so it leaves
        // the search function as a real failure would.
        calls[index].promise->setException(std::make_exception_ptr(StateError(QStringLiteral("broken"))));
        calls[index].promise->finish();
    }
};

// A result of one plain notice, which describeRows prints as "N " and the text. That makes it easy
// to see which answer is on screen.
SearchRows noteRows(const QString &text)
{
    return {NoteRow{text, false}};
}

const QString kEmptyNotice =
    QStringLiteral("N Type to search your channels, programmes, movies, series and their categories.");

// Owns the fakes for one test. The states that make() returns are locals of the test bodies, so
// they are destroyed before the fakes they were given.
class SearchScreenStateTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Guide loads a test left held end here, so no waiter stays suspended past the test.
        while (guide.pendingRefreshes() > 0)
            guide.finishRefresh(true);
        EXPECT_TRUE(telvora::test::pumpUntil([&] { return guide.runningRefreshes() == 0; }));
        // These counters belong to the process, so a failed test must not pass a wrong start value
        // to the next one.
        openFilmScreens() = 0;
        openSeriesScreens() = 0;
    }
    // With controlled set, searches wait for answer() or fail(); without it an empty function is
    // passed and the state does its own search over the fakes. The language picks the texts of
    // notices and headers.
    std::unique_ptr<SearchScreenState> make(bool controlled = true, const QString &language = QStringLiteral("en"))
    {
        auto state = std::make_unique<SearchScreenState>(sources, guide, scheduler, lookupAppLocalizations(language),
                                                         controlled ? search.function() : SearchFunction{});
        state->setOpener(&opener);
        return state;
    }
    QStringList rowsOf(const SearchScreenState &state) const
    {
        // Missing rows become the single word "none", so a comparison fails readably instead of
        // dereferencing null.
        return state.rows() ? describeRows(*state.rows()) : QStringList{QStringLiteral("none")};
    }
    // Pumps until the state's rows are these.
    bool rowsBecome(const SearchScreenState &state, const QStringList &expected) const
    {
        return pumpUntil([&] { return rowsOf(state) == expected; }, 2'000);
    }
    // Sets the text and lets the full debounce pass, so the search has started on return. Its rows
    // may arrive later.
    void type(SearchScreenState &state, const QString &text)
    {
        state.setText(text);
        scheduler.advance(std::chrono::milliseconds(kSearchDebounceMs));
    }

    FakeSources sources;
    FakeSearchGuide guide;
    ManualScheduler scheduler;
    RecordingOpener opener;
    ControlledSearch search;
};

TEST_F(SearchScreenStateTest, OpeningShowsTheEmptyNoticeCountsItsListsAndLoadsTheGuideAfterTheFirstFrame)
{
    auto state = make();
    EXPECT_EQ(rowsOf(*state), QStringList{kEmptyNotice});
    EXPECT_EQ(openFilmScreens(), 1);
    EXPECT_EQ(openSeriesScreens(), 1);
    EXPECT_EQ(guide.listenerCount(), 1u);
    EXPECT_EQ(guide.refreshCalls, 0);
    // Creating the state leaves the guide alone; the refresh is asked for when the first frame is
    // reported. Films and series do not wait for this, as a later test shows.
    state->firstFrameShown();
    EXPECT_EQ(guide.refreshCalls, 1);
    EXPECT_EQ(state->guideStatus(), GuideStatus::loading);
    EXPECT_TRUE(search.calls.empty());

    // Destruction must undo what opening did: both screen counts return to 0 and the guide
    // listener is removed.
    state.reset();
    EXPECT_EQ(openFilmScreens(), 0);
    EXPECT_EQ(openSeriesScreens(), 0);
    EXPECT_EQ(guide.listenerCount(), 0u);
    // A load that ends after the screen went touches nothing.
    guide.finishRefresh(true);
    QCoreApplication::processEvents();
}

TEST_F(SearchScreenStateTest, ThreeLettersWithinTheDebounceGiveOneSearch)
{
    auto state = make();
    state->setText(QStringLiteral("n"));
    scheduler.advance(100ms);
    state->setText(QStringLiteral("ne"));
    scheduler.advance(100ms);
    state->setText(QStringLiteral("new "));
    // Each change restarts the wait. The last letter came at 200 ms, so 249 ms later nothing has
    // run, although 449 ms have passed since the first; one more millisecond completes the 250.
    scheduler.advance(249ms);
    EXPECT_TRUE(search.calls.empty());
    EXPECT_EQ(state->query(), QString());
    scheduler.advance(1ms);
    ASSERT_EQ(search.calls.size(), 1u);
    // The typed text ends in a space, but the query that is searched is trimmed.
    EXPECT_EQ(search.calls[0].request.query, QStringLiteral("new"));
    EXPECT_EQ(state->query(), QStringLiteral("new"));
}

TEST_F(SearchScreenStateTest, SubmitSearchesAtOnceAndTheSameInputsDoNotSearchAgain)
{
    auto state = make();
    state->setText(QStringLiteral("news"));
    state->submit();
    ASSERT_EQ(search.calls.size(), 1u);
    // The debounce started by setText would end in this second. It must not repeat what submit
    // already searched, and neither may a second submit or choosing the scope that is already set.
    scheduler.advance(1s);
    state->submit();
    state->selectScope(SearchScope::all);
    EXPECT_EQ(search.calls.size(), 1u);
}

// A long paste: the field keeps its first part and that part is what is searched; a character
// at the bound is never cut in half.
TEST_F(SearchScreenStateTest, ALongPasteSearchesItsFirstPart)
{
    auto state = make();
    // The prefix has 13 characters, so 187 more give exactly the limit of 200. The assertion below
    // guards this sum should the limit change.
    const QString head = QStringLiteral("Evening News ") + QString(187, QLatin1Char('x'));
    ASSERT_EQ(head.size(), kMaxSearchQueryLength);
    type(*state, head + QString(99'800, QLatin1Char('y')));
    EXPECT_EQ(state->text(), head);
    ASSERT_EQ(search.calls.size(), 1u);
    EXPECT_EQ(search.calls[0].request.query, head);

    // The emoji takes two UTF-16 units, at places 199 and 200 counted from 0. A plain cut at 200
    // would keep the first half alone, so the text ends one unit short, at 199.
    type(*state, QString(kMaxSearchQueryLength - 1, QLatin1Char('a')) + QStringLiteral("\U0001F600b"));
    EXPECT_EQ(state->text(), QString(kMaxSearchQueryLength - 1, QLatin1Char('a')));
}

TEST_F(SearchScreenStateTest, SpacesOnlyGiveTheEmptyNotice)
{
    auto state = make();
    type(*state, QStringLiteral("   "));
    // The trimmed text is empty, so no search starts even though the debounce has run out.
    EXPECT_TRUE(search.calls.empty());
    EXPECT_EQ(rowsOf(*state), QStringList{kEmptyNotice});
}

TEST_F(SearchScreenStateTest, ClearShowsTheEmptyNoticeAtOnceAndKeepsTheFocus)
{
    auto state = make();
    type(*state, QStringLiteral("news"));
    search.answer(0, noteRows(QStringLiteral("found")));
    ASSERT_TRUE(rowsBecome(*state, {QStringLiteral("N found")}));
    // Leaves a debounce pending on purpose, so that clear() has something to cancel.
    state->setText(QStringLiteral("newsr"));
    QSignalSpy focus(state.get(), &SearchScreenState::focusFieldRequested);
    state->clear();
    // Checked without pumping or advancing, so the notice must be set within clear() itself.
    EXPECT_EQ(rowsOf(*state), QStringList{kEmptyNotice});
    EXPECT_EQ(state->text(), QString());
    EXPECT_EQ(focus.count(), 1);
    // The pending debounce went with it.
    scheduler.advance(1s);
    EXPECT_EQ(search.calls.size(), 1u);
}

TEST_F(SearchScreenStateTest, OldRowsStayUntilNewOnesArriveAndASupersededResultIsIgnored)
{
    auto state = make();
    type(*state, QStringLiteral("new"));
    search.answer(0, noteRows(QStringLiteral("first")));
    ASSERT_TRUE(rowsBecome(*state, {QStringLiteral("N first")}));

    // Two more searches start before either is answered. The rows of the first stay, so the screen
    // does not go blank between letters.
    type(*state, QStringLiteral("news"));
    type(*state, QStringLiteral("newsr"));
    ASSERT_EQ(search.calls.size(), 3u);
    EXPECT_EQ(rowsOf(*state), QStringList{QStringLiteral("N first")});
    // The newest is answered before the one it replaced. When call 1 then ends, its rows are out
    // of date and must not overwrite those of call 2.
    search.answer(2, noteRows(QStringLiteral("newest")));
    ASSERT_TRUE(rowsBecome(*state, {QStringLiteral("N newest")}));
    search.answer(1, noteRows(QStringLiteral("older")));
    // The condition is never true, so this just runs the event loop for a short while. It gives
    // the late answer time to do harm before the check.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(rowsOf(*state), QStringList{QStringLiteral("N newest")});
}

TEST_F(SearchScreenStateTest, AFailedSearchShowsTheNoResultNotice)
{
    auto state = make();
    type(*state, QStringLiteral("  Zut "));
    search.fail(0);
    // A failure reads like a search without matches, not like an error: the row is "N", not "N!".
    // The quoted query is trimmed but keeps its capital.
    EXPECT_TRUE(rowsBecome(*state, {QStringLiteral("N No results for “Zut”.")}));
}

TEST_F(SearchScreenStateTest, OpeningLoadsFilmsAndSeriesAndTheFilmsChipShowsTheResultsOnceTheFilmsArrive)
{
    // Without an Xtream playlist no guide load is involved, so the rows depend on the films alone.
    guide.xtream = false;
    sources.films.status = CatalogueStatus::loading;
    auto state = make(false);
    // The first chip searches films and series too, before any films screen was opened.
    EXPECT_EQ(sources.filmLoads, 1);
    EXPECT_EQ(sources.seriesLoads, 1);
    type(*state, QStringLiteral("news"));
    state->selectScope(SearchScope::movies);
    // Choosing the movies chip asks for films again, even while they load, and leaves series
    // alone. Whether a load is really needed is left to the source.
    EXPECT_EQ(sources.filmLoads, 2);
    EXPECT_EQ(sources.seriesLoads, 1);
    EXPECT_EQ(state->scope(), SearchScope::movies);
    ASSERT_TRUE(rowsBecome(*state, {QStringLiteral("L Loading the catalogue…")}));

    sources.films.status = CatalogueStatus::ready;
    sources.films.list = MemoryList<Film>::create({std::make_shared<const Film>(
        QStringLiteral("1"), QStringLiteral("Newsfront"), QStringLiteral("mp4"), std::nullopt, QStringLiteral("Drama"))});
    // The signal repeats the search for the current text, so the loading row gives way to the film
    // without another key press.
    emit sources.filmsChanged();
    EXPECT_TRUE(rowsBecome(*state, {QStringLiteral("H MOVIES · 1"), QStringLiteral("f Newsfront")}));

    state->selectScope(SearchScope::seriesCategories);
    EXPECT_EQ(sources.seriesLoads, 2);
    EXPECT_EQ(sources.filmLoads, 2);
}

TEST_F(SearchScreenStateTest, AListBackToIdleIsLoadedAgainWhicheverChipIsChosen)
{
    guide.xtream = false;
    auto state = make(false);
    type(*state, QStringLiteral("news"));
    struct Case {
        const char *name;
        SearchScope scope;
        bool films;
        int filmLoads;
        int seriesLoads;
    };
    // The loads the idle state adds to those of choosing the chip.
    const Case cases[] = {
        {"films, on the movies chip", SearchScope::movies, true, 1, 0},
        {"films, on the channels chip", SearchScope::channels, true, 1, 0},
        {"films, on the first chip", SearchScope::all, true, 1, 0},
        {"series, on the series chip", SearchScope::series, false, 0, 1},
        {"series, on the movies chip", SearchScope::movies, false, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The chip is chosen before the counts are read, because choosing it may ask for a load of
        // its own. The differences below then hold just what the idle state caused.
        state->selectScope(c.scope);
        const int films = sources.filmLoads;
        const int series = sources.seriesLoads;
        // The active playlists changed: the holder emits its idle state.
        if (c.films) {
            sources.films = FilmsState::initial();
            emit sources.filmsChanged();
        } else {
            sources.series = SeriesState::initial();
            emit sources.seriesChanged();
        }
        // The counts are compared right after the signal, with no pumping, so the load must be
        // asked for while the signal is handled. The other list must not be asked for.
        EXPECT_EQ(sources.filmLoads - films, c.filmLoads);
        EXPECT_EQ(sources.seriesLoads - series, c.seriesLoads);
    }
}

TEST_F(SearchScreenStateTest, OnlyChangesOfTheChannelsBrowseFieldsOrOfTheGuideSearchAgain)
{
    auto state = make();
    type(*state, QStringLiteral("news"));
    ASSERT_EQ(search.calls.size(), 1u);
    // The busy flag has no part in the results, so the state compares the fields that matter
    // instead of searching on each signal. Otherwise every reload would cost extra searches.
    sources.channels = sources.channels.copyWith({.busy = true});
    emit sources.channelsChanged();
    EXPECT_EQ(search.calls.size(), 1u);
    // Recent URLs do count as search input, so this change gives the second call.
    sources.channels = sources.channels.copyWith({.recentUrls = std::make_shared<const QStringList>(QStringList{"u"})});
    emit sources.channelsChanged();
    EXPECT_EQ(search.calls.size(), 2u);
    guide.raiseGuideChanges();
    EXPECT_EQ(search.calls.size(), 3u);
    // The series state is the same as before, yet the signal alone starts a search: series signals
    // are not compared field by field as the channels' are.
    emit sources.seriesChanged();
    EXPECT_EQ(search.calls.size(), 4u);
}

// ensureGuideLoaded: only with an Xtream playlist, when forced or asked by the scope and the
// query; never while loading or once ready; after a failure only when forced.
TEST_F(SearchScreenStateTest, TheGuideLoadFollowsItsStateRules)
{
    guide.xtream = false;
    auto state = make();
    // Even a forced call does nothing when the guide has no Xtream playlist.
    state->ensureGuideLoaded(true);
    EXPECT_EQ(guide.refreshCalls, 0);

    guide.xtream = true;
    state->ensureGuideLoaded();
    EXPECT_EQ(guide.refreshCalls, 0) << "no query";
    // The second forced call finds the load still running and is dropped, so force overrides a
    // missing query or a failure but not a load in progress.
    state->ensureGuideLoaded(true);
    state->ensureGuideLoaded(true);
    EXPECT_EQ(guide.refreshCalls, 1) << "never twice at a time";
    guide.finishRefresh(false);
    ASSERT_TRUE(pumpUntil([&] { return state->guideStatus() == GuideStatus::failed; }));

    // The scope changes before the text does, so the query is first seen under a scope without
    // programmes. Moving to the programmes scope then meets the condition, and just the earlier
    // failure holds the load back.
    state->selectScope(SearchScope::movies);
    type(*state, QStringLiteral("news"));
    EXPECT_EQ(guide.refreshCalls, 1) << "the scope shows no programmes";
    state->selectScope(SearchScope::programs);
    EXPECT_EQ(guide.refreshCalls, 1) << "failed";
    state->ensureGuideLoaded(true);
    EXPECT_EQ(guide.refreshCalls, 2);
    EXPECT_EQ(state->guideStatus(), GuideStatus::loading);
    guide.finishRefresh(true);
    ASSERT_TRUE(pumpUntil([&] { return state->guideStatus() == GuideStatus::ready; }));
    // Once the guide is ready, force has no effect either, and the count stays at 2.
    state->ensureGuideLoaded(true);
    EXPECT_EQ(guide.refreshCalls, 2);
}

// A guide that failed to download, or that the disk could not hold, is not asked for again by
// every query or chip: the notice and its Retry stay until the user asks.
TEST_F(SearchScreenStateTest, AfterAGuideFailureQueriesAskForNoNewDownload)
{
    struct Case {
        const char *name;
        std::exception_ptr failure;
        QString row;
    };
    const Case cases[] = {
        {"download failed", std::make_exception_ptr(StateError(QStringLiteral("No Xtream playlist."))),
         QStringLiteral("N! Couldn't load the programme guide.")},
        {"disk full", std::make_exception_ptr(CatalogueDiskFullError()),
         QStringLiteral("N! Couldn't load the programme guide. Not enough disk space to save the catalogue.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the count starts again for each, while a new state gives
        // each a guide status of its own.
        guide.refreshCalls = 0;
        auto state = make(false);
        state->firstFrameShown();
        guide.finishRefreshWith(c.failure);
        ASSERT_TRUE(pumpUntil([&] { return state->guideStatus() != GuideStatus::loading; }));
        // Five queries, two chips and a submit are all chances to ask again; the count must stay
        // at the one refresh of the first frame.
        for (const char *query : {"n", "ne", "new", "sport", "news"})
            type(*state, QString::fromLatin1(query));
        state->selectScope(SearchScope::all);
        state->selectScope(SearchScope::programs);
        state->submit();
        EXPECT_EQ(guide.refreshCalls, 1);
        // Checked after all those inputs, so the failure notice must also survive them, with its
        // own text for a full disk.
        EXPECT_TRUE(rowsBecome(*state, {c.row}));
        state->retry();
        EXPECT_EQ(guide.refreshCalls, 2);
        // Ends the refresh that retry began and waits for it, so the next case starts with none
        // running.
        guide.finishRefresh(true);
        ASSERT_TRUE(pumpUntil([&] { return guide.runningRefreshes() == 0; }));
    }
}

TEST_F(SearchScreenStateTest, RetryAfterAGuideFailureFocusesAChipAndLoadsAgain)
{
    auto state = make(false);
    state->selectScope(SearchScope::programs);
    // The programmes scope is already chosen, so the failure notice is the sole row once the guide
    // fails.
    state->firstFrameShown();
    type(*state, QStringLiteral("news"));
    guide.finishRefresh(false);
    ASSERT_TRUE(rowsBecome(*state, {QStringLiteral("N! Couldn't load the programme guide.")}));

    QSignalSpy chips(state.get(), &SearchScreenState::focusChipsRequested);
    state->retry();
    // The notice that held Retry is replaced by the loading row, so the focus is sent to the chips
    // instead of staying on something that disappears.
    EXPECT_EQ(chips.count(), 1);
    EXPECT_EQ(guide.refreshCalls, 2);
    ASSERT_TRUE(rowsBecome(*state, {QStringLiteral("L Loading the programme guide…")}));
    // A second failure must bring the notice back, which shows that the state can go from failed
    // to loading and to failed again.
    guide.finishRefresh(false);
    EXPECT_TRUE(rowsBecome(*state, {QStringLiteral("N! Couldn't load the programme guide.")}));
}

// A guide the disk could not hold says so, in the screen's language, with the channel writer's
// text.
TEST_F(SearchScreenStateTest, AGuideTheDiskCouldNotHoldSaysSo)
{
    struct Case {
        const char *language;
        QString row;
    };
    const Case cases[] = {
        {"en", QStringLiteral("N! Couldn't load the programme guide. Not enough disk space to save the catalogue.")},
        {"fr", QStringLiteral("N! Impossible de charger le guide des programmes. Espace disque insuffisant pour "
                              "enregistrer le catalogue.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        auto state = make(false, QString::fromLatin1(c.language));
        state->selectScope(SearchScope::programs);
        state->firstFrameShown();
        type(*state, QStringLiteral("news"));
        // The type of the exception chooses the longer text; other failures give the general
        // sentence alone.
        guide.finishRefreshWith(std::make_exception_ptr(CatalogueDiskFullError()));
        EXPECT_TRUE(rowsBecome(*state, {c.row}));
        // The status name is the same for both languages, so it can be compared in code, unlike
        // the notice.
        EXPECT_EQ(state->guideStatusName(), QStringLiteral("failed"));
    }
}

TEST_F(SearchScreenStateTest, RowsAreGroupedIntoGridsAndLists)
{
    const auto ch = std::make_shared<const Channel>(QStringLiteral("C"), QStringLiteral("http://c"));
    const auto film = std::make_shared<const Film>(QStringLiteral("1"), QStringLiteral("F"), QStringLiteral("mp4"));
    const auto series = std::make_shared<const Series>(QStringLiteral("1"), QStringLiteral("S"));
    const SearchRow header = SectionHeaderRow{QStringLiteral("H"), 1};
    const SearchRow note = NoteRow{QStringLiteral("n"), false};
    const SearchRow c = ChannelRow{ch, {}};
    const SearchRow f = FilmRow{film};
    const SearchRow s = SeriesRow{series};
    using K = SearchRowGroup::Kind;
    struct Case {
        const char *name;
        SearchRows rows;
        std::vector<SearchRowGroup> groups;
    };
    // A group is a kind, its first row and its number of rows. In the long case rows 0 to 2 are
    // list rows, 3 to 5 channels, 6 and 7 a list again, 8 and 9 films, 10 a header and 11 a
    // series. The groups touch without gaps, so each row belongs to exactly one.
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"a notice alone", {note}, {{K::list, 0, 1}}},
        {"headers and notes around a channel run",
         {header, CategoryRow{}, header, c, c, c, note, header, f, f, header, s},
         {{K::list, 0, 3}, {K::channels, 3, 3}, {K::list, 6, 2}, {K::films, 8, 2}, {K::list, 10, 1}, {K::series, 11, 1}}},
        {"films then series at once", {f, s, s}, {{K::films, 0, 1}, {K::series, 1, 2}}},
        {"programmes are list rows", {header, ProgrammeRow{}, LoadingRow{}}, {{K::list, 0, 3}}},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        EXPECT_EQ(groupSearchRows(cs.rows), cs.groups);
    }
}

TEST_F(SearchScreenStateTest, EachChipChosenByItsPlaceIsMarkedAndSearchesTheScopeItNames)
{
    auto state = make();
    const AppLocalizations &en = lookupAppLocalizations(QStringLiteral("en"));
    // The chips' order from left to right, written out here so that a change of order in the
    // screen fails the test.
    const SearchScope scopes[] = {SearchScope::all,     SearchScope::categories,      SearchScope::channels,
                                  SearchScope::programs, SearchScope::movieCategories, SearchScope::movies,
                                  SearchScope::seriesCategories, SearchScope::series};
    const QStringList labels = state->chipLabels();
    ASSERT_EQ(labels.size(), int(std::size(scopes)));
    for (int chip = 0; chip < labels.size(); ++chip) {
        SCOPED_TRACE(labels[chip].toStdString());
        // Passes the chip's place as a number, as the screen does, so this covers the step from
        // place to scope and, through scopeIndex, back again.
        state->selectScope(chip);
        EXPECT_EQ(state->scope(), scopes[chip]);
        EXPECT_EQ(labels[chip], searchScopeLabel(scopes[chip], en));
        EXPECT_EQ(state->scopeIndex(), chip) << "the chip the screen marks";
    }
}

TEST_F(SearchScreenStateTest, GridRunsAreCutIntoLinesOfTheirColumnCount)
{
    using K = SearchRowGroup::Kind;
    struct Case {
        const char *name;
        std::vector<SearchRowGroup> groups;
        int channelColumns;
        int posterColumns;
        std::vector<SearchResultLine> lines;
    };
    // A line has the same three parts as a group. Twelve channels from row 1 in 5 columns give
    // rows 1 to 5, 6 to 10, and 11 and 12. Seven films in 6 columns leave one on a second line,
    // and the series still start a new line at row 7, because a line never mixes kinds.
    const std::vector<Case> cases = {
        {"a list row per line", {{K::list, 0, 3}}, 5, 6, {{K::list, 0, 1}, {K::list, 1, 1}, {K::list, 2, 1}}},
        {"channels fill their lines, the last one partly",
         {{K::list, 0, 1}, {K::channels, 1, 12}},
         5,
         6,
         {{K::list, 0, 1}, {K::channels, 1, 5}, {K::channels, 6, 5}, {K::channels, 11, 2}}},
        {"films and series by the poster columns, each run on lines of its own",
         {{K::films, 0, 7}, {K::series, 7, 2}},
         3,
         6,
         {{K::films, 0, 6}, {K::films, 6, 1}, {K::series, 7, 2}}},
        {"a run that fills its lines exactly", {{K::channels, 0, 6}}, 3, 6, {{K::channels, 0, 3}, {K::channels, 3, 3}}},
        {"no columns yet (zero width) count as one", {{K::films, 0, 2}}, 0, 0, {{K::films, 0, 1}, {K::films, 1, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(searchResultLines(c.groups, c.channelColumns, c.posterColumns), c.lines);
    }
}

TEST_F(SearchScreenStateTest, LeftLeavesTheFieldOnlyFromTheStartOfItsText)
{
    struct Case {
        const char *name;
        int cursor, selectionStart, selectionEnd;
        bool leaves;
    };
    // The end of the selection opposite the cursor decides. With 0 to 3 selected and the cursor at
    // 3, the selection began at 0 and Left leaves; with the cursor at 0 it began at 3 and Left
    // stays. A caret without a selection is its own opposite end.
    const Case cases[] = {
        {"caret at the start", 0, 0, 0, true},
        {"caret inside the text", 2, 2, 2, false},
        {"selection anchored at the start, cursor at its end", 3, 0, 3, true},
        {"selection dragged back to the start from 3", 0, 0, 3, false},
        {"selection inside the text", 4, 1, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(searchFieldLeftLeaves(c.cursor, c.selectionStart, c.selectionEnd), c.leaves);
    }
}

TEST_F(SearchScreenStateTest, OpeningAResultRoutesAndRecords)
{
    const auto ch = std::make_shared<const Channel>(QStringLiteral("C"), QStringLiteral("http://c"));
    const auto film = std::make_shared<const Film>(QStringLiteral("1"), QStringLiteral("F"), QStringLiteral("mp4"));
    const auto series = std::make_shared<const Series>(QStringLiteral("1"), QStringLiteral("S"));
    const ChannelZapList zap = std::make_shared<const std::vector<ChannelPtr>>(std::vector<ChannelPtr>{ch});
    const auto programme = std::make_shared<const Programme>(QStringLiteral("P"), 0, 1);
    using D = SearchDestination;
    using R = SearchRouteKind;
    using Rec = SearchRecord;
    // One row of the routing table: where a result leads on a layout, which kind of route it uses,
    // its tab and what is recorded.
    struct Case {
        const char *name;
        SearchRow row;
        bool compact;
        D destination;
        R route;
        int tab;
        Rec record;
    };
    // Layouts differ in more than the page: the wide cases are all plain routes in tab 1, the
    // compact ones vary. A live category is recorded on the wide layout but not on the compact
    // one, while film and series categories are recorded on both.
    const std::vector<Case> cases = {
        {"channel, compact", ChannelRow{ch, zap}, true, D::compactChannelPage, R::page, 0, Rec::channelPlayed},
        {"channel, wide: recorded as played too", ChannelRow{ch, zap}, false, D::liveChannelPage, R::plain, 1,
         Rec::channelPlayed},
        {"programme, compact", ProgrammeRow{ch, programme, zap}, true, D::compactChannelPage, R::page, 0,
         Rec::channelPlayed},
        {"programme, wide", ProgrammeRow{ch, programme, zap}, false, D::liveChannelPage, R::plain, 1, Rec::channelPlayed},
        {"film, compact", FilmRow{film}, true, D::filmDetails, R::standard, 2, Rec::none},
        {"film, wide", FilmRow{film}, false, D::filmDetails, R::plain, 1, Rec::none},
        {"series, compact", SeriesRow{series}, true, D::seriesDetails, R::standard, 3, Rec::none},
        {"series, wide", SeriesRow{series}, false, D::seriesDetails, R::plain, 1, Rec::none},
        {"live category, compact", CategoryRow{QStringLiteral("News"), 2, CatalogueKind::live}, true,
         D::channelListPage, R::standard, 0, Rec::none},
        {"live category, wide", CategoryRow{QStringLiteral("News"), 2, CatalogueKind::live}, false,
         D::channelCategoryPage, R::plain, 1, Rec::channelCategoryUse},
        {"film category, compact", CategoryRow{QStringLiteral("Drama"), 2, CatalogueKind::movies}, true,
         D::filmListPage, R::standard, 0, Rec::filmCategoryUse},
        {"film category, wide", CategoryRow{QStringLiteral("Drama"), 2, CatalogueKind::movies}, false,
         D::filmCategoryPage, R::plain, 1, Rec::filmCategoryUse},
        {"series category, compact", CategoryRow{QStringLiteral("Drama"), 2, CatalogueKind::series}, true,
         D::seriesListPage, R::standard, 0, Rec::seriesCategoryUse},
        {"series category, wide", CategoryRow{QStringLiteral("Drama"), 2, CatalogueKind::series}, false,
         D::seriesCategoryPage, R::plain, 1, Rec::seriesCategoryUse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SearchOpening> o = searchOpeningFor(c.row, c.compact);
        ASSERT_TRUE(o.has_value());
        EXPECT_EQ(o->destination, c.destination);
        EXPECT_EQ(o->route, c.route);
        EXPECT_EQ(o->tab, c.tab);
        EXPECT_EQ(o->record, c.record);
        if (std::holds_alternative<ChannelRow>(c.row) || std::holds_alternative<ProgrammeRow>(c.row)) {
            EXPECT_EQ(o->channel, ch);
            // Compares the shared pointers, so the opening must carry the very list of the results
            // and not an equal copy.
            EXPECT_EQ(o->list, zap);
        }
        if (const auto *cat = std::get_if<CategoryRow>(&c.row))
            EXPECT_EQ(o->category, cat->name);
    }
    // Headers, notices and loading rows lead nowhere, so they give no opening, even a notice that
    // offers Retry.
    EXPECT_FALSE(searchOpeningFor(SectionHeaderRow{}, false));
    EXPECT_FALSE(searchOpeningFor(NoteRow{QStringLiteral("n"), true}, true));
    EXPECT_FALSE(searchOpeningFor(LoadingRow{}, true));

    // Through the state: the field lets the focus go, the record step runs, then the opener.
    auto state = make();
    type(*state, QStringLiteral("c"));
    search.answer(0, {SectionHeaderRow{QStringLiteral("CHANNELS"), 1}, ChannelRow{ch, zap}});
    ASSERT_TRUE(pumpUntil([&] { return state->rowCount() == 2; }));
    QSignalSpy release(state.get(), &SearchScreenState::releaseFieldFocusRequested);
    // Row 0 is the header. Opening it must do nothing at all, and the single release signal
    // counted after the next call confirms that it did not take the focus from the field either.
    state->open(0, false);
    EXPECT_TRUE(opener.opened.empty());
    state->open(1, false);
    EXPECT_EQ(release.count(), 1);
    ASSERT_EQ(sources.recorded.size(), 1u);
    EXPECT_EQ(sources.recorded[0].record, Rec::channelPlayed);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0].destination, D::liveChannelPage);
}

} // namespace

// A programme row's channel and times as the tile lays them out (a left-to-right line): the start
// stays left of the stop whatever the channel's script.
TEST_F(SearchScreenStateTest, ProgrammeLineKeepsItsTimesInOrder)
{
    // The factors are 64-bit before they are multiplied, since the products are far beyond the
    // range of a 32-bit int.
    const auto programme = std::make_shared<const Programme>(QStringLiteral("P"), qint64(1'700'000'000) * 1'000'000,
                                                             qint64(1'700'005'400) * 1'000'000);
    // The expected times come from the same formatter as the line, so the test does not depend on
    // the time zone it runs in.
    const QString start = formatClockTime(programme->start());
    const QString stop = formatClockTime(programme->stop());
    // A Latin name, an Arabic one ending in a digit and one that starts with a digit. Digits next
    // to right-to-left text are where the bidirectional rules can pull the times out of order.
    for (const QString &name : {QStringLiteral("News 1"), QStringLiteral("وثائقي 1"), QStringLiteral("1 أفلام HD")}) {
        SCOPED_TRACE(name.toStdString());
        const auto ch = std::make_shared<const Channel>(name, QStringLiteral("http://c"));
        const QString line = searchProgrammeLine(ProgrammeRow{ch, programme, nullptr});
        EXPECT_TRUE(line.contains(name));
        // The left-to-right mark in front fixes the direction of the whole line. Without it the
        // layout would take the direction from the first strong letter, which is Arabic in two of
        // the cases.
        const QString shown = QChar(0x200E) + line;
        QTextLayout layout(shown, QFont());
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        layout.endLayout();
        ASSERT_TRUE(textLine.isValid());
        // Searches from the end, because the name comes first and might contain the same digits.
        const qsizetype at = shown.lastIndexOf(start);
        ASSERT_GE(at, 0);
        // Turns a place in the string into a horizontal position. Comparing positions tests the
        // order the eye sees, which can differ from the order in the string.
        const qreal startX = textLine.cursorToX(int(at));
        const qreal stopX = textLine.cursorToX(int(shown.lastIndexOf(stop)));
        EXPECT_LT(startX, stopX);
        // And the name comes first, on the left.
        EXPECT_LT(textLine.cursorToX(int(shown.indexOf(QStringLiteral(" · ")))), startX);
    }
}

/*
 * Drives the state objects behind the films and series screens and their list pages, without any
 * QML. The first tests check pure functions that turn a status, count or filter into a panel or
 * text. The others build holders over stored or scripted catalogues, open a screen state, tap it,
 * and read the result from the holder, the usage stores and a log of the navigation asked for.
 * Taps that work asynchronously are finished by running `lastStep()`, and loads are waited for by
 * pumping the event loop.
 */
#include "browse/film_list_page_state.h"
#include "browse/films_screen_state.h"
#include "browse/series_list_page_state.h"
#include "browse/series_screen_state.h"

#include "base/clock.h"
#include "base/scheduler.h"
#include "library/category_order.h"
#include "library/controlled_categories.h"
#include "library/recents_favorites.h"
#include "library/usage_store.h"
#include "screen_fixture.h"
#include "shell/ui/notice_center.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// Two widths, one for each layout: at 1000 a first tap on a poster previews it beside the list, at
// 500 it opens a page at once.
constexpr double kWide = 1000;
constexpr double kCompact = 500;

TEST(CatalogueScreenPanel, StatusAndListDecideThePanel)
{
    struct Case {
        CatalogueStatus status;
        bool listEmpty;
        CatalogueScreenPanel panel;
    };
    // Unsupported wins whatever the list holds. For the other statuses a list with items is shown
    // as it is, so a failed refresh keeps the stored catalogue on screen; the status decides only
    // when the list is empty, and "empty" is said only once the catalogue is ready.
    const Case cases[] = {
        {CatalogueStatus::unsupported, true, CatalogueScreenPanel::unsupported},
        {CatalogueStatus::unsupported, false, CatalogueScreenPanel::unsupported},
        {CatalogueStatus::failed, true, CatalogueScreenPanel::failed},
        {CatalogueStatus::failed, false, CatalogueScreenPanel::layout},
        {CatalogueStatus::idle, true, CatalogueScreenPanel::loading},
        {CatalogueStatus::idle, false, CatalogueScreenPanel::layout},
        {CatalogueStatus::loading, true, CatalogueScreenPanel::loading},
        {CatalogueStatus::loading, false, CatalogueScreenPanel::layout},
        {CatalogueStatus::ready, true, CatalogueScreenPanel::empty},
        {CatalogueStatus::ready, false, CatalogueScreenPanel::layout},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(catalogueScreenPanel(c.status, c.listEmpty), c.panel)
            << catalogueStatusName(c.status).toStdString() << (c.listEmpty ? " without" : " with") << " a list";
    }
}

TEST(CatalogueScreenPanel, MessagesOfBothKindsInBothLanguages)
{
    struct Case {
        const char *language;
        CatalogueKind kind;
        CatalogueScreenPanel panel;
        QString text;
    };
    // Film and series messages differ except while loading, where both kinds share one text. The
    // layout panel has no message, so its text is empty.
    const Case cases[] = {
        {"en", CatalogueKind::movies, CatalogueScreenPanel::unsupported, "Movies are only available for Xtream playlists."},
        {"fr", CatalogueKind::series, CatalogueScreenPanel::unsupported,
         "Les séries ne sont disponibles que pour les playlists Xtream."},
        {"en", CatalogueKind::movies, CatalogueScreenPanel::failed, "Couldn't load the movies."},
        {"fr", CatalogueKind::series, CatalogueScreenPanel::failed, "Impossible de charger les séries."},
        {"en", CatalogueKind::series, CatalogueScreenPanel::loading, "Loading the catalogue…"},
        {"fr", CatalogueKind::movies, CatalogueScreenPanel::loading, "Chargement du catalogue…"},
        {"en", CatalogueKind::movies, CatalogueScreenPanel::empty, "No movies in this playlist."},
        {"fr", CatalogueKind::series, CatalogueScreenPanel::empty, "Aucune série dans cette playlist."},
        {"en", CatalogueKind::movies, CatalogueScreenPanel::layout, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(catalogueScreenPanelText(lookupAppLocalizations(c.language), c.kind, c.panel), c.text) << c.language;
}

TEST(CatalogueScreenTexts, CountLinesWithTheirZeroForms)
{
    struct Case {
        const char *language;
        CatalogueKind kind;
        qint64 count;
        QString line;
    };
    // Zero has its own wording ("No movies", not "0 movies") and one its singular. English
    // "series" does not change between 1 and 2 while French "série" does, and 1234 is written
    // without a thousands separator.
    const Case cases[] = {
        {"en", CatalogueKind::movies, 0, "No movies"},     {"en", CatalogueKind::movies, 1, "1 movie"},
        {"en", CatalogueKind::movies, 2, "2 movies"},      {"en", CatalogueKind::movies, 1234, "1234 movies"},
        {"fr", CatalogueKind::movies, 0, "Aucun film"},    {"fr", CatalogueKind::movies, 1, "1 film"},
        {"fr", CatalogueKind::movies, 2, "2 films"},       {"en", CatalogueKind::series, 0, "No series"},
        {"en", CatalogueKind::series, 1, "1 series"},      {"en", CatalogueKind::series, 2, "2 series"},
        {"fr", CatalogueKind::series, 0, "Aucune série"},  {"fr", CatalogueKind::series, 1, "1 série"},
        {"fr", CatalogueKind::series, 2, "2 séries"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(catalogueCountLine(lookupAppLocalizations(c.language), c.kind, c.count), c.line)
            << c.language << " " << c.count;
    }
}

TEST(CatalogueScreenTexts, FilterTitlesAndGridKeys)
{
    const AppLocalizations &en = lookupAppLocalizations(QStringLiteral("en"));
    const AppLocalizations &fr = lookupAppLocalizations(QStringLiteral("fr"));
    EXPECT_EQ(browseFilterTitle(en, CatalogueKind::movies, BrowseFilter::all()), "All movies");
    EXPECT_EQ(browseFilterTitle(fr, CatalogueKind::series, BrowseFilter::all()), "Toutes les séries");
    EXPECT_EQ(browseFilterTitle(fr, CatalogueKind::movies, BrowseFilter::favoritesOnly()), "Favoris");
    EXPECT_EQ(browseFilterTitle(en, CatalogueKind::series, BrowseFilter::recentsOnly()), "Recently watched");
    EXPECT_EQ(browseFilterTitle(fr, CatalogueKind::movies, BrowseFilter::ofCategory("Action")), "Action");
    // The two special filters have symbols for keys and a category has its own name, so moving
    // between them always changes the key. "All" is the empty key.
    EXPECT_EQ(browseFilterGridKey(BrowseFilter::favoritesOnly()), "★");
    EXPECT_EQ(browseFilterGridKey(BrowseFilter::recentsOnly()), "⏱");
    EXPECT_EQ(browseFilterGridKey(BrowseFilter::ofCategory("Action")), "Action");
    EXPECT_EQ(browseFilterGridKey(BrowseFilter::all()), "");
}

TEST_F(ScreenTest, AnOpenScreenCountsItselfLoadsAndReadsTheUsageAfterTheFirstFrame)
{
    standardSetUp();
    {
        auto screen = filmsScreen(kWide);
        // Building the screen loads nothing; `open()` is what starts the holder.
        EXPECT_EQ(films->state().status, CatalogueStatus::idle);
        screen->open();
        EXPECT_EQ(openFilmScreens(), 1);
        ASSERT_TRUE(pumpUntil([&] { return films->state().status == CatalogueStatus::ready; }));
        EXPECT_EQ(screen->panel(), CatalogueScreenPanel::layout);
        EXPECT_EQ(screen->countLine(), "4 movies");
        // Played elsewhere since the state was built: the first frame brings it in.
        recordFilmCategoryUse(QStringLiteral("Kids"), 5.0);
        // The use was recorded straight into the store, so the holder's order is still the one it
        // computed at load. "Kids" moves to the front only when `firstFrame()` reads the usage
        // again.
        EXPECT_EQ(screen->categories()->nameAt(0), "Action");
        screen->firstFrame();
        EXPECT_EQ(screen->categories()->nameAt(0), "Kids");
    }
    // The count falls when the screen state is destroyed at the end of the block, with no closing
    // call needed.
    EXPECT_EQ(openFilmScreens(), 0);
}

TEST_F(ScreenTest, RetryAfterAFailureDownloadsEveryActivePlaylist)
{
    playlists({"1", "2"}, {"1", "2"});
    login("1");
    login("2");
    // Playlist 1 fails by itself while playlist 2 waits for the test to end it, which gives a
    // moment where the load is certainly still under way.
    plan["1"] = Job{Job::Kind::fail};
    plan["2"] = Job{Job::Kind::hold};
    makeHolders();
    auto screen = filmsScreen(kWide);
    screen->open();
    ASSERT_TRUE(pumpUntil([&] { return held.count("2"); }));
    // Ends the waiting job as a failure too. With both playlists failed and nothing stored, the
    // holder has no list to fall back on and the screen shows the failure.
    finishHeld("2", 0, true);
    ASSERT_TRUE(pumpUntil([&] { return films->state().status == CatalogueStatus::failed; }));
    EXPECT_EQ(screen->panel(), CatalogueScreenPanel::failed);
    EXPECT_TRUE(screen->canRetry());
    EXPECT_EQ(screen->panelText(), "Couldn't load the movies.");

    // Both records are emptied so that what follows belongs to the retry: without it the wait for
    // "2" would be met by the first load's job.
    jobs.clear();
    held.clear();
    screen->retry();
    // The panel changes within the call itself, before the event loop runs, so the user sees at
    // once that the retry was taken.
    EXPECT_EQ(screen->panel(), CatalogueScreenPanel::loading);
    EXPECT_EQ(screen->panelText(), "Loading the catalogue…");
    EXPECT_TRUE(screen->panelBusy());
    ASSERT_TRUE(pumpUntil([&] { return held.count("2"); }));
    EXPECT_EQ(jobs, QStringList({"1", "2"}));
    // Playlist 1 still fails under its unchanged plan. The three films of playlist 2 are enough to
    // make the catalogue ready.
    finishHeld("2", 3);
    ASSERT_TRUE(pumpUntil([&] { return films->state().status == CatalogueStatus::ready; }));
    EXPECT_EQ(screen->panel(), CatalogueScreenPanel::layout);
}

TEST_F(ScreenTest, AnM3uPlaylistOnlyShowsTheUnsupportedTextWithoutRetry)
{
    // The "m" marks an M3U playlist in the first list; the active list names it by its id alone.
    playlists({"m5"}, {"5"});
    makeHolders();
    auto screen = seriesScreen(kWide);
    screen->open();
    // Checked without pumping: an M3U playlist has nothing to download, so the answer is there as
    // soon as `open()` returns.
    EXPECT_EQ(screen->panel(), CatalogueScreenPanel::unsupported);
    EXPECT_EQ(screen->panelText(), "Series are only available for Xtream playlists.");
    EXPECT_FALSE(screen->canRetry());
    EXPECT_FALSE(screen->panelBusy());
}

TEST_F(ScreenTest, WideFirstTapPreviewsSecondTapRecordsAndPlays)
{
    standardSetUp();
    runTask(films->load());
    auto screen = filmsScreen(kWide);
    screen->open();
    // The rows used below come from this order: row 1 is 1d1 and row 2 is 1a2.
    ASSERT_EQ(idsOf(screen->shownItemsModel()), QStringList({"1k1", "1d1", "1a2", "1a1"}));

    screen->tapPoster(1);
    // The tap's work is a coroutine, so its last step is run to the end before the result is read.
    runTask(screen->lastStep());
    EXPECT_EQ(screen->previewedId(), "1d1");
    EXPECT_TRUE(actions.log.isEmpty());

    // Focus by keys previews another film without playing it.
    screen->focusPoster(2);
    // Focus moves the preview at once, with no step to wait for. The tap that follows is on the
    // film already previewed, so it counts as the second tap and plays.
    EXPECT_EQ(screen->previewedId(), "1a2");
    screen->tapPoster(2);
    runTask(screen->lastStep());
    EXPECT_EQ(actions.log, QStringList({"play 1a2"}));
    // The film played comes first in the holder's recents and in the stored ones alike.
    EXPECT_EQ(films->state().recentIds->value(0), "1a2");
    EXPECT_EQ(recentFilmIds(), QStringList({"1a2"}));
    // One play gives the category a score of 2 and the film a score of 1.
    EXPECT_DOUBLE_EQ(UsageStore::filmCategoryUsage()->at("Action").score(), 2.0);
    EXPECT_DOUBLE_EQ(UsageStore::filmItemUsage()->at("1a2").score(), 1.0);
}

// Back on the screen, the focus goes to the poster of the item played or opened, once, and
// only while that item is still at its row.
TEST_F(ScreenTest, TheFocusReturnsToThePosterOfTheItemOpened)
{
    standardSetUp();
    runTask(films->load());
    auto screen = filmsScreen(kWide);
    screen->open();
    screen->tapPoster(1); // a preview opens nothing
    runTask(screen->lastStep());
    // -1 means that there is no row to go back to.
    EXPECT_EQ(screen->takeReturnFocusRow(), -1);

    screen->focusPoster(2);
    // Opening the previewed film does what a second tap on its poster does: it plays the film and
    // remembers row 2.
    screen->openPreviewed();
    runTask(screen->lastStep());
    ASSERT_EQ(actions.log, QStringList({"play 1a2"}));
    // Reading the row also clears it, so a second read gives -1 and the focus is not pulled back
    // again later.
    EXPECT_EQ(screen->takeReturnFocusRow(), 2);
    EXPECT_EQ(screen->takeReturnFocusRow(), -1);

    // The list changed under the row meanwhile: no return there.
    screen->tapPoster(2);
    runTask(screen->lastStep());
    screen->tapFavorites();
    // No film is a favorite here, so the new list is empty and row 2 no longer holds the film
    // opened; the return is dropped rather than sent to a wrong row.
    EXPECT_EQ(screen->takeReturnFocusRow(), -1);

    FilmListPageState list;
    list.setFilms(films.get());
    list.setActions(&actions);
    // A list page has no preview, so one tap opens the film and sets the row to return to.
    list.tapItem(3);
    EXPECT_EQ(list.takeReturnFocusRow(), 3);
    EXPECT_EQ(list.takeReturnFocusRow(), -1);
}

TEST_F(ScreenTest, AScreenClosedWhilePlayingDoesNotRebuild)
{
    standardSetUp();
    runTask(films->load());
    auto screen = filmsScreen(kWide);
    screen->open();
    screen->tapPoster(0);
    // The gate keeps the fake player open: the play started by the second tap stays suspended
    // until the promise is finished.
    actions.gate = std::make_shared<QPromise<void>>();
    actions.gate->start();
    screen->tapPoster(0);
    int rebuilds = 0;
    QObject::connect(screen.get(), &CatalogueScreenState::contentChanged, [&] { ++rebuilds; });
    // The task is taken out before the screen is destroyed, since there is nobody left to ask for
    // it afterwards.
    QCoro::Task<void> pending = screen->lastStep();
    screen.reset();
    // Resumes the coroutine with its screen already gone. It has to notice that and end without
    // touching the screen; running the task to its end would bring out a use of the destroyed
    // state.
    actions.gate->finish();
    runTask(std::move(pending));
    EXPECT_EQ(rebuilds, 0);
}

TEST_F(ScreenTest, TapsOfTheSeriesScreenAndOfAShrunkWindow)
{
    standardSetUp();
    runTask(films->load());
    runTask(seriesHolder->load());
    auto series = seriesScreen(kWide);
    series->open();
    series->tapPoster(0);
    runTask(series->lastStep());
    // The second tap on a wide series screen opens the details in tab 3 with the plain transition,
    // where a film would be played.
    series->tapPoster(0);
    runTask(series->lastStep());
    EXPECT_EQ(actions.log, QStringList({"series details 1s2 tab 3 plain"}));

    actions.log.clear();
    auto compact = filmsScreen(kCompact);
    compact->open();
    // In compact one tap is enough: the details open in tab 2 with the standard transition and
    // nothing is previewed.
    compact->tapPoster(0);
    runTask(compact->lastStep());
    EXPECT_EQ(actions.log, QStringList({"film details 1k1 tab 2 standard"}));
    EXPECT_EQ(compact->previewedId(), "");
}

TEST_F(ScreenTest, FavoritesAfterAPreviewClearsItAndChangesTheGridKey)
{
    standardSetUp();
    runTask(films->load());
    // The favorite is set through the holder before the screen exists, and the screen then reads
    // it from the shared state.
    films->toggleFavorite(*namedFilm("1a1", "Alpha", "Action", 1000));
    auto screen = filmsScreen(kWide);
    screen->open();
    EXPECT_TRUE(screen->allSelected());
    screen->tapPoster(0);
    runTask(screen->lastStep());
    ASSERT_FALSE(screen->previewedId().isEmpty());
    // Kept to show that a new filter gives a new key: from the empty one of "All" to the star.
    const QString keyBefore = screen->gridKey();

    screen->tapFavorites();
    // Changing the filter drops the preview, since the previewed film, 1k1, is not in the
    // favorites list.
    EXPECT_EQ(screen->previewedId(), "");
    EXPECT_EQ(screen->filterTitle(), "Favorites");
    EXPECT_NE(screen->gridKey(), keyBefore);
    EXPECT_EQ(screen->gridKey(), "★");
    EXPECT_TRUE(screen->favoritesSelected());
    EXPECT_FALSE(screen->allSelected());
    EXPECT_EQ(idsOf(screen->shownItemsModel()), QStringList({"1a1"}));
    EXPECT_EQ(screen->shownCountLine(), "1 movie");

    screen->tapCategory("Action");
    EXPECT_EQ(screen->gridKey(), "Action");
    EXPECT_EQ(screen->filterTitle(), "Action");
    // The shown count follows the filter: one favorite before, the two "Action" films now.
    EXPECT_EQ(screen->shownCountLine(), "2 movies");
    EXPECT_TRUE(screen->categories()->data(screen->categories()->index(0), CatalogueCategoryRows::SelectedRole).toBool());
}

TEST_F(ScreenTest, HoldingTheSelectedCategoryPutsItUnderControlAndReturnsToAll)
{
    struct Case {
        const char *name;
        QString selected;
        QString held;
        QString filterAfter;
        bool previewAfter;
    };
    // An empty text after the hold stands for "All". Holding the selected category sends the
    // screen back there and clears the preview, because its films have just left the list; holding
    // another one leaves the filter and the preview alone.
    const Case cases[] = {
        {"the selected category", "Action", "Action", "", false},
        {"another category", "Action", "Kids", "Action", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        standardSetUp();
        runTask(films->load());
        auto screen = filmsScreen(kWide);
        auto *dialogs = new FakeParentalDialogs(dialogLog);
        // The fake dialogs get two PIN entries with the same code, so the hold can go through
        // without a person at the pad.
        dialogs->pads = {QStringList{"1234"}, QStringList{"1234"}};
        screen->setDialogs(dialogs);
        screen->open();
        screen->tapCategory(c.selected);
        screen->tapPoster(0);
        runTask(screen->lastStep());

        screen->longPressCategory(c.held);
        runTask(screen->lastStep());
        EXPECT_TRUE(films->state().isCategoryHidden(c.held));
        EXPECT_EQ(screen->selectedCategoryText(), c.filterAfter);
        EXPECT_EQ(!screen->previewedId().isEmpty(), c.previewAfter);
        EXPECT_FALSE(screen->categories()->nameAt(0).isEmpty());
        // The held category must be gone from every row of the panel, not merely from the first
        // one.
        for (int row = 0; row < screen->categories()->count(); ++row)
            EXPECT_NE(screen->categories()->nameAt(row), c.held);
        delete dialogs;
    }
}

TEST_F(ScreenTest, CompactTapsOpenListPagesAndRecordCategoriesOnly)
{
    standardSetUp();
    runTask(films->load());
    auto screen = filmsScreen(kCompact);
    screen->open();
    EXPECT_TRUE(screen->allSelected());
    EXPECT_EQ(screen->title(), "Movies");

    screen->tapAll();
    // Opening "All" records no use. The single entry found after the next three taps shows that
    // favorites and recents record none either.
    EXPECT_TRUE(UsageStore::filmCategoryUsage()->empty());
    screen->tapFavorites();
    screen->tapRecents();
    screen->tapCategory("Drama");
    EXPECT_EQ(UsageStore::filmCategoryUsage()->size(), 1);
    // Opening a category adds 1 to its score, less than the 2 that playing one of its films adds.
    EXPECT_DOUBLE_EQ(UsageStore::filmCategoryUsage()->at("Drama").score(), 1.0);
    screen->openCategoryOrder();
    EXPECT_EQ(actions.log, QStringList({"list movies all", "list movies favorites", "list movies recents",
                                        "list movies Drama", "order movies"}));
    // The selection never moves off "All" in compact.
    EXPECT_TRUE(screen->allSelected());
    // In compact the list opens as a page of its own, so no row of the panel is marked as
    // selected, not even "Drama", which was just opened.
    for (int row = 0; row < screen->categories()->count(); ++row)
        EXPECT_FALSE(screen->categories()->data(screen->categories()->index(row), CatalogueCategoryRows::SelectedRole).toBool());
}

TEST_F(ScreenTest, CompactLongPressPutsTheCategoryUnderControl)
{
    standardSetUp();
    runTask(seriesHolder->load());
    auto screen = seriesScreen(kCompact);
    auto dialogs = std::make_unique<FakeParentalDialogs>(dialogLog);
    dialogs->pads = {QStringList{"1234"}, QStringList{"1234"}};
    screen->setDialogs(dialogs.get());
    screen->open();
    screen->longPressCategory("Comedy");
    runTask(screen->lastStep());
    EXPECT_TRUE(seriesHolder->state().isCategoryHidden("Comedy"));
    // The count covers visible series only: with "Comedy" under control, one series is left.
    EXPECT_EQ(screen->countLine(), "1 series");
}

// Without the screen following the holder, a switch to a stored single playlist, to M3U only or
// to no playlist left the holder idle, and the screen on "Loading the catalogue…".
TEST_F(ScreenTest, AnOpenScreenLoadsAgainAfterTheActivePlaylistsChange)
{
    struct Case {
        const char *name;
        QStringList active;
        CatalogueScreenPanel panel;
        QString countLine;
    };
    // An empty count line means that the case does not check it: the unsupported panel has no list
    // to count.
    const Case cases[] = {
        {"to another stored Xtream playlist", {"2"}, CatalogueScreenPanel::layout, "4 movies"},
        {"to M3U only", {"3"}, CatalogueScreenPanel::unsupported, ""},
        {"to no playlist (the last one removed)", {}, CatalogueScreenPanel::unsupported, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each switch runs with and without an open screen. Without one the holder drops to idle
        // and stays there until somebody asks; with one, the screen has to start the new load
        // itself.
        for (bool screenOpen : {false, true}) {
            freshCase();
            playlists({"1", "2", "m3"}, {"1"});
            login("1");
            login("2");
            storeCatalogue("1");
            storeCatalogue("2");
            makeHolders();
            auto screen = filmsScreen(kWide);
            if (screenOpen)
                screen->open();
            else
                runTask(films->load());
            ASSERT_TRUE(pumpUntil([&] { return films->state().status == CatalogueStatus::ready; }));

            if (c.active.isEmpty()) {
                // Nothing is active only once no playlist is left.
                PlaylistRegistry::savePlaylists({});
                switchActive({});
            } else {
                switchActive(c.active);
            }
            if (!screenOpen) {
                EXPECT_EQ(films->state().status, CatalogueStatus::idle);
                continue;
            }
            // Waits on the screen and not on the holder, since a screen stuck on the loading panel
            // is the failure to catch.
            ASSERT_TRUE(pumpUntil([&] { return screen->panel() != CatalogueScreenPanel::loading; }));
            EXPECT_EQ(screen->panel(), c.panel);
            if (c.panel == CatalogueScreenPanel::layout) {
                EXPECT_EQ(screen->countLine(), c.countLine);
                // Ids begin with their playlist's id, so "2k1" in the first row proves that the
                // films come from playlist 2 and are not left over from playlist 1. `value(0)`
                // gives an empty string for an empty list, so a failure is reported without a
                // crash.
                EXPECT_EQ(idsOf(screen->shownItemsModel()).value(0), "2k1");
            }
        }
    }
}

TEST_F(ScreenTest, ListAndCategoryPagesShowTheVisibleOrTheHiddenPart)
{
    standardSetUp();
    saveFavoriteFilms(OrderedTextSet::fromList({"1d1", "1a1"}));
    saveRecentFilms({"1a1", "1d1", "1k1"});
    // "Drama" holds 1d1, which is also stored as a favorite and a recent film, so each list below
    // has something to leave out.
    OrderedTextSet controlled = OrderedTextSet::fromList({"Drama"});
    saveControlledCategories(CatalogueKind::movies, "1", controlled);
    runTask(films->load());

    struct Case {
        const char *name;
        BrowseFilter filter;
        int tab;
        QString title;
        QStringList ids;
    };
    // Favorites, recents and "All" leave the controlled film out, while a page opened for the
    // controlled category itself shows it. Recents keep the order of watching, 1a1 before 1k1,
    // although the ranking used for "All" puts 1k1 first. A tab of -1 stands for no tab.
    const Case cases[] = {
        {"favourites: the controlled one left out", BrowseFilter::favoritesOnly(), -1, "Favorites", {"1a1"}},
        {"recents: newest first, the controlled one left out", BrowseFilter::recentsOnly(), -1, "Recently watched",
         {"1a1", "1k1"}},
        {"all: visible films ranked", BrowseFilter::all(), -1, "All movies", {"1k1", "1a2", "1a1"}},
        {"a visible category", BrowseFilter::ofCategory("Action"), -1, "Action", {"1a2", "1a1"}},
        {"the controlled category's list page", BrowseFilter::ofCategory("Drama"), -1, "Drama", {"1d1"}},
        {"the controlled category's page of tab 4", BrowseFilter::ofCategory("Drama"), 4, "Drama", {"1d1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FilmListPageState page;
        page.setFilms(films.get());
        page.setFilter(c.filter);
        page.setTab(c.tab);
        EXPECT_EQ(page.title(), c.title);
        EXPECT_EQ(idsOf(page.itemsModel()), c.ids);
        // The expected count comes from the ids of the case, so the line has to count what the
        // page shows, hidden films left out.
        EXPECT_EQ(page.countLine(), catalogueCountLine(currentLocalizations(), CatalogueKind::movies, c.ids.size()));
    }
}

TEST_F(ScreenTest, PagesOpenDetailsOfTheirTab)
{
    standardSetUp();
    runTask(films->load());
    runTask(seriesHolder->load());
    FilmListPageState list;
    list.setFilms(films.get());
    list.setActions(&actions);
    list.tapItem(0);
    FilmListPageState category;
    category.setFilms(films.get());
    category.setActions(&actions);
    category.setCategory("Kids");
    // A page given a tab passes it on and opens the details plain. Without one, the list pages
    // fall back on the tab of their kind, 2 for films and 3 for series, with the standard
    // transition.
    category.setTab(1);
    category.tapItem(0);
    SeriesListPageState series;
    series.setSeries(seriesHolder.get());
    series.setActions(&actions);
    series.tapItem(0);
    EXPECT_EQ(actions.log, QStringList({"film details 1k1 tab 2 standard", "film details 1k1 tab 1 plain",
                                        "series details 1s2 tab 3 standard"}));
}

TEST_F(ScreenTest, HoldingAPosterOnTheFavoritesPageRemovesItWithATwoSecondNotice)
{
    standardSetUp();
    saveFavoriteFilms(OrderedTextSet::fromList({"1a1", "1k1"}));
    runTask(films->load());
    runTask(seriesHolder->load());
    ManualClock clock;
    // The notice's timer goes to this scheduler, so the test can read the delay asked for instead
    // of waiting for it.
    ManualScheduler scheduler(&clock);
    setAppScheduler(&scheduler);
    // Puts the scheduler back on every way out, a failed `ASSERT` included. A `shared_ptr` runs
    // its deleter even for a null pointer, which `unique_ptr` does not. Being declared after
    // `scheduler`, it runs before that one is destroyed.
    const std::shared_ptr<void> restore(nullptr, [](void *) { setAppScheduler(nullptr); });
    NoticeCenter notices;
    FilmListPageState page;
    page.setFilms(films.get());
    page.setNotices(&notices);
    page.setFavorites(true);
    // Favorites are shown in the ranking's order, not in the order saved: 1a1 was stored first but
    // 1k1 leads, so row 0 is the film named "Delta".
    ASSERT_EQ(idsOf(page.itemsModel()), QStringList({"1k1", "1a1"}));

    page.longPressItem(0);
    // The page reads the holder's favorites again within the call, so the row is gone at once from
    // the page as well as from the store.
    EXPECT_EQ(idsOf(page.itemsModel()), QStringList({"1a1"}));
    EXPECT_EQ(page.countLine(), "1 movie");
    EXPECT_EQ(favoriteFilmIds().toList(), QStringList({"1a1"}));
    EXPECT_EQ(notices.text(), "Delta removed from favorites");
    // Exactly one timer is pending, and it has the favorite notice's own delay.
    EXPECT_EQ(scheduler.pendingDelaysMs(), std::vector<qint64>({kFavoriteNoticeMs}));

    // Holding a film elsewhere adds it back, with its own notice in place of the first.
    FilmListPageState all;
    all.setFilms(films.get());
    all.setNotices(&notices);
    all.longPressItem(0);
    EXPECT_EQ(notices.text(), "Delta added to favorites");
    // The first page was not touched: it follows the holder that both pages share, so the film
    // comes back there too.
    EXPECT_EQ(idsOf(page.itemsModel()), QStringList({"1k1", "1a1"}));

    // A series poster held does nothing.
    SeriesListPageState series;
    series.setSeries(seriesHolder.get());
    series.setNotices(&notices);
    series.longPressItem(0);
    EXPECT_TRUE(seriesHolder->state().favouriteIds->isEmpty());
    // The notice is still the film's: holding the series changed no favorite and announced
    // nothing.
    EXPECT_EQ(notices.text(), "Delta added to favorites");
}

TEST_F(ScreenTest, TheHoldersSaveTheCategoryOrderItsPinnedPrefixOnly)
{
    standardSetUp();
    runTask(films->load());
    const QStringList automatic = *films->state().orderedCategories();
    // The order with nothing pinned; what gets stored below depends on how the saved list differs
    // from it.
    ASSERT_EQ(automatic, QStringList({"Action", "Drama", "Kids"}));
    films->saveCategoryOrder({"Kids", "Action", "Drama"});
    EXPECT_EQ(*films->state().orderedCategories(), QStringList({"Kids", "Action", "Drama"}));
    // Only "Kids" is stored. Once it is pinned in front, "Action" and "Drama" already follow in
    // their automatic order, so the rest of the list says nothing new and stays free to move with
    // that order.
    EXPECT_EQ(filmCategoryOrder(), QStringList({"Kids"}));
    // An empty list removes the pins, and the automatic order comes back.
    films->saveCategoryOrder({});
    EXPECT_EQ(*films->state().orderedCategories(), automatic);
    EXPECT_TRUE(filmCategoryOrder().isEmpty());
}

} // namespace

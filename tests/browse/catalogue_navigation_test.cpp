// What the films, series and controlled content screens push on the navigator: each page's
// screen file, transition, frame and tab, its arguments and the holders it receives. Pages of
// other groups (details, players, channel pages) may not be in this tree yet: the push is what
// is checked, not the page.

#include "browse/catalogue_navigation.h"
#include "browse/navigator_catalogue_actions.h"
#include "library/watch_progress.h"
#include "screen_fixture.h"
#include "shell/app.h"
#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// The address only has to be recognisable: no test in the file builds a page from it. A route
// pushed inside the home frame carries this URL, which is how `top()` tells framed pages from the
// others.
const QUrl kFrame(QStringLiteral("qrc:/test/frame.qml"));

class CatalogueNavigationTest : public ScreenTest {
protected:
    void SetUp() override
    {
        // The order matters: `CatalogueNavigation` takes raw pointers to the holders, so they have
        // to exist before it is built, and `navigation` is wired last because it needs the
        // catalogue, the navigator and its top route.
        ScreenTest::SetUp();
        standardSetUp();
        auto table = std::make_shared<AppRouteTable>();
        table->setHomeFrame(kFrame, {});
        navigator = std::make_unique<Navigator>(table);
        navigator->start(routes::films);
        catalogue = std::make_unique<CatalogueNavigation>(channels.get(), films.get(), seriesHolder.get(),
                                                          parental.get());
        navigation.setCatalogue(catalogue.get());
        navigation.setNavigator(navigator.get());
        navigation.setRoute(navigator->top());
    }
    void TearDown() override
    {
        // Takes down in the reverse order of use. The pushed routes carry pointers to the
        // catalogue and the holders in their page properties, so the stack is emptied before the
        // catalogue goes, and the base's own teardown comes last.
        navigator->clear();
        navigator.reset();
        catalogue.reset();
        ScreenTest::TearDown();
    }

    // The top route in one line: file, transition, frame tab, then its arguments by name.
    QString top() const
    {
        const Route *route = navigator->top();
        QString line = route->screen().fileName() + QLatin1Char(' ');
        switch (route->kind()) {
        case RouteKind::standard: line += QStringLiteral("standard"); break;
        case RouteKind::plain: line += QStringLiteral("plain"); break;
        case RouteKind::dialog: line += QStringLiteral("dialog"); break;
        }
        // The tab is written only for a route inside the test's home frame. A page outside it
        // gives no "framed" part, so an expected line without the word also checks that the frame
        // is absent.
        if (route->frame() == kFrame)
            line += QStringLiteral(" framed %1").arg(route->homeIndex());
        // `QVariantMap` iterates by key order, so the line is stable however the route was filled:
        // "category= favorites=false recents=false" is alphabetical, not the order of setting.
        const QVariantMap arguments = route->arguments();
        for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
            QString value = it.value().toString();
            // A film or series travels as a shared pointer, which has no readable string, so its
            // id stands for it. The second half of each condition keeps a null pointer from being
            // dereferenced; such an argument stays as the plain string conversion gives it.
            if (it.value().canConvert<FilmPtr>() && it.value().value<FilmPtr>())
                value = it.value().value<FilmPtr>()->id();
            else if (it.value().canConvert<SeriesPtr>() && it.value().value<SeriesPtr>())
                value = it.value().value<SeriesPtr>()->id();
            line += QStringLiteral(" %1=%2").arg(it.key(), value);
        }
        return line;
    }
    QObject *topProperty(const char *name) const
    {
        // Gives null when the route has no property of that name or when it is not a `QObject`, so
        // comparing with a holder's address fails cleanly instead of crashing.
        return navigator->top()->pageProperties().value(QString::fromLatin1(name)).value<QObject *>();
    }

    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<CatalogueNavigation> catalogue;
    NavigatorCatalogueActions navigation;
};

Film film(const QString &id)
{
    // Copies the film out of the shared pointer, since the navigation calls in these tests take a
    // film by value or reference rather than a pointer.
    return *namedFilm(id, QStringLiteral("Alpha"), QStringLiteral("Action"), 1000);
}

TEST_F(CatalogueNavigationTest, PagesOfTheGroupCarryTheirArgumentsTabAndTheSharedHolders)
{
    using Open = std::function<void(NavigatorCatalogueActions &)>;
    // Each case pushes one page and gives the whole line expected from `top()`. List pages are
    // standard and unframed; category pages are plain and repeat the tab twice, as the frame's
    // index and as the page's own `tab` argument.
    const struct {
        const char *what;
        Open open;
        const char *top;
    } cases[] = {
        {"compact all films",
         [](auto &a) { a.openListPage(CatalogueKind::movies, BrowseFilter::all()); },
         "FilmListPage.qml standard category= favorites=false recents=false"},
        {"favourite series",
         [](auto &a) { a.openListPage(CatalogueKind::series, BrowseFilter::favoritesOnly()); },
         "SeriesListPage.qml standard category= favorites=true recents=false"},
        {"a film category from the controlled content",
         [](auto &a) { a.openCategoryPage(CatalogueKind::movies, QStringLiteral("Adults"), 4); },
         "FilmCategoryPage.qml plain framed 4 category=Adults tab=4"},
        {"a series category from the search",
         [](auto &a) { a.openCategoryPage(CatalogueKind::series, QStringLiteral("Drama"), 1); },
         "SeriesCategoryPage.qml plain framed 1 category=Drama tab=1"},
        {"the controlled film categories",
         [](auto &a) { a.openControlledCategories(CatalogueKind::movies); },
         "ControlledCategoriesPage.qml standard framed 4 kind=movies"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.open(navigation);
        EXPECT_EQ(top(), QString::fromLatin1(c.top));
        // Only the folder is compared: `RemoveFilename` strips the file from both sides, so the
        // "x" is a filler, and the file name itself was already checked through `top()`.
        EXPECT_EQ(navigator->top()->screen().toString(QUrl::RemoveFilename),
                  qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("x")).toString(QUrl::RemoveFilename));
        EXPECT_EQ(topProperty("catalogue"), catalogue.get());
        // Popping after each case puts the start route back on top, so the cases do not stack up;
        // the depth of 1 checked after the loop confirms it.
        navigator->pop();
    }
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(CatalogueNavigationTest, PagesOfOtherGroupsAndTheOrderScreen)
{
    navigation.openCategoryPage(CatalogueKind::live, QStringLiteral("News"), 4);
    EXPECT_EQ(top(), "ChannelCategoryPage.qml plain framed 4 category=News tab=4");
    EXPECT_EQ(topProperty("channels"), channels.get());
    navigator->pop();

    // Films and series order their categories on a page of their kind; live has its route.
    navigation.openCategoryOrder(CatalogueKind::series);
    EXPECT_EQ(top(), "CategoryOrderScreen.qml standard kind=series");
    // The cast also checks the type, since it gives null for any other source. The identity check
    // further down shows that the page gets the catalogue's own order source for series, not a
    // fresh one for the push.
    auto *source = qobject_cast<SeriesCategoryOrder *>(topProperty("source"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->holder(), seriesHolder.get());
    EXPECT_EQ(source, catalogue->orderSource(CatalogueKind::series));
    navigator->pop();
    navigation.openCategoryOrder(CatalogueKind::live);
    EXPECT_EQ(navigator->top()->name(), routes::categoryOrder);
    navigator->pop();

    // The details pages are pushed whether or not their screens are here yet.
    navigation.openFilmDetails(film(QStringLiteral("1a1")), 2, false);
    EXPECT_EQ(top(), "FilmDetailsPage.qml standard framed 2 film=1a1");
    EXPECT_EQ(topProperty("films"), films.get());
    navigator->pop();
    // With `true` as the last argument the page is plain, where the film above, opened with
    // `false`, was standard.
    auto opening = navigation.openSeriesDetails(*namedSeries(QStringLiteral("1s1"), QStringLiteral("Saga"),
                                                             QStringLiteral("Drama"), 1000),
                                                3, true);
    EXPECT_EQ(top(), "SeriesDetailsPage.qml plain framed 3 series=1s1");
    EXPECT_EQ(topProperty("seriesHolder"), seriesHolder.get());
    // The returned task lasts as long as the page: it is pending while the details are on the
    // stack and completes after the pop, once the event loop has run, hence the pump.
    EXPECT_FALSE(opening.isReady());
    navigator->pop();
    EXPECT_TRUE(pumpUntil([&] { return opening.isReady(); }));

    // On a compact screen both are plain pages of their own, outside the home frame.
    App app;
    App::install(&app);
    // At this width the tab and the transition asked for no longer count: both calls pass a tab
    // and `false`, yet the pages come out plain and unframed.
    app.setMediaWidth(420);
    navigation.openFilmDetails(film(QStringLiteral("1a1")), 2, false);
    EXPECT_EQ(top(), "FilmDetailsPage.qml plain film=1a1");
    navigator->pop();
    auto compactOpening = navigation.openSeriesDetails(
        *namedSeries(QStringLiteral("1s1"), QStringLiteral("Saga"), QStringLiteral("Drama"), 1000), 3, false);
    EXPECT_EQ(top(), "SeriesDetailsPage.qml plain series=1s1");
    navigator->pop();
    EXPECT_TRUE(pumpUntil([&] { return compactOpening.isReady(); }));
    // `app` is a local, so it has to be uninstalled before the test returns and destroys it.
    App::install(nullptr);
}

TEST_F(CatalogueNavigationTest, PlayingAFilmAsksFirstWhenItHasAResumePoint)
{
    const Film fresh = film(QStringLiteral("1a1"));
    auto playing = navigation.playFilmAskingResume(fresh);
    // With no stored progress the player is pushed straight away, with an empty `start`.
    EXPECT_EQ(top(), "FilmPlayerPage.qml standard film=1a1 start=");
    navigator->pop();
    EXPECT_TRUE(pumpUntil([&] { return playing.isReady(); }));

    const Film started = film(QStringLiteral("1a2"));
    // The saved position is expected to reach the player unchanged: 120'000'000 here,
    // "start=120000000" below.
    ASSERT_TRUE(WatchProgressStore::saveMovieProgress(started, 120'000'000, 3'600'000'000));
    auto resuming = navigation.playFilmAskingResume(started);
    EXPECT_EQ(navigator->top()->screen().fileName(), "ResumeQuestionDialog.qml");
    EXPECT_TRUE(navigator->top()->isDialog());
    // The popped value is the answer to the question. The coroutine resumes from it through the
    // event loop, so the player page has to be waited for rather than read at once.
    navigator->pop(true);
    ASSERT_TRUE(pumpUntil([&] { return navigator->top()->screen().fileName() == "FilmPlayerPage.qml"; }));
    EXPECT_EQ(top(), "FilmPlayerPage.qml standard film=1a2 start=120000000");
    navigator->pop();
    EXPECT_TRUE(pumpUntil([&] { return resuming.isReady(); }));
}

// The screens reach the navigator through their `actions` property, as their QML gives it.
TEST_F(CatalogueNavigationTest, TheStatesUseTheActionsTheirPageGives)
{
    FilmsScreenState screen;
    screen.setAvailableWidth(500);
    screen.setFilms(films.get());
    screen.setActionsObject(&navigation);
    screen.tapFavorites();
    EXPECT_EQ(top(), "FilmListPage.qml standard category= favorites=true recents=false");
    navigator->pop();

    {
        // The actions object dies at the end of this block while the screen still has it set. The
        // tap that follows must find no actions and push nothing, so the depth stays at 1.
        NavigatorCatalogueActions gone;
        screen.setActionsObject(&gone);
    }
    screen.tapFavorites();
    EXPECT_EQ(navigator->depth(), 1);
}

TEST(CatalogueScreenPanelWidth, TheCategoryPanelFollowsTheWindow)
{
    // The values agree with 24 % of the window held between 220 and 300: 700 would give 168 and is
    // raised to 220, 1000 gives 240, 1400 would give 336 and is cut to 300.
    const struct {
        double window;
        double panel;
    } cases[] = {{700, 220}, {1000, 240}, {1400, 300}, {2000, 300}};
    for (const auto &c : cases) {
        FilmsScreenState screen;
        screen.setAvailableWidth(c.window);
        EXPECT_DOUBLE_EQ(screen.panelWidth(), c.panel) << c.window;
    }
}

} // namespace

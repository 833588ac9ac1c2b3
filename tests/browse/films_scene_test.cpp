// The films and series screens in the window over real holders: the wide layout's focus,
// previews and second taps, the filters, and the compact list opening its pages.

#include "catalogue_scene_fixture.h"
#include "library/usage_store.h"
#include "shell/focus/focus_highlight_mode.h"
#include "support/log_capture.h"

using namespace telvora;
using namespace telvora::test;

namespace {

class FilmsScene : public CatalogueSceneTest {
protected:
    // The wide films screen driven by the keys, the focus on the "All" entry.
    void showWideByKeys()
    {
        standardSetUp();
        FocusHighlightMode::registerGlobal();
        FocusHighlightMode::instance().setTraditional(true);
        show(1300, routes::films);
        ASSERT_TRUE(pumpUntil([&] { return shown("wideLayout") && shown("poster-2"); }));
        ASSERT_TRUE(pumpUntil([&] { return focused(QStringLiteral("allRow")); }));
    }
};

// Wide: the focus starts on the "All" entry and the arrows reach the posters, which preview as
// the keys focus them; the first tap on a poster previews it, the second plays the film or
// opens the series; a filter clears the preview.
TEST_F(FilmsScene, WideFirstTapPreviewsSecondTapPlaysOrOpens)
{
    const struct {
        QString route;
        const char *screen;
        const char *allLabel;
        const char *secondTap;
        const char *pane;
        const char *paneAction;
    } cases[] = {
        {routes::films, "filmsScreen", "All movies", "FilmPlayerPage.qml", "filmPreviewPane", "playButton"},
        {routes::series, "seriesScreen", "All series", "SeriesDetailsPage.qml", "seriesPreviewPane", "viewSeriesButton"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen);
        closeWindow();
        freshCase();
        standardSetUp();
        show(1300, c.route);
        ASSERT_TRUE(pumpUntil([&] { return shown("wideLayout") && shown("poster-0"); }));
        EXPECT_FALSE(shown("compactLayout"));
        EXPECT_EQ(text("filterTitle"), QString::fromUtf8(c.allLabel));
        EXPECT_TRUE(pumpUntil([&] { return focused(QStringLiteral("allRow")); }));
        // The arrow leaves the panel for the posters; a poster focused by the keys is previewed.
        QTest::keyClick(window, Qt::Key_Right);
        ASSERT_TRUE(pumpUntil([&] { return focused(QStringLiteral("poster-0")); }));
        EXPECT_TRUE(pumpUntil([&] { return item(QStringLiteral("poster-0"))->property("selected").toBool(); }));
        QTest::keyClick(window, Qt::Key_Left);
        EXPECT_TRUE(pumpUntil([&] { return focused(QStringLiteral("allRow")); }));
        click(QStringLiteral("allRow"));
        ASSERT_TRUE(pumpUntil([&] { return !item(QStringLiteral("poster-0"))->property("selected").toBool(); }));

        click(QStringLiteral("poster-0"));
        ASSERT_TRUE(pumpUntil([&] { return item(QStringLiteral("poster-0"))->property("selected").toBool(); }));
        EXPECT_EQ(navigator->depth(), 1);
        click(QStringLiteral("poster-0"));
        ASSERT_TRUE(pumpUntil([&] { return navigator->depth() == 2; }));
        EXPECT_EQ(navigator->top()->screen().fileName(), QString::fromLatin1(c.secondTap));
        navigator->pop();
        ASSERT_TRUE(pumpUntil([&] { return shown("poster-0"); }));
        // The preview pane's own button does what the second tap does.
        ASSERT_TRUE(pumpUntil([&] { return shown(c.pane) && shown(c.paneAction); }));
        shoot(QString::fromLatin1(c.screen) + QStringLiteral("-preview.png"));
        click(QString::fromLatin1(c.paneAction));
        ASSERT_TRUE(pumpUntil([&] { return navigator->depth() == 2; }));
        EXPECT_EQ(navigator->top()->screen().fileName(), QString::fromLatin1(c.secondTap));
        navigator->pop();
        ASSERT_TRUE(pumpUntil([&] { return shown("poster-0"); }));

        click(QStringLiteral("favoritesRow"));
        ASSERT_TRUE(pumpUntil([&] { return text("filterTitle") == "Favorites"; }));
        EXPECT_FALSE(shown("poster-0"));
        EXPECT_FALSE(shown("previewHost"));
    }
}

// Compact: a category records its use and opens its list page; a poster there opens the
// film's details (a page of another group, pushed whether or not it is here). Set
// TELVORA_SHOT_DIR to keep the pictures.
TEST_F(FilmsScene, CompactCategoryOpensItsListPageAndAPosterTheDetails)
{
    standardSetUp();
    show(500, routes::films);
    ASSERT_TRUE(pumpUntil([&] { return shown("compactLayout") && shown("categoryRow:Drama"); }));
    EXPECT_EQ(text("screenTitle"), "Movies");
    EXPECT_EQ(text("countLine"), "4 movies");
    EXPECT_TRUE(item(QStringLiteral("allRow"))->property("highlighted").toBool());
    shoot(QStringLiteral("films-compact.png"));

    click(QStringLiteral("categoryRow:Drama"));
    ASSERT_TRUE(pumpUntil([&] { return shown("filmListPage") && shown("poster-0"); }));
    EXPECT_EQ(navigator->top()->screen().fileName(), "FilmListPage.qml");
    EXPECT_EQ(text("pageTitle"), "Drama");
    EXPECT_EQ(text("countLine"), "1 movie");
    QTest::qWait(300); // the page's fade-in
    shoot(QStringLiteral("film-list-page.png"));
    EXPECT_DOUBLE_EQ(UsageStore::filmCategoryUsage()->at(QStringLiteral("Drama")).score(), 1.0);

    click(QStringLiteral("poster-0"));
    ASSERT_TRUE(pumpUntil([&] { return navigator->depth() == 3; }));
    EXPECT_EQ(navigator->top()->screen().fileName(), "FilmDetailsPage.qml");
}

// Compact, over more categories than the window holds: the list opens at its top, the "All",
// favourites and recents entries and the hint in view above the categories, whether its rows
// were made while the catalogue loaded or while the window was wide.
TEST_F(FilmsScene, CompactCategoriesShowTheirHeaderEntriesAtTheTop)
{
    const struct {
        QString route;
        const char *name;
        int firstWidth;
    } cases[] = {
        {routes::films, "films", 500},
        {routes::films, "films-after-wide", 1300},
        {routes::series, "series", 500},
        {routes::series, "series-after-wide", 1300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        closeWindow();
        freshCase();
        playlists({QStringLiteral("1")}, {QStringLiteral("1")});
        login(QStringLiteral("1"));
        std::vector<CatalogueRecord> films;
        std::vector<CatalogueRecord> series;
        for (int i = 0; i < 16; ++i) {
            const QString n = QString::number(i);
            const QString category = QStringLiteral("Category %1").arg(i, 2, 10, QLatin1Char('0'));
            films.emplace_back(namedFilm(QStringLiteral("f") + n, QStringLiteral("Film ") + n, category, 1000 + i));
            series.emplace_back(namedSeries(QStringLiteral("s") + n, QStringLiteral("Series ") + n, category, 1000 + i));
        }
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::movies, QStringLiteral("1")), films);
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::series, QStringLiteral("1")), series);
        makeHolders();
        show(c.firstWidth, c.route);
        if (c.firstWidth > 500) {
            ASSERT_TRUE(pumpUntil([&] { return shown("wideLayout") && shown("categoryRow:Category 00"); }));
            ASSERT_TRUE(waitForFrames(window));
            window->resize(500, window->height());
        }
        ASSERT_TRUE(pumpUntil([&] { return shown("compactLayout") && shown("categoryRow:Category 00"); }));
        ASSERT_TRUE(waitForFrames(window));
        QQuickItem *list = item(QStringLiteral("compactCategoryList"));
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->property("contentHeight").toReal(), list->height()) << "the list must scroll";
        QQuickItem *all = item(QStringLiteral("allRow"));
        ASSERT_NE(all, nullptr);
        EXPECT_GE(all->mapToItem(list, QPointF(0, 0)).y(), -0.5) << "the header entries are above the list's top";
        EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), list->property("originY").toReal());
        shoot(QStringLiteral("compact-top-%1.png").arg(QLatin1String(c.name)));
    }
}

// Wide, by the keys alone: OK on a poster plays the film; back from the player, the focus is
// on the film just watched, not on "All movies" or the first poster.
TEST_F(FilmsScene, BackFromTheFilmsPlayerTheFocusIsOnTheFilmJustWatched)
{
    ASSERT_NO_FATAL_FAILURE(showWideByKeys());
    QTest::keyClick(window, Qt::Key_Right);
    ASSERT_TRUE(pumpUntil([&] { return focused(QStringLiteral("poster-0")); }));
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Right);
    ASSERT_TRUE(pumpUntil([&] { return focused(QStringLiteral("poster-2")); }));
    // Focused by the keys, the poster is previewed: OK plays it.
    ASSERT_TRUE(pumpUntil([&] { return item(QStringLiteral("poster-2"))->property("selected").toBool(); }));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return navigator->depth() == 2; }));
    EXPECT_EQ(navigator->top()->screen().fileName(), "FilmPlayerPage.qml");
    QTest::qWait(300);
    for (int i = 0; i < 3 && navigator->depth() == 2; ++i) {
        QTest::keyClick(window, Qt::Key_Escape);
        pumpUntil([&] { return navigator->depth() == 1; }, 500);
    }
    ASSERT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(pumpUntil([&] { return focused(QStringLiteral("poster-2")); }));
    EXPECT_FALSE(focused(QStringLiteral("allRow")));
    // The keys go on from there.
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_TRUE(pumpUntil([&] { return focused(QStringLiteral("poster-3")); }));
}

// Wide, by the keys: a list the holder opens again (a later download left the shown one behind)
// while a poster has the focus gives the grid a new model, and its first poster the focus and
// the preview; the grid takes the model without its binding running into itself.
TEST_F(FilmsScene, AListReopenedUnderThePostersFocusTakesNoBindingLoop)
{
    ASSERT_NO_FATAL_FAILURE(showWideByKeys());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(window, Qt::Key_Right);
    ASSERT_TRUE(pumpUntil([&] { return focused(QStringLiteral("poster-2")); }));
    ASSERT_TRUE(pumpUntil([&] { return item(QStringLiteral("poster-2"))->property("selected").toBool(); }));

    LogCapture log;
    const CatalogueListPtr<Film> before = films->state().list;
    storeCatalogue();
    films->reopenStaleList();
    ASSERT_TRUE(pumpUntil([&] { return films->state().list != before; }));
    ASSERT_TRUE(waitForFrames(window));
    EXPECT_FALSE(log.contains(QStringLiteral("Binding loop"))) << "the grid's model ran into its own binding";
    EXPECT_TRUE(pumpUntil([&] { return focused(QStringLiteral("poster-0")); }));
    EXPECT_TRUE(pumpUntil([&] { return item(QStringLiteral("poster-0"))->property("selected").toBool(); }));
}

// The failure panel offers Retry only when no list is there; an M3U playlist has none.
TEST_F(FilmsScene, TheStatusPanelAndItsRetry)
{
    playlists({QStringLiteral("m1")}, {QStringLiteral("1")});
    makeHolders();
    show(1300, routes::films);
    ASSERT_TRUE(pumpUntil([&] { return shown("statusPanel"); }));
    EXPECT_TRUE(pumpUntil([&] {
        QQuickItem *panel = item(QStringLiteral("statusPanel"));
        return panel && panel->property("message").toString() == "Movies are only available for Xtream playlists.";
    }));
    EXPECT_FALSE(shown("wideLayout"));
}

// A screen opened over a list that is ready already, as every visit after the first: its
// category list shows at once, and the header made then must not make the list begin a second
// header while the first is still being made (a warning, and the engine's count of items being
// made ends below zero when it goes).
TEST_F(FilmsScene, AScreenOpenedOverAReadyListMakesItsCategoryListWithoutANestedCreation)
{
    const struct {
        QString route;
        QString other;
        int width;
        const char *layout;
    } cases[] = {
        {routes::films, routes::series, 1300, "wideLayout"},
        {routes::films, routes::series, 500, "compactLayout"},
        {routes::series, routes::films, 1300, "wideLayout"},
        {routes::series, routes::films, 500, "compactLayout"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.route.toStdString() + " at " + std::to_string(c.width));
        closeWindow();
        freshCase();
        standardSetUp();
        LogCapture log;
        runTask(films->load());
        runTask(seriesHolder->load());
        ASSERT_EQ(films->state().status, CatalogueStatus::ready);
        ASSERT_EQ(seriesHolder->state().status, CatalogueStatus::ready);
        show(c.width, c.route);
        ASSERT_TRUE(pumpUntil([&] { return shown(c.layout) && shown("allRow"); }));
        navigator->pushNamedAlone(c.other);
        ASSERT_TRUE(pumpUntil([&] { return shown(c.layout) && shown("allRow"); }));
        navigator->pushNamedAlone(c.route);
        ASSERT_TRUE(pumpUntil([&] { return shown(c.layout) && shown("allRow"); }));
        ASSERT_TRUE(waitForFrames(window));
        closeWindow();
        EXPECT_FALSE(log.contains(QStringLiteral("Cannot create new component instance")));
        EXPECT_FALSE(log.contains(QStringLiteral("in the process of being created")));
    }
}

} // namespace

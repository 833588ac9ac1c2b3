/*
 * Prepares a playlist, its login and its stored catalogue, then builds the holders and connects a
 * films or series screen to them. What a screen asks for ends in RecordingActions as text, so a
 * test compares strings instead of opening pages. Playing a film and opening a series can also be
 * held pending on a promise. The screens get plain pointers to the fixture's holders and actions,
 * so a test must drop its screens before the holders are reset.
 */
#pragma once
// The films and series screens over real holders: a small film and series catalogue with
// categories stored for the playlists, a series holder beside the films holder, the parental
// holder over both, and a record of what the screens open.

#include "browse/catalogue_screen.h"
#include "browse/series_holder.h"
#include "browse_fixture.h"
#include "library/parental_fakes.h"
#include "library/parental_holder.h"
#include "shell/localization.h"

#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace telvora::test {

// What the screens opened, one line each.
class RecordingActions final : public CatalogueScreenActions {
public:
    QStringList log;
    // While set, playing a film or opening a series waits until the test finishes the promise.
    std::shared_ptr<QPromise<void>> gate;

    void openListPage(CatalogueKind kind, const BrowseFilter &filter) override
    {
        log.append(QStringLiteral("list %1 %2").arg(catalogueKindKey(kind), describe(filter)));
    }
    void openCategoryPage(CatalogueKind kind, const QString &category, int tab) override
    {
        log.append(QStringLiteral("category page %1 %2 tab %3").arg(catalogueKindKey(kind), category).arg(tab));
    }
    void openCategoryOrder(CatalogueKind kind) override
    {
        log.append(QStringLiteral("order %1").arg(catalogueKindKey(kind)));
    }
    void openFilmDetails(const Film &film, int tab, bool plainRoute) override
    {
        log.append(QStringLiteral("film details %1 tab %2 %3").arg(film.id()).arg(tab).arg(route(plainRoute)));
    }
    QCoro::Task<void> openSeriesDetails(const Series &series, int tab, bool plainRoute) override
    {
        // Logged before the wait, so a test can see that the request arrived while the gate still
        // holds it.
        log.append(QStringLiteral("series details %1 tab %2 %3").arg(series.id()).arg(tab).arg(route(plainRoute)));
        auto waiting = waitGate();
        co_await waiting;
    }
    QCoro::Task<void> playFilmAskingResume(const Film &film) override
    {
        log.append(QStringLiteral("play %1").arg(film.id()));
        auto waiting = waitGate();
        co_await waiting;
    }
    void openControlledCategories(CatalogueKind kind) override
    {
        log.append(QStringLiteral("controlled %1").arg(catalogueKindKey(kind)));
    }

    static QString describe(const BrowseFilter &filter)
    {
        // Favorites win over recents, and both win over a category. A filter with none of them
        // reads "all".
        if (filter.favorites)
            return QStringLiteral("favorites");
        if (filter.recents)
            return QStringLiteral("recents");
        return filter.category.value_or(QStringLiteral("all"));
    }

private:
    static QString route(bool plain) { return plain ? QStringLiteral("plain") : QStringLiteral("standard"); }
    QCoro::Task<void> waitGate()
    {
        if (!gate)
            co_return;
        // A waiting call keeps the future it took here, so putting another promise in the gate
        // affects later calls only.
        QFuture<void> done = gate->future();
        co_await done;
    }
};

inline FilmPtr namedFilm(const QString &id, const QString &name, const QString &category, qint64 addedMillis)
{
    // The added time is passed on multiplied by 1000, so 4000 milliseconds become 4000000.
    return std::make_shared<const Film>(id, name, QStringLiteral("mp4"), std::nullopt, category, std::nullopt,
                                        addedMillis * 1000);
}

inline SeriesPtr namedSeries(const QString &id, const QString &name, const QString &category, qint64 addedMillis)
{
    return std::make_shared<const Series>(id, name, std::nullopt, category, std::nullopt, addedMillis * 1000);
}

class ScreenTest : public BrowseTest {
protected:
    void TearDown() override
    {
        // The parental holder goes first because it was built with pointers to the series holder
        // and to the base fixture's channels and films, which must still exist at this point.
        parental.reset();
        seriesHolder.reset();
        // This count lives outside the fixture, so without the reset a value left by one test
        // would carry into the next.
        openSeriesScreens() = 0;
        BrowseTest::TearDown();
    }

    // For a table's next case, the series and parental holders go too.
    void freshCase()
    {
        // Same order as in TearDown, for the same pointers. The actions log is not cleared here,
        // so lines from an earlier case remain in it.
        parental.reset();
        seriesHolder.reset();
        openSeriesScreens() = 0;
        BrowseTest::freshCase();
    }

    // Films of playlist 1: Alpha and Beta (Action), Gamma (Drama), Delta (Kids), newest last.
    void storeCatalogue(const QString &playlist = QStringLiteral("1"))
    {
        // The playlist id is put in front of each item id, giving "1a1" for playlist 1 and "2a1"
        // for playlist 2, so catalogues stored for both share no ids.
        const std::vector<CatalogueRecord> films = {
            CatalogueRecord(namedFilm(playlist + QStringLiteral("a1"), QStringLiteral("Alpha"), QStringLiteral("Action"), 1000)),
            CatalogueRecord(namedFilm(playlist + QStringLiteral("a2"), QStringLiteral("Beta"), QStringLiteral("Action"), 2000)),
            CatalogueRecord(namedFilm(playlist + QStringLiteral("d1"), QStringLiteral("Gamma"), QStringLiteral("Drama"), 3000)),
            CatalogueRecord(namedFilm(playlist + QStringLiteral("k1"), QStringLiteral("Delta"), QStringLiteral("Kids"), 4000)),
        };
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::movies, playlist), films);
        // Drama is also a film category, so a test can tell whether something done to one kind
        // leaks into the other.
        const std::vector<CatalogueRecord> series = {
            CatalogueRecord(namedSeries(playlist + QStringLiteral("s1"), QStringLiteral("Saga"), QStringLiteral("Drama"), 1000)),
            CatalogueRecord(namedSeries(playlist + QStringLiteral("s2"), QStringLiteral("Show"), QStringLiteral("Comedy"), 2000)),
        };
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::series, playlist), series);
    }

    // One stored Xtream playlist "1" with its catalogue, active; the holders made.
    void standardSetUp()
    {
        // The playlist, login and catalogue rows are in place before the holders are made, so the
        // holders start over a filled store.
        playlists({QStringLiteral("1")}, {QStringLiteral("1")});
        login(QStringLiteral("1"));
        storeCatalogue();
        makeHolders();
    }

    void makeHolders()
    {
        // Runs first because the next lines use channels and films. The series holder follows,
        // since the parental holder takes its pointer.
        makeHolder();
        seriesHolder = std::make_unique<SeriesHolder>(*channels, seriesInfo);
        parental = std::make_unique<ParentalHolder>(channels.get(), films.get(), seriesHolder.get());
    }

    std::unique_ptr<FilmsScreenState> filmsScreen(double width)
    {
        // The caller owns the screen, while the holders and actions stay with the fixture. The
        // width is set before the films holder, so it is already known when the screen gets its
        // data.
        auto screen = std::make_unique<FilmsScreenState>();
        screen->setAvailableWidth(width);
        screen->setFilms(films.get());
        screen->setParental(parental.get());
        screen->setActions(&actions);
        return screen;
    }
    std::unique_ptr<SeriesScreenState> seriesScreen(double width)
    {
        auto screen = std::make_unique<SeriesScreenState>();
        screen->setAvailableWidth(width);
        screen->setSeries(seriesHolder.get());
        screen->setParental(parental.get());
        screen->setActions(&actions);
        return screen;
    }

    // The ids of a list model's rows.
    static QStringList idsOf(CatalogueListModel *model)
    {
        // Follows the model's row order, so comparing the list checks both which items are shown
        // and how they are sorted. An empty model gives an empty list.
        QStringList ids;
        for (int row = 0; row < model->rowCount(); ++row)
            ids.append(model->data(model->index(row), CatalogueListModel::KeyRole).toString());
        return ids;
    }

    // Declared before the series holder that is built with it. Members are destroyed in reverse
    // order, so the service outlives the holder even without TearDown.
    SeriesInfoService seriesInfo;
    std::unique_ptr<SeriesHolder> seriesHolder;
    std::unique_ptr<ParentalHolder> parental;
    RecordingActions actions;
    std::shared_ptr<DialogLog> dialogLog = std::make_shared<DialogLog>();
};

} // namespace telvora::test

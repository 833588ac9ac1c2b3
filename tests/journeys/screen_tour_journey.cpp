// The screen tour: every screen of the application grabbed at a wide and a narrow window, in
// each language and theme chosen in the settings, over a stand-in catalogue of a few thousand
// items. It checks nothing on its own: its pictures are compared by eye, before and after a
// change that should not show (a restructuring). A manual run, left out of scripts/test; run it
// with scripts/screen-tour (docs/developer-notes.md).

#include "journeys/journey_run.h"
#include "journeys/journey_steps.h"
#include "journeys/live_steps.h"
#include "telvora-demo/demo_catalogue.h"

#include <QColor>
#include <QDir>
#include <QJsonObject>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>

using namespace telvora::journeys;
using telvora::demo::DemoCatalogue;

namespace {

// The live channels of the tour's catalogue; films are half as many again.
constexpr int kTourCatalogue = 2000;
inline constexpr const char *kLanguageVariable = "TELVORA_TOUR_LANGUAGE";
inline constexpr const char *kThemeVariable = "TELVORA_TOUR_THEME";

struct TourSize {
    const char *name;
    int width;
    int height;
};
constexpr TourSize kSizes[] = {{"1280x720", 1280, 720}, {"560x800", 560, 800}};

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

class Tour {
public:
    Tour(AppDriver &driver, const DemoCatalogue &catalogue) : m_driver(driver), m_catalogue(catalogue) {}

    void setSize(const TourSize &size)
    {
        m_size = QString::fromLatin1(size.name);
        if (m_driver.window()->visibility() == QWindow::FullScreen)
            m_driver.window()->showNormal();
        m_driver.window()->resize(size.width, size.height);
        m_driver.settle(800);
    }

    // The window as it is, once its bindings and pictures have settled.
    void shoot(const QString &name, int settleMs = 500)
    {
        m_driver.settle(settleMs);
        m_driver.screenshot(m_size + QLatin1Char('-') + name);
    }

    bool wide() const { return m_driver.window()->width() >= 900; }

    // Back until `name` shows (a page closed, full screen left): the page's back button when it
    // has one, else Escape.
    bool backTo(const QString &name)
    {
        for (int i = 0; i < 6 && !m_driver.find(name); ++i) {
            if (QQuickItem *back = m_driver.find(QStringLiteral("backButton")))
                m_driver.click(back);
            else
                m_driver.key(Qt::Key_Escape);
            m_driver.settle(500);
        }
        return m_driver.waitFor(name) != nullptr;
    }

    void live()
    {
        if (!openHome(m_driver, Home::live))
            return;
        const QString category = m_catalogue.channelCategoryName(0);
        if (!m_driver.waitForText(category, 30'000))
            return;
        shoot(QStringLiteral("01-live"));
        // Found again after each shot: a list may make its rows again while the window settles.
        m_driver.click(m_driver.waitForText(category));
        const QString channel = shownChannel(m_catalogue, 0);
        const QString list = wide() ? QStringLiteral("liveChannelPane") : QStringLiteral("channelListPage");
        QQuickItem *channelRow = nullptr;
        if (!m_driver.waitUntil([&] { return (channelRow = AppDriver::findTextIn(m_driver.find(list), channel)); },
                                QStringLiteral("the channel in %1").arg(list)))
            return;
        shoot(QStringLiteral("02-live-category"));
        m_driver.click(AppDriver::findTextIn(m_driver.find(list), channel));
        // The list may scroll to the channel watched last meanwhile: whichever was chosen plays.
        m_driver.waitUntil([&] { return !livePlayerTitle(m_driver).isEmpty() && !m_driver.find(QStringLiteral("blackLayer")); },
                           QStringLiteral("a channel playing"), 30'000);
        m_driver.hover(m_driver.find(QStringLiteral("playerContent")));
        shoot(QStringLiteral("03-live-playing"), 1200);
        if (!wide())
            backTo(QStringLiteral("liveHomeScreen"));
    }

    // Wide: the grid, then a poster's preview. Narrow: the categories, the list page of all
    // films, then a film's details.
    void films()
    {
        if (!openHome(m_driver, Home::films))
            return;
        const QString film = m_catalogue.film(0).value(QStringLiteral("name")).toString();
        if (!openGrid(QStringLiteral("04-films"), QStringLiteral("05-films-list"), film))
            return;
        // Found again after each shot: a list may make its rows again while the window settles.
        m_driver.click(m_driver.waitForText(film));
        if (wide()) {
            shoot(QStringLiteral("05-films-preview"), 1000);
        } else if (m_driver.waitFor(QStringLiteral("filmDetailsPage"))) {
            shoot(QStringLiteral("06-film-details"), 1200);
            backTo(QStringLiteral("filmsScreen"));
        }
    }

    // The search, a film's details opened from it and, once, the player with its tracks.
    void searchAndFilm(bool withPlayer)
    {
        if (!openHome(m_driver, Home::search))
            return;
        QQuickItem *field = m_driver.waitFor(QStringLiteral("searchField"));
        if (!field)
            return;
        shoot(QStringLiteral("07-search"));
        const QString film = m_catalogue.film(0).value(QStringLiteral("name")).toString();
        m_driver.type(field, film);
        QQuickItem *result = nullptr;
        if (!m_driver.waitUntil(
                [&] { return (result = AppDriver::findTextIn(m_driver.find(QStringLiteral("searchResults")), film)); },
                QStringLiteral("the film among the results"), 20'000))
            return;
        shoot(QStringLiteral("08-search-results"), 1000);
        m_driver.click(AppDriver::findTextIn(m_driver.find(QStringLiteral("searchResults")), film));
        if (!m_driver.waitFor(QStringLiteral("filmDetailsPage")))
            return;
        if (wide())
            shoot(QStringLiteral("06-film-details"), 1200);
        if (withPlayer)
            player(film);
        backTo(QStringLiteral("searchScreen"));
    }

    void player(const QString &film)
    {
        QQuickItem *play = m_driver.waitFor(QStringLiteral("playButton"));
        if (!play)
            return;
        m_driver.click(play);
        if (!m_driver.waitFor(QStringLiteral("filmPlayerPage")))
            return;
        m_driver.waitUntil(
            [&] {
                if (!m_driver.find(QStringLiteral("headerTitle")))
                    m_driver.hover(m_driver.find(QStringLiteral("playerContent")));
                return textOf(m_driver.find(QStringLiteral("headerTitle"))) == film &&
                       m_driver.findText(QStringLiteral("01:30"));
            },
            QStringLiteral("the film playing with its length"), 30'000);
        m_driver.hover(m_driver.find(QStringLiteral("playerContent")));
        shoot(QStringLiteral("09-film-player"), 300);
        QQuickItem *tracks = nullptr;
        m_driver.waitUntil(
            [&] {
                m_driver.hover(m_driver.find(QStringLiteral("playerContent")));
                return (tracks = m_driver.find(QStringLiteral("tracksButton"))) != nullptr;
            },
            QStringLiteral("the tracks button"));
        m_driver.click(tracks);
        if (m_driver.waitFor(QStringLiteral("trackRow-0")))
            shoot(QStringLiteral("10-film-tracks"), 600);
        backTo(QStringLiteral("filmDetailsPage"));
        setSize(currentSize());
    }

    void series()
    {
        if (!openHome(m_driver, Home::series))
            return;
        const QString series = m_catalogue.series(0).value(QStringLiteral("name")).toString();
        if (!openGrid(QStringLiteral("11-series"), QStringLiteral("12-series-list"), series))
            return;
        m_driver.click(m_driver.waitForText(series));
        if (wide())
            shoot(QStringLiteral("12-series-preview"), 1000);
        // On the wide screen a series opens on the second tap.
        m_driver.settle(500);
        if (!m_driver.find(QStringLiteral("seriesDetailsPage")))
            m_driver.click(m_driver.waitForText(series));
        if (!m_driver.waitFor(QStringLiteral("seriesDetailsPage")))
            return;
        m_driver.waitForText(QStringLiteral("1. ") + series + QStringLiteral(" – S1E1"), 20'000);
        shoot(QStringLiteral("13-series-details"), 1200);
        backTo(QStringLiteral("seriesScreen"));
    }

    void settings()
    {
        if (!openHome(m_driver, Home::settings))
            return;
        shoot(QStringLiteral("14-settings"));
        if (QQuickItem *last = m_driver.find(QStringLiteral("signOutRow"))) {
            m_driver.scrollIntoView(last);
            shoot(QStringLiteral("15-settings-end"));
        }
        if (!openImport(m_driver, 0))
            return;
        shoot(QStringLiteral("16-import-xtream"));
        m_driver.click(m_driver.find(QStringLiteral("importTab1")));
        shoot(QStringLiteral("17-import-m3u"));
        backTo(QStringLiteral("settingsScreen"));
    }

    // Signed out at the end: the sign-in and sign-up screens, then signed in again for the next run.
    void accountScreens()
    {
        if (!openHome(m_driver, Home::settings))
            return;
        m_driver.click(m_driver.waitFor(QStringLiteral("signOutRow")));
        if (!m_driver.waitFor(QStringLiteral("signInPanel"), 20'000))
            return;
        for (const TourSize &size : kSizes) {
            setSize(size);
            shoot(QStringLiteral("18-sign-in"));
            m_driver.click(m_driver.find(QStringLiteral("bottomLink")));
            if (!m_driver.waitFor(QStringLiteral("signUpPanel")))
                return;
            shoot(QStringLiteral("19-sign-up"));
            m_driver.click(m_driver.find(QStringLiteral("bottomLink")));
            if (!m_driver.waitFor(QStringLiteral("signInPanel")))
                return;
        }
        setSize(kSizes[0]);
        signIn(m_driver);
    }

private:
    // The films or series screen until `first` shows: wide, its grid; narrow, its categories
    // (shot as `screen`), then the list page of all of them (shot as `list`).
    bool openGrid(const QString &screen, const QString &list, const QString &first)
    {
        if (!wide()) {
            QQuickItem *all = m_driver.waitFor(QStringLiteral("allRow"), 30'000);
            if (!all)
                return false;
            shoot(screen, 1000);
            m_driver.click(m_driver.find(QStringLiteral("allRow")));
        }
        if (!m_driver.waitForText(first, 30'000))
            return false;
        shoot(wide() ? screen : list, 1200);
        return true;
    }

    TourSize currentSize() const
    {
        for (const TourSize &size : kSizes)
            if (m_size == QLatin1String(size.name))
                return size;
        return kSizes[0];
    }

    AppDriver &m_driver;
    const DemoCatalogue &m_catalogue;
    QString m_size;
};

} // namespace

// The first start: signed up, the stand-in panel imported.
TEST(Step, TourPrepare)
{
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(startSignedUp(driver));
    ASSERT_TRUE(importXtream(driver, QStringLiteral("Stand-in panel")));
}

// One language and theme, both sizes; the pictures go to <language>-<theme>/ of the tour's
// folder.
TEST(Step, ScreenTour)
{
    const QString language = childVariable(kLanguageVariable);
    const QString theme = childVariable(kThemeVariable);
    AppDriver driver(QDir(childVariable(kShotsVariable)).filePath(language + QLatin1Char('-') + theme));
    driver.window();
    ASSERT_TRUE(atHome(driver));
    ASSERT_TRUE(openHome(driver, Home::settings));
    driver.click(driver.waitFor(QStringLiteral("languageChoice_") + language));
    driver.click(driver.waitFor(QStringLiteral("themeChoice_") + theme));
    const QString title = language == QLatin1String("fr") ? QStringLiteral("Préférences") : QStringLiteral("Preferences");
    ASSERT_TRUE(driver.waitUntil(
        [&] {
            QQuickItem *heading = driver.find(QStringLiteral("settingsTitle"));
            const bool light = driver.window()->color().lightness() > 128;
            return heading && heading->property("text").toString() == title && light == (theme == QLatin1String("light"));
        },
        QStringLiteral("the settings in %1, %2").arg(language, theme)));

    const DemoCatalogue catalogue = standInCatalogue();
    Tour tour(driver, catalogue);
    bool first = true;
    for (const TourSize &size : kSizes) {
        SCOPED_TRACE(size.name);
        tour.setSize(size);
        tour.live();
        tour.films();
        tour.searchAndFilm(first);
        tour.series();
        tour.settings();
        first = false;
    }
    tour.accountScreens();
}

// Not a "Display" journey: scripts/test leaves it out, scripts/screen-tour runs it.
TEST(Tour, Screens)
{
    const QString shots = QDir(QStringLiteral(TELVORA_JOURNEY_SHOTS_DIR)).filePath(QStringLiteral("screen-tour"));
    std::printf("screen tour: a manual tour of every screen, which checks nothing by itself (scripts/screen-tour);\n"
                "             its pictures go to %s/<language>-<theme>/\n",
                qPrintable(shots));
    JourneyRun run(QStringLiteral("screen-tour"), kTourCatalogue);
    ASSERT_TRUE(run.ready());
    ASSERT_EQ(run.step(QStringLiteral("TourPrepare")).exitCode, 0);
    const QStringList only = qEnvironmentVariable("TELVORA_TOUR_ONLY").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const char *language : {"en", "fr"}) {
        for (const char *theme : {"dark", "light"}) {
            const QString combination = QStringLiteral("%1-%2").arg(QLatin1String(language), QLatin1String(theme));
            if (!only.isEmpty() && !only.contains(combination))
                continue;
            SCOPED_TRACE(combination.toStdString());
            const StepResult result =
                run.step(QStringLiteral("ScreenTour"), {QStringLiteral("%1=%2").arg(QLatin1String(kLanguageVariable), QLatin1String(language)),
                                                        QStringLiteral("%1=%2").arg(QLatin1String(kThemeVariable), QLatin1String(theme))});
            EXPECT_EQ(result.exitCode, 0) << "the tour in " << combination.toStdString() << " did not end well";
        }
    }
    std::printf("screen tour: done; pictures in %s\n", qPrintable(shots));
}

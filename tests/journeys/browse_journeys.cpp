// The browsing journeys: live channels, films, series, search, the rest of parental control, the
// category order and the keyboard alone. Their screens are found by these object names (each
// screen's root carries its QML file's name with a lower-case first letter):
//   liveHomeScreen, liveChannelPage, channelListPage; filmsScreen, filmDetailsPage,
//   filmPlayerPage; seriesScreen, seriesDetailsPage, episodePlayerPage; searchScreen with its
//   field searchField; controlledContentScreen;
// and otherwise by what they show (category, channel and film names of the stand-in catalogue)
// and by the names already used by the shared elements (LiveCategoryPane, PlayerView, PinPad,
// CategoryOrderScreen). A journey whose screen still shows the placeholder page is skipped.

#include "journeys/journey_run.h"
#include "journeys/journey_steps.h"
#include "journeys/live_steps.h"
#include "telvora-demo/demo_catalogue.h"

#include <QJSValue>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace telvora::journeys;
using telvora::demo::DemoCatalogue;

namespace {

// The channels of the first channel's category, in the panel's order, as shown.
QStringList firstCategoryChannels(const DemoCatalogue &catalogue)
{
    QStringList names;
    for (int i = 0; i < catalogue.liveCount() && names.size() < 3; ++i)
        if (catalogue.channelCategory(i) == catalogue.channelCategory(0))
            names.append(shownChannel(catalogue, i));
    return names;
}

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// The title over the player: its header on a player page and in full screen; the live preview
// and the channel page name their channel beside the picture instead.
QString playerTitle(AppDriver &driver)
{
    if (QQuickItem *header = driver.find(QStringLiteral("headerTitle")))
        return textOf(header);
    for (const QString &label : {QStringLiteral("pageChannelTitle"), QStringLiteral("previewTitle")})
        if (QQuickItem *name = AppDriver::findIn(driver.find(label), QStringLiteral("channelName")))
            return textOf(name);
    return {};
}

// The row of the wide live screen's channel pane that shows `name`.
QQuickItem *channelRow(AppDriver &driver, const QString &name)
{
    return AppDriver::findTextIn(driver.find(QStringLiteral("liveChannelPane")), name);
}

// Whether the focused item lies inside the shown item named `name`.
bool focusInside(AppDriver &driver, const QString &name)
{
    for (QQuickItem *item = driver.window()->activeFocusItem(); item; item = item->parentItem())
        if (item->objectName() == name)
            return true;
    return false;
}

// The player shows `title` and has left its loading state without an error. The controls of a
// player page hide after a while: the pointer moved over the picture brings them back, as it
// does for a user.
// With `whole` false the title need only contain `title` (an episode's header leads with its
// series and number).
bool playing(AppDriver &driver, const QString &title, int timeoutMs = 30'000, bool whole = true)
{
    return driver.waitUntil(
        [&] {
            if (driver.find(QStringLiteral("episodePlayerPage")) || driver.find(QStringLiteral("filmPlayerPage")))
                if (!driver.find(QStringLiteral("headerTitle")))
                    driver.hover(driver.find(QStringLiteral("playerContent")));
            const QString shown = playerTitle(driver);
            return (whole ? shown == title : shown.contains(title)) && driver.find(QStringLiteral("playerContent")) &&
                   !driver.find(QStringLiteral("loadingText")) && !driver.find(QStringLiteral("errorText"));
        },
        QStringLiteral("\"%1\" playing").arg(title), timeoutMs);
}

// Signed up with the stand-in panel imported, on the home destination; false when its screen is
// not built yet.
bool atDestinationWithPanel(AppDriver &driver, Home destination)
{
    if (!startSignedUp(driver) || !importXtream(driver, QStringLiteral("Stand-in panel")) || !openHome(driver, destination))
        return false;
    driver.settle(800);
    return !screenMissing(driver);
}

// A poster of the grid: the first tap previews, the second opens the details page.
bool openDetails(AppDriver &driver, const QString &title, const QString &page)
{
    QQuickItem *poster = driver.waitForText(title, 30'000);
    if (!poster)
        return false;
    driver.click(poster);
    driver.click(driver.waitForText(title));
    return driver.waitFor(page) != nullptr;
}

// A result of the search screen showing `text` (not the field that holds the same text).
QQuickItem *waitForResult(AppDriver &driver, const QString &text)
{
    QQuickItem *result = nullptr;
    driver.waitUntil([&] { return (result = AppDriver::findTextIn(driver.find(QStringLiteral("searchResults")), text)) != nullptr; },
                     QStringLiteral("the result \"%1\"").arg(text), 20'000);
    return result;
}

void enterCode(AppDriver &driver, const QString &code)
{
    for (const QChar digit : code)
        driver.click(driver.find(QStringLiteral("pin-") + digit));
}

} // namespace

#define SKIP_UNLESS_BUILT(driver, destination, what)                                                                   \
    do {                                                                                                              \
        const bool built_ = atDestinationWithPanel(driver, destination);                                              \
        if (::testing::Test::HasFailure())                                                                            \
            return;                                                                                                   \
        if (!built_)                                                                                                  \
            GTEST_SKIP() << what " is not built yet: its route shows the placeholder page";                          \
    } while (false)

TEST(Step, LiveChannels)
{
    AppDriver driver = journeyDriver();
    SKIP_UNLESS_BUILT(driver, Home::live, "the live screen");
    const DemoCatalogue catalogue = standInCatalogue();
    const QStringList channels = firstCategoryChannels(catalogue);
    ASSERT_GE(channels.size(), 2);

    driver.click(driver.waitForText(catalogue.channelCategoryName(0)));
    QQuickItem *row = nullptr;
    ASSERT_TRUE(driver.waitUntil([&] { return (row = channelRow(driver, channels[0])) != nullptr; },
                                 QStringLiteral("the channel's row")));
    driver.click(row);
    ASSERT_TRUE(playing(driver, channels[0]));
    ASSERT_TRUE(playsChannel(driver, catalogue, catalogue.channelCategory(0), channels[0], QStringLiteral("a tap")));
    // The guide of the stand-in panel has a programme on now for every channel.
    EXPECT_TRUE(driver.waitUntil([&] { return !textOf(driver.find(QStringLiteral("currentTitle"))).isEmpty() ||
                                              !textOf(driver.find(QStringLiteral("nowTitle"))).isEmpty(); },
                                 QStringLiteral("the programme on now")));
    driver.screenshot(QStringLiteral("1-preview"));

    // Full screen from the preview's controls, which show again under the pointer.
    QQuickItem *fullscreen = playerControl(driver, QStringLiteral("fullscreenButton"));
    ASSERT_TRUE(fullscreen);
    driver.click(fullscreen);
    ASSERT_TRUE(driver.waitUntil([&] { return driver.window()->visibility() == QWindow::FullScreen; },
                                 QStringLiteral("full screen")));
    // In full screen the player has the focus: the channel key zaps. (On the wide screen the
    // arrows do not leave the category pane for the preview, a fault handled elsewhere.)
    driver.key(Qt::Key_ChannelDown);
    ASSERT_TRUE(playing(driver, channels[1]));
    ASSERT_TRUE(playsChannel(driver, catalogue, catalogue.channelCategory(0), channels[1], QStringLiteral("the channel key")));
    driver.screenshot(QStringLiteral("2-zapped-full-screen"));
    // Escape first hides the controls the zap showed, then leaves full screen.
    for (int i = 0; i < 2 && driver.window()->visibility() == QWindow::FullScreen; ++i) {
        driver.key(Qt::Key_Escape);
        driver.settle(400);
    }
    ASSERT_TRUE(driver.waitUntil([&] { return driver.window()->visibility() != QWindow::FullScreen; },
                                 QStringLiteral("full screen left")));
    EXPECT_TRUE(driver.find(QStringLiteral("liveHomeScreen"))) << "Escape left the screen along with full screen";
    ASSERT_TRUE(playing(driver, channels[1]));
    driver.screenshot(QStringLiteral("3-back-in-preview"));

    QQuickItem *favourite = playerControl(driver, QStringLiteral("favouriteButton"));
    ASSERT_TRUE(favourite);
    driver.click(favourite);
    driver.click(driver.waitFor(QStringLiteral("favoritesRow")));
    EXPECT_TRUE(driver.waitUntil([&] { return channelRow(driver, channels[1]) != nullptr; },
                                 QStringLiteral("the favourite under favourites")));
    driver.screenshot(QStringLiteral("4-favourites"));
    driver.click(driver.find(QStringLiteral("recentRow")));
    EXPECT_TRUE(driver.waitUntil([&] { return channelRow(driver, channels[0]) && channelRow(driver, channels[1]); },
                                 QStringLiteral("both channels played among the recents")));
    driver.screenshot(QStringLiteral("5-recents"));
}

TEST(Step, FilmResumeAndTracks)
{
    AppDriver driver = journeyDriver();
    SKIP_UNLESS_BUILT(driver, Home::films, "the films screen");
    const QString film = standInCatalogue().film(0).value(QStringLiteral("name")).toString();

    // On the wide films screen the first tap on a poster previews it, the second plays it.
    QQuickItem *poster = driver.waitForText(film, 30'000);
    ASSERT_TRUE(poster);
    driver.click(poster);
    driver.screenshot(QStringLiteral("1-preview"));
    driver.click(driver.waitForText(film));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("filmPlayerPage")));
    ASSERT_TRUE(playing(driver, film));
    // The page plays in full screen, where the arrows step through the film; the length shown
    // means the player knows it.
    ASSERT_TRUE(driver.waitUntil([&] { return driver.window()->visibility() == QWindow::FullScreen && driver.findText(QStringLiteral("01:30")); },
                                 QStringLiteral("the film in full screen with its length")));
    // Past the 30 s a resume point needs (the stand-in film lasts 90 s): four steps of ten
    // seconds forward.
    for (int i = 0; i < 4; ++i)
        driver.key(Qt::Key_Right);
    driver.settle(1500);
    driver.screenshot(QStringLiteral("2-playing"));
    for (int i = 0; i < 3 && driver.find(QStringLiteral("filmPlayerPage")); ++i) {
        driver.key(Qt::Key_Escape);
        driver.settle(500);
    }
    ASSERT_TRUE(driver.waitFor(QStringLiteral("filmsScreen")));

    // The poster chosen again asks whether to resume; dismissing the question plays nothing.
    for (int i = 0; i < 2 && !driver.find(QStringLiteral("acceptButton")); ++i) {
        driver.click(driver.waitForText(film));
        driver.settle(500);
    }
    ASSERT_TRUE(driver.waitFor(QStringLiteral("acceptButton")));
    driver.screenshot(QStringLiteral("3-resume-question"));
    driver.key(Qt::Key_Escape);
    ASSERT_TRUE(driver.waitGone(QStringLiteral("acceptButton")));
    EXPECT_FALSE(driver.find(QStringLiteral("filmPlayerPage")));

    // The details page, here from the search, offers to resume.
    ASSERT_TRUE(openHome(driver, Home::search));
    driver.type(driver.waitFor(QStringLiteral("searchField")), film);
    QQuickItem *card = waitForResult(driver, film);
    ASSERT_TRUE(card);
    driver.click(card);
    ASSERT_TRUE(driver.waitFor(QStringLiteral("filmDetailsPage")));
    QQuickItem *resume = nullptr;
    ASSERT_TRUE(driver.waitUntil([&] { return (resume = driver.findTextContaining(QStringLiteral("Resume at"))) != nullptr; },
                                 QStringLiteral("\"Resume at\"")));
    driver.screenshot(QStringLiteral("4-resume-at"));
    driver.click(resume);
    ASSERT_TRUE(playing(driver, film));
    EXPECT_TRUE(driver.waitUntil([&] { return textOf(driver.find(QStringLiteral("positionText"))) >= QStringLiteral("00:35"); },
                                 QStringLiteral("the film resumed where it was left")));

    // The stand-in film has a second audio track and a subtitle track: the French sound, then
    // no subtitles, each chosen in the tracks sheet and marked there when it opens again.
    const QString frenchSound = QStringLiteral("Français · mono");
    const auto chosen = [&](const QString &text) {
        QQuickItem *label = driver.findText(text);
        // The row's fields: on the label's entry, or on the slot that made the entry.
        QVariant row;
        for (QQuickItem *item = label ? label->parentItem() : nullptr; item && !row.isValid(); item = item->parentItem())
            row = item->property("row");
        QObject *fields = row.value<QObject *>();
        if (!fields && row.canConvert<QJSValue>())
            fields = row.value<QJSValue>().toQObject();
        if (fields)
            return fields->property("marked").toBool();
        return row.value<QJSValue>().property(QStringLiteral("marked")).toBool() ||
               row.toMap().value(QStringLiteral("marked")).toBool();
    };
    const auto choose = [&](const QString &text, const QString &shot) {
        if (!driver.findText(text))
            driver.click(playerControl(driver, QStringLiteral("tracksButton")));
        QQuickItem *row = driver.waitForText(text);
        if (!row)
            return false;
        driver.screenshot(shot);
        driver.click(row);
        driver.settle(800);
        if (!driver.findText(text))
            driver.click(playerControl(driver, QStringLiteral("tracksButton")));
        return driver.waitUntil([&] { return chosen(text); }, QStringLiteral("“%1” marked as chosen").arg(text));
    };
    ASSERT_TRUE(choose(frenchSound, QStringLiteral("5-tracks")));
    ASSERT_TRUE(choose(QStringLiteral("Off"), QStringLiteral("6-french-sound")));
    EXPECT_TRUE(chosen(frenchSound));
    driver.screenshot(QStringLiteral("7-subtitles-off"));
}

TEST(Step, SeriesNextEpisode)
{
    AppDriver driver = journeyDriver();
    SKIP_UNLESS_BUILT(driver, Home::series, "the series screen");
    const QString series = standInCatalogue().series(0).value(QStringLiteral("name")).toString();

    ASSERT_TRUE(openDetails(driver, series, QStringLiteral("seriesDetailsPage")));
    // The episode rows lead with their number.
    QQuickItem *first = driver.waitForText(QStringLiteral("1. ") + series + QStringLiteral(" – S1E1"));
    ASSERT_TRUE(first);
    driver.scrollIntoView(first);
    driver.screenshot(QStringLiteral("0-details"));
    driver.click(first);
    ASSERT_TRUE(driver.waitFor(QStringLiteral("episodePlayerPage")));
    ASSERT_TRUE(playing(driver, series + QStringLiteral(" – S1E1"), 20'000, false));
    // Near the end through the seek bar: the next episode starts on its own.
    driver.screenshot(QStringLiteral("1-first-episode"));
    driver.hover(driver.find(QStringLiteral("playerContent")));
    QQuickItem *slider = driver.waitFor(QStringLiteral("seekSlider"));
    ASSERT_TRUE(slider);
    // The pointer rests on the bar a moment (it keeps the controls shown), then clicks near its end.
    driver.hover(slider);
    driver.settle(300);
    // The bar takes the pointer once the episode's length is known.
    ASSERT_TRUE(driver.waitUntil([&] { return slider->isEnabled(); }, QStringLiteral("the episode's length")));
    driver.clickAt(slider->mapToScene(QPointF(slider->width() * 0.97, slider->height() / 2)));
    EXPECT_TRUE(driver.waitUntil([&] { return driver.findTextContaining(QStringLiteral("Next episode")) != nullptr; },
                                 QStringLiteral("the next episode's notice"), 15'000));
    driver.screenshot(QStringLiteral("2-notice"));
    // The stand-in's episodes last half a minute: the second one is still on when seen.
    ASSERT_TRUE(playing(driver, series + QStringLiteral(" – S1E2"), 25'000, false));
    driver.screenshot(QStringLiteral("3-next-episode"));
}

TEST(Step, SearchEachKind)
{
    AppDriver driver = journeyDriver();
    SKIP_UNLESS_BUILT(driver, Home::search, "the search screen");
    const DemoCatalogue catalogue = standInCatalogue();
    // What the user has seen in the lists: the channel's name without its country tag.
    const QString channel = shownChannel(catalogue, 0);
    const QString film = catalogue.film(0).value(QStringLiteral("name")).toString();

    driver.type(driver.waitFor(QStringLiteral("searchField")), channel);
    driver.click(waitForResult(driver, channel));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("liveChannelPage")));
    ASSERT_TRUE(playing(driver, channel));
    driver.screenshot(QStringLiteral("1-channel-result"));
    driver.key(Qt::Key_Escape);
    ASSERT_TRUE(driver.waitFor(QStringLiteral("searchScreen")));

    driver.type(driver.waitFor(QStringLiteral("searchField")), film);
    driver.click(waitForResult(driver, film));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("filmDetailsPage")));
    driver.screenshot(QStringLiteral("2-film-result"));
    driver.key(Qt::Key_Escape);
    ASSERT_TRUE(driver.waitFor(QStringLiteral("searchScreen")));

    const std::vector<telvora::demo::DemoProgramme> guide = catalogue.programmes(0, QDateTime::currentSecsSinceEpoch());
    ASSERT_FALSE(guide.empty());
    const QString programme = guide.back().title;
    driver.type(driver.waitFor(QStringLiteral("searchField")), programme);
    QQuickItem *result = waitForResult(driver, programme);
    ASSERT_TRUE(result);
    driver.screenshot(QStringLiteral("3-programme-result"));
    driver.click(result);
    ASSERT_TRUE(driver.waitFor(QStringLiteral("liveChannelPage")));
    driver.settle(800);
    driver.screenshot(QStringLiteral("4-programme-opened"));
}

TEST(Step, CategoryUnderParentalControl)
{
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(startSignedUp(driver));
    ASSERT_TRUE(openHome(driver, Home::settings));
    driver.click(driver.waitFor(QStringLiteral("setCodeRow")));
    enterCode(driver, QStringLiteral("1234"));
    ASSERT_TRUE(driver.waitForText(QStringLiteral("Enter it a second time.")));
    enterCode(driver, QStringLiteral("1234"));
    ASSERT_TRUE(driver.waitForText(QStringLiteral("Parental code set.")));
    ASSERT_TRUE(importXtream(driver, QStringLiteral("Stand-in panel")));
    ASSERT_TRUE(openHome(driver, Home::live));
    driver.settle(800);
    if (screenMissing(driver)) {
        GTEST_SKIP() << "the live screen is not built yet: its route shows the placeholder page";
    }

    const QString category = standInCatalogue().channelCategoryName(0);
    driver.longPress(driver.waitForText(category));
    // Putting a category under control asks for the code.
    driver.settle(800);
    if (driver.find(QStringLiteral("pinKeys"))) {
        enterCode(driver, QStringLiteral("1234"));
    }
    ASSERT_TRUE(driver.waitForText(QStringLiteral("“%1” is now under parental control.").arg(category)));
    EXPECT_TRUE(driver.waitUntil([&] { return driver.findText(category) == nullptr; },
                                 QStringLiteral("the category gone from the list")));
    driver.screenshot(QStringLiteral("1-category-controlled"));

    ASSERT_TRUE(openHome(driver, Home::controlled));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("pinKeys")));
    enterCode(driver, QStringLiteral("1234"));
    // The controlled live categories are under their kind's entry.
    driver.click(driver.waitForText(QStringLiteral("Channel categories")));
    EXPECT_TRUE(driver.waitForText(category)) << "the controlled category is not on the controlled-content screen";
    driver.screenshot(QStringLiteral("2-controlled-content"));
}

// Scrolls the list named `list` with the wheel until the item named `name` has been made; the
// lists make their rows as they come into view.
QQuickItem *wheelUntilMade(AppDriver &driver, const QString &list, const QString &name)
{
    QQuickItem *found = nullptr;
    driver.waitUntil(
        [&] {
            if ((found = driver.find(name)))
                return true;
            if (QQuickItem *view = driver.find(list)) {
                driver.wheel(view->mapToScene(QPointF(view->width() / 2, view->height() / 2)), -120);
                driver.settle(150);
            }
            return false;
        },
        QStringLiteral("\"%1\" in the list").arg(name), 20'000);
    return found;
}

TEST(Step, CategoryOrderOnLiveScreen)
{
    AppDriver driver = journeyDriver();
    SKIP_UNLESS_BUILT(driver, Home::live, "the live screen");
    const DemoCatalogue catalogue = standInCatalogue();
    // The last category the live screen lists: the panel's adult ones are kept apart.
    QString last;
    for (int i = catalogue.liveCount() - 1; i >= 0 && last.isEmpty(); --i) {
        const QString name = catalogue.channelCategoryName(i);
        if (!name.contains(QStringLiteral("XXX")) && !name.contains(QStringLiteral("Adult")))
            last = name;
    }
    ASSERT_FALSE(last.isEmpty());

    driver.click(driver.waitFor(QStringLiteral("categoryOrderButton")));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("categoryOrderScreen")));
    QQuickItem *toTop = wheelUntilMade(driver, QStringLiteral("orderList"), QStringLiteral("to the top: ") + last);
    ASSERT_TRUE(toTop);
    driver.click(toTop);
    driver.settle(500);
    driver.screenshot(QStringLiteral("1-order"));
    driver.click(driver.find(QStringLiteral("back")));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("liveHomeScreen")));
    // The first category row under the three fixed rows is the one moved up.
    QQuickItem *list = driver.waitFor(QStringLiteral("categoryList"));
    ASSERT_TRUE(list);
    driver.settle(500);
    const QStringList texts = driver.shownTexts();
    const qsizetype moved = texts.indexOf(last);
    ASSERT_GE(moved, 0) << texts.join(QStringLiteral(" | ")).toStdString();
    for (int i = 0; i < catalogue.liveCount(); ++i) {
        const qsizetype other = texts.indexOf(catalogue.channelCategoryName(i));
        if (catalogue.channelCategoryName(i) != last && other >= 0) {
            EXPECT_LT(moved, other) << "“" << last.toStdString() << "” is not above “"
                                    << catalogue.channelCategoryName(i).toStdString() << "”";
        }
    }
    driver.screenshot(QStringLiteral("2-live-in-new-order"));
}

TEST(Step, KeyboardOnly)
{
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(reachSignIn(driver));
    // From the sign-in form to the sign-up link and through the form, with arrows, OK and text.
    driver.settle(300);
    for (int i = 0; i < 12 && driver.focusName() != QStringLiteral("bottomLink"); ++i)
        driver.key(Qt::Key_Down);
    ASSERT_EQ(driver.focusName().toStdString(), "bottomLink");
    driver.key(Qt::Key_Return);
    ASSERT_TRUE(driver.waitFor(QStringLiteral("signUpPanel")));
    driver.settle(300);
    const QStringList values = {kJourneyUser.name, kJourneyUser.email, kJourneyUser.password, kJourneyUser.password};
    for (const QString &value : values) {
        driver.typeText(value);
        driver.key(Qt::Key_Return);
    }
    for (int i = 0; i < 4 && driver.focusName() != QStringLiteral("termsRow"); ++i)
        driver.key(Qt::Key_Down);
    ASSERT_EQ(driver.focusName().toStdString(), "termsRow");
    driver.key(Qt::Key_Return);
    driver.screenshot(QStringLiteral("1-sign-up-by-keys"));
    for (int i = 0; i < 4 && driver.focusName() != QStringLiteral("submitButton"); ++i)
        driver.key(Qt::Key_Down);
    ASSERT_EQ(driver.focusName().toStdString(), "submitButton");
    driver.key(Qt::Key_Return);
    ASSERT_TRUE(atHome(driver));
    driver.settle(800);
    driver.screenshot(QStringLiteral("2-home-by-keys"));

    // To the settings with the arrows: the navigation is left of the content.
    driver.key(Qt::Key_Left);
    for (int i = 0; i < 8 && driver.focusName() != QStringLiteral("homeSidePanelItem5"); ++i)
        driver.key(Qt::Key_Down);
    ASSERT_EQ(driver.focusName().toStdString(), "homeSidePanelItem5");
    driver.key(Qt::Key_Return);
    ASSERT_TRUE(driver.waitFor(QStringLiteral("settingsScreen")));
    driver.settle(300);
    // Into the settings' list: Right enters the content.
    driver.key(Qt::Key_Right);
    ASSERT_FALSE(driver.focusName().startsWith(QStringLiteral("homeSidePanel")) ||
                 driver.focusName().startsWith(QStringLiteral("playlistsPanel")))
        << "Right after choosing Preferences leaves the focus in the side panel";
    for (int i = 0; i < 10 && driver.focusName() != QStringLiteral("noPlaylistRow"); ++i)
        driver.key(Qt::Key_Down);
    ASSERT_EQ(driver.focusName().toStdString(), "noPlaylistRow");
    driver.key(Qt::Key_Return);
    ASSERT_TRUE(driver.waitFor(QStringLiteral("importPlaylistScreen")));
    driver.settle(300);
    // The Xtream form: each field's text typed and OK, which moves on and, on the password,
    // connects.
    const QStringList form = {QStringLiteral("Stand-in panel"), childVariable(kPanelOriginVariable), kPanelUser, kPanelPassword};
    const auto inField = [&] {
        QQuickItem *focus = driver.window()->activeFocusItem();
        return focus && focus->inherits("QQuickTextInput");
    };
    for (int i = 0; i < 6 && !inField(); ++i)
        driver.key(Qt::Key_Down);
    ASSERT_TRUE(inField()) << "no field of the import form takes the focus from the keys";
    for (int i = 0; i < form.size(); ++i) {
        driver.typeText(form[i]);
        if (i == form.size() - 1)
            driver.screenshot(QStringLiteral("3-import-by-keys"));
        driver.key(Qt::Key_Return);
    }
    ASSERT_TRUE(driver.waitUntil([&] { return playlistCard(driver, QStringLiteral("Xtream")) != nullptr; },
                                 QStringLiteral("the imported playlist"), 60'000));

    // Back to the live destination, then a category and a channel with OK. With nothing
    // focused the first arrow lands on the page's first item.
    for (int i = 0; i < 3 && !driver.focusName().startsWith(QStringLiteral("homeSidePanelItem")); ++i)
        driver.key(Qt::Key_Left);
    for (int i = 0; i < 8 && driver.focusName() != QStringLiteral("homeSidePanelItem0"); ++i)
        driver.key(Qt::Key_Up);
    ASSERT_EQ(driver.focusName().toStdString(), "homeSidePanelItem0");
    driver.key(Qt::Key_Return);
    driver.settle(800);
    if (screenMissing(driver)) {
        GTEST_SKIP() << "the live screen is not built yet: the keyboard journey reached it with a playlist imported";
    }
    const DemoCatalogue catalogue = standInCatalogue();
    const QString category = catalogue.channelCategoryName(0);
    const QString channel = firstCategoryChannels(catalogue).value(0);
    // Into the category pane, down to the category (the rows name it by their title), OK; then
    // over to the channel pane and OK on its first channel.
    const auto focusedTitle = [&] {
        QQuickItem *focus = driver.window()->activeFocusItem();
        return focus ? focus->property("title").toString() : QString();
    };
    // Each step takes the one key a person would press: a key that does nothing fails here.
    if (!focusInside(driver, QStringLiteral("liveCategoryPane")))
        driver.key(Qt::Key_Right);
    ASSERT_TRUE(driver.waitUntil([&] { return focusInside(driver, QStringLiteral("liveCategoryPane")); },
                                 QStringLiteral("Right to reach the category pane")));
    for (int i = 0; i < 40 && focusedTitle() != category; ++i)
        driver.key(Qt::Key_Down);
    ASSERT_EQ(focusedTitle().toStdString(), category.toStdString());
    driver.key(Qt::Key_Return);
    ASSERT_TRUE(driver.waitFor(QStringLiteral("liveChannelPane")));
    if (!focusInside(driver, QStringLiteral("liveChannelPane")))
        driver.key(Qt::Key_Right);
    ASSERT_TRUE(driver.waitUntil([&] { return focusInside(driver, QStringLiteral("liveChannelPane")); },
                                 QStringLiteral("Right to reach the channel pane")));
    driver.key(Qt::Key_Return);
    ASSERT_TRUE(playing(driver, channel));
    driver.screenshot(QStringLiteral("4-playing-by-keys"));
    driver.key(Qt::Key_Escape);
    driver.key(Qt::Key_Escape);
    EXPECT_TRUE(driver.waitFor(QStringLiteral("liveHomeScreen")));
    driver.screenshot(QStringLiteral("5-back-by-keys"));
}

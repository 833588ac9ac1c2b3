// Zapping as a user does it, every way there is, five times each: a tap in the channel pane,
// the preview's previous and next buttons, Up and Down in full screen, the full-screen channel
// panel, the recently watched list, a search result and the compact page's buttons. After each
// choice the picture's title names the channel and the stand-in sends that channel's stream
// alone. Then the player's screens in English and French.

#include "journeys/journey_steps.h"
#include "journeys/live_steps.h"

#include <QWindow>

#include <gtest/gtest.h>

using namespace telvora::journeys;
using telvora::demo::DemoCatalogue;

namespace {

constexpr int kZaps = 5;
// A French category: its channel names are found in no other region.
constexpr int kCategory = 1;

bool inFullScreen(AppDriver &driver)
{
    return driver.window()->visibility() == QWindow::FullScreen;
}

bool focusInside(AppDriver &driver, const QString &name)
{
    for (QQuickItem *item = driver.window()->activeFocusItem(); item; item = item->parentItem())
        if (item->objectName() == name)
            return true;
    return false;
}

QQuickItem *rowShowing(AppDriver &driver, const QString &list, const QString &name)
{
    QQuickItem *row = nullptr;
    driver.waitUntil([&] { return (row = AppDriver::findTextIn(driver.find(list), name)) != nullptr; },
                     QStringLiteral("\"%1\" in %2").arg(name, list));
    return row;
}

// Next, previous, next... on the player's bar, each zap checked; the last title, empty on a
// failure.
QString zapByTheButtons(AppDriver &driver, const DemoCatalogue &catalogue, QString title, const QString &way)
{
    for (int i = 0; i < kZaps && !title.isEmpty(); ++i) {
        QQuickItem *button = playerControl(driver, i % 2 ? QStringLiteral("previousChannelButton")
                                                         : QStringLiteral("nextChannelButton"));
        if (!button)
            return {};
        driver.click(button);
        title = zappedFrom(driver, catalogue, kCategory, title, QStringLiteral("%1 %2").arg(way).arg(i + 1));
    }
    return title;
}

// Leaves full screen: Escape hides the controls first when they show.
bool leaveFullScreen(AppDriver &driver)
{
    for (int i = 0; i < 3 && inFullScreen(driver); ++i) {
        driver.key(Qt::Key_Escape);
        driver.settle(400);
    }
    return driver.waitUntil([&] { return !inFullScreen(driver); }, QStringLiteral("full screen left"));
}

// The live screen with the category chosen and its first channel playing in the preview.
bool previewPlaying(AppDriver &driver, const DemoCatalogue &catalogue, const QStringList &names)
{
    if (!openHome(driver, Home::live))
        return false;
    driver.click(driver.waitForText(catalogue.channelCategoryName(kCategory), 30'000));
    QQuickItem *row = rowShowing(driver, QStringLiteral("liveChannelPane"), names[0]);
    if (!row)
        return false;
    driver.click(row);
    return playsChannel(driver, catalogue, kCategory, names[0], QStringLiteral("the first tap"));
}

} // namespace

TEST(Step, ZapEveryWay)
{
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(startSignedUp(driver));
    ASSERT_TRUE(importXtream(driver, QStringLiteral("Stand-in panel")));
    const DemoCatalogue catalogue = standInCatalogue();
    const QStringList names = channelsShownIn(catalogue, kCategory);
    ASSERT_GT(names.size(), kZaps);
    ASSERT_TRUE(previewPlaying(driver, catalogue, names));

    // A tap in the channel pane; the arrows then move in that pane.
    for (int i = 1; i <= kZaps; ++i) {
        driver.click(rowShowing(driver, QStringLiteral("liveChannelPane"), names[i]));
        ASSERT_TRUE(playsChannel(driver, catalogue, kCategory, names[i], QStringLiteral("tap %1 in the pane").arg(i)));
    }
    driver.key(Qt::Key_Down);
    EXPECT_TRUE(focusInside(driver, QStringLiteral("liveChannelPane"))) << "the arrows left the clicked list";

    // The preview's buttons.
    QString title = names[kZaps];
    title = zapByTheButtons(driver, catalogue, title, QStringLiteral("the preview's button"));
    ASSERT_FALSE(title.isEmpty());
    driver.hover(driver.find(QStringLiteral("playerContent")));
    driver.settle(600);
    driver.screenshot(QStringLiteral("1-preview"));

    // Up and Down in full screen: the header names the new channel, the bar says what is on.
    driver.click(playerControl(driver, QStringLiteral("fullscreenButton")));
    ASSERT_TRUE(driver.waitUntil([&] { return inFullScreen(driver); }, QStringLiteral("full screen")));
    for (int i = 0; i < kZaps; ++i) {
        driver.key(i % 2 ? Qt::Key_Up : Qt::Key_Down);
        title = zappedFrom(driver, catalogue, kCategory, title, QStringLiteral("arrow %1 in full screen").arg(i + 1));
        ASSERT_FALSE(title.isEmpty());
    }
    driver.key(Qt::Key_Down);
    title = zappedFrom(driver, catalogue, kCategory, title, QStringLiteral("the last arrow in full screen"));
    ASSERT_FALSE(title.isEmpty());
    EXPECT_TRUE(driver.waitUntil([&] { return driver.find(QStringLiteral("headerChannelName")) &&
                                              driver.find(QStringLiteral("nowTitle")); },
                                 QStringLiteral("the new channel's name and what is on")));
    driver.screenshot(QStringLiteral("2-full-screen-after-zap"));

    // The full-screen channel panel: its rows are the category's channels.
    for (int i = 0; i < kZaps; ++i) {
        driver.key(Qt::Key_Left);
        ASSERT_TRUE(driver.waitFor(QStringLiteral("channelPanelList")));
        ASSERT_TRUE(driver.waitUntil([&] { return focusInside(driver, QStringLiteral("panelCurrentChannel")); },
                                     QStringLiteral("the focus on the panel's current channel")));
        if (i == 0) {
            driver.settle(400);
            driver.screenshot(QStringLiteral("3-channel-panel"));
        }
        QString next;
        if (i % 2) {
            next = names[(names.indexOf(title) + 3) % names.size()];
            driver.click(rowShowing(driver, QStringLiteral("channelPanelList"), next));
        } else {
            // By the keys: a row down (up from the last one), OK.
            const auto focusedRow = [&] {
                QQuickItem *name = AppDriver::findIn(driver.window()->activeFocusItem(), QStringLiteral("channelName"));
                return name ? name->property("text").toString() : QString();
            };
            driver.key(Qt::Key_Down);
            if (focusedRow() == title)
                driver.key(Qt::Key_Up);
            next = focusedRow();
            ASSERT_FALSE(next.isEmpty()) << "no panel row has the focus";
            ASSERT_NE(next, title);
            driver.key(Qt::Key_Return);
        }
        ASSERT_TRUE(playsChannel(driver, catalogue, kCategory, next, QStringLiteral("panel row %1").arg(i + 1)));
        title = next;
    }
    ASSERT_TRUE(leaveFullScreen(driver));
    // The focus comes back to the preview or the playing channel's row, never to nothing.
    EXPECT_TRUE(focusInside(driver, QStringLiteral("livePreviewPane")) || focusInside(driver, QStringLiteral("liveChannelPane")))
        << "focus after full screen: " << driver.focusName().toStdString();
    driver.key(Qt::Key_Down);
    EXPECT_FALSE(focusInside(driver, QStringLiteral("liveCategoryPane"))) << "Down after full screen went to the categories";

    // The recently watched channels, chosen again.
    driver.click(driver.waitFor(QStringLiteral("recentRow")));
    for (int i = 0; i < kZaps; ++i) {
        const QString name = names[i];
        driver.click(rowShowing(driver, QStringLiteral("liveChannelPane"), name));
        ASSERT_TRUE(playsChannel(driver, catalogue, kCategory, name, QStringLiteral("recent %1").arg(i + 1)));
    }

    // Search results open the channel page.
    ASSERT_TRUE(openHome(driver, Home::search));
    for (int i = 0; i < kZaps; ++i) {
        const QString name = names[names.size() - 1 - i];
        driver.type(driver.waitFor(QStringLiteral("searchField")), name);
        QQuickItem *result = nullptr;
        ASSERT_TRUE(driver.waitUntil(
            [&] { return (result = AppDriver::findTextIn(driver.find(QStringLiteral("searchResults")), name)) != nullptr; },
            QStringLiteral("the result \"%1\"").arg(name), 20'000));
        driver.click(result);
        ASSERT_TRUE(driver.waitFor(QStringLiteral("liveChannelPage")));
        ASSERT_TRUE(playsChannel(driver, catalogue, kCategory, name, QStringLiteral("search result %1").arg(i + 1)));
        driver.key(Qt::Key_Escape);
        ASSERT_TRUE(driver.waitFor(QStringLiteral("searchScreen")));
    }

    // A compact window: the category's list page, a channel, then the page's buttons.
    ASSERT_TRUE(openHome(driver, Home::live));
    const QSize wide = driver.window()->size();
    driver.window()->resize(480, 820);
    ASSERT_TRUE(driver.waitFor(QStringLiteral("liveCompactList")));
    driver.click(driver.waitForText(catalogue.channelCategoryName(kCategory)));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("channelListPage")));
    driver.click(rowShowing(driver, QStringLiteral("channelListPage"), names[0]));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("compactChannelPage")));
    ASSERT_TRUE(playsChannel(driver, catalogue, kCategory, names[0], QStringLiteral("the compact list")));
    title = names[0];
    title = zapByTheButtons(driver, catalogue, title, QStringLiteral("the compact page's button"));
    ASSERT_FALSE(title.isEmpty());
    driver.screenshot(QStringLiteral("4-compact-page"));
    driver.window()->resize(wide);
}

// The live preview, full screen after a zap, the channel panel and the film player with its
// tracks sheet, in English and then in French.
TEST(Step, PlayerScreensInBothLanguages)
{
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(atHome(driver));
    const DemoCatalogue catalogue = standInCatalogue();
    const QStringList names = channelsShownIn(catalogue, kCategory);
    const QString film = catalogue.film(0).value(QStringLiteral("name")).toString();
    for (const QString language : {QStringLiteral("en"), QStringLiteral("fr")}) {
        SCOPED_TRACE(language.toStdString());
        if (language == QLatin1String("fr")) {
            ASSERT_TRUE(openHome(driver, Home::settings));
            driver.click(driver.waitFor(QStringLiteral("languageChoice_fr")));
            ASSERT_TRUE(driver.waitForText(QStringLiteral("Préférences")));
        }
        ASSERT_TRUE(previewPlaying(driver, catalogue, names));
        driver.hover(driver.find(QStringLiteral("playerContent")));
        driver.settle(800);
        driver.screenshot(language + QStringLiteral("-1-preview"));
        driver.click(playerControl(driver, QStringLiteral("fullscreenButton")));
        ASSERT_TRUE(driver.waitUntil([&] { return inFullScreen(driver); }, QStringLiteral("full screen")));
        driver.key(Qt::Key_Down);
        ASSERT_FALSE(zappedFrom(driver, catalogue, kCategory, names[0], QStringLiteral("Down")).isEmpty());
        driver.waitUntil([&] { return driver.find(QStringLiteral("nowTitle")) != nullptr; }, QStringLiteral("what is on"));
        driver.settle(500);
        driver.screenshot(language + QStringLiteral("-2-full-screen-after-zap"));
        driver.key(Qt::Key_Left);
        ASSERT_TRUE(driver.waitFor(QStringLiteral("channelPanelList")));
        driver.settle(1500);
        driver.screenshot(language + QStringLiteral("-3-channel-panel"));
        driver.key(Qt::Key_Escape);
        ASSERT_TRUE(leaveFullScreen(driver));

        ASSERT_TRUE(openHome(driver, Home::films));
        QQuickItem *poster = driver.waitForText(film, 30'000);
        ASSERT_TRUE(poster);
        driver.click(poster);
        driver.click(driver.waitForText(film));
        ASSERT_TRUE(driver.waitFor(QStringLiteral("filmPlayerPage")));
        // The stand-in film's subtitles come every five seconds, over the shown controls.
        driver.hover(driver.find(QStringLiteral("playerContent")));
        driver.settle(6000);
        driver.hover(driver.find(QStringLiteral("playerContent")));
        driver.settle(300);
        driver.screenshot(language + QStringLiteral("-4-film-controls"));
        driver.click(playerControl(driver, QStringLiteral("tracksButton")));
        ASSERT_TRUE(driver.waitFor(QStringLiteral("trackRow-0")));
        driver.settle(600);
        driver.screenshot(language + QStringLiteral("-5-film-tracks"));
        // Escape closes the sheet, hides the controls, then leaves the film.
        for (int i = 0; i < 5 && driver.find(QStringLiteral("filmPlayerPage")); ++i) {
            driver.key(Qt::Key_Escape);
            driver.settle(500);
        }
        ASSERT_TRUE(driver.waitFor(QStringLiteral("filmsScreen")));
    }
}

// The stand-in panel imported as an Xtream playlist and its M3U link as a second one, both
// cards with their counts, both combined; later a refresh from a card and the M3U one deleted.

#include "journeys/journey_run.h"
#include "journeys/journey_steps.h"

#include <gtest/gtest.h>

using namespace telvora::journeys;

namespace {

// A missing card and a card without the line both give an empty string, so a comparison in a test
// fails as a plain mismatch instead of dereferencing null.
QString sourceLine(QQuickItem *card)
{
    QQuickItem *line = card ? AppDriver::findIn(card, QStringLiteral("playlistCardSource")) : nullptr;
    return line ? line->property("text").toString() : QString();
}

// Reads the state from the name property of the mark on the card, not from any stored setting. A
// missing card or mark counts as unchecked, which lets a wait poll this while the cards are still
// being made.
bool checked(QQuickItem *card)
{
    QQuickItem *mark = card ? AppDriver::findIn(card, QStringLiteral("playlistCardCheck")) : nullptr;
    return mark && mark->property("name").toString() == QStringLiteral("checked");
}

// One expected count serves both cards, since the M3U link comes from the same panel as the Xtream
// account. With the variable at 40 this gives "40 channels".
QString channelsLine()
{
    return QStringLiteral("%1 channels").arg(childVariable(kLiveCountVariable));
}

} // namespace

TEST(Step, ImportBothAndCombine)
{
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(startSignedUp(driver));

    ASSERT_TRUE(importXtream(driver, QStringLiteral("Stand-in panel")));
    QQuickItem *xtream = playlistCard(driver, QStringLiteral("Xtream"));
    EXPECT_EQ(sourceLine(xtream), QStringLiteral("Xtream · ") + channelsLine());
    EXPECT_TRUE(checked(xtream)) << "the first playlist is not the active one";
    driver.screenshot(QStringLiteral("1-xtream-card"));

    ASSERT_TRUE(importM3u(driver, QStringLiteral("Stand-in M3U")));
    QQuickItem *m3u = playlistCard(driver, QStringLiteral("M3U"));
    // Looked up again because the second import may have remade the cards, and the pointer taken
    // before it could then be stale.
    xtream = playlistCard(driver, QStringLiteral("Xtream"));
    ASSERT_TRUE(m3u && xtream);
    EXPECT_EQ(sourceLine(m3u), QStringLiteral("M3U · ") + channelsLine());
    driver.screenshot(QStringLiteral("2-both-cards"));

    // Whichever is off is turned on: both are combined.
    for (QQuickItem *card : {xtream, m3u})
        if (!checked(card))
            driver.click(card);
    // Both cards are found anew at each poll and must be checked at the same moment, so turning
    // one on at the cost of the other does not pass.
    ASSERT_TRUE(driver.waitUntil([&] { return checked(playlistCard(driver, QStringLiteral("Xtream"))) &&
                                              checked(playlistCard(driver, QStringLiteral("M3U"))); },
                                 QStringLiteral("both playlists active")));
    EXPECT_TRUE(driver.waitForText(QStringLiteral("Checked playlists are active: their channels, films and series are shown together.")));
    driver.settle(1500);
    driver.screenshot(QStringLiteral("3-combined"));
}

// A link that fails says why, in the interface's language: the link test and the import both
// name the HTTP error and its code.
TEST(Step, LinkFailureSaysWhy)
{
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(startSignedUp(driver));
    // The panel's own origin with a path it has no list for: the server is reached and answers
    // 404, so this is an HTTP error and not a failed connection.
    const QString missing = childVariable(kPanelOriginVariable) + QStringLiteral("/no-such-list.m3u");
    const struct {
        const char *language;
        QString title;
        QString error;
    } languages[] = {
        {"en", QStringLiteral("Preferences"), QStringLiteral("The server answered with error 404.")},
        {"fr", QStringLiteral("Préférences"), QStringLiteral("Le serveur a répondu par l'erreur 404.")},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        ASSERT_TRUE(openHome(driver, Home::settings));
        driver.click(driver.waitFor(QStringLiteral("languageChoice_") + QLatin1String(l.language)));
        // The new title has to show before the form is opened, otherwise the error could still be
        // worded in the previous language.
        ASSERT_TRUE(driver.waitUntil(
            [&] {
                QQuickItem *title = driver.find(QStringLiteral("settingsTitle"));
                return title && title->property("text").toString() == l.title;
            },
            QStringLiteral("the settings in ") + QLatin1String(l.language)));
        ASSERT_TRUE(openImport(driver, 1));
        driver.type(driver.waitFor(QStringLiteral("m3uNameField")), QStringLiteral("Broken"));
        driver.type(driver.find(QStringLiteral("m3uLinkField")), missing);
        driver.click(driver.find(QStringLiteral("testLinkButton")));
        EXPECT_TRUE(driver.waitForText(l.error));
        driver.screenshot(QStringLiteral("link-test-") + QLatin1String(l.language));
        driver.click(driver.find(QStringLiteral("importButton")));
        // Reads the form's own error line rather than searching for the text anywhere: the link
        // test has just shown the same sentence, which could satisfy a plain text search before
        // the import has answered.
        EXPECT_TRUE(driver.waitUntil(
            [&] {
                QQuickItem *line = driver.find(QStringLiteral("m3uFormError"));
                return line && line->property("text").toString() == l.error;
            },
            QStringLiteral("the form's error line")));
        driver.screenshot(QStringLiteral("link-import-") + QLatin1String(l.language));
        driver.key(Qt::Key_Escape);
        // The next pass starts by going to the settings again, so the import screen must be closed
        // first.
        ASSERT_TRUE(driver.waitGone(QStringLiteral("importPlaylistScreen")));
    }
    // Nothing was stored.
    ASSERT_TRUE(openHome(driver, Home::settings));
    // Each pass tried to import "Broken" once; a card here would mean that a failed import still
    // left a playlist behind.
    EXPECT_EQ(playlistCard(driver, QStringLiteral("M3U")), nullptr);
    // The loop ends in French, so English is chosen again before the step finishes.
    driver.click(driver.waitFor(QStringLiteral("languageChoice_en")));
}

// Imports both playlists itself, so it does not lean on the cards combined in the first step.
TEST(Step, RefreshAndDeleteM3u)
{
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(startSignedUp(driver));
    ASSERT_TRUE(importXtream(driver, QStringLiteral("Stand-in panel")));
    ASSERT_TRUE(importM3u(driver, QStringLiteral("Stand-in M3U")));
    // The side panel lists both while browsing.
    ASSERT_TRUE(driver.waitForText(QStringLiteral("Stand-in M3U")));

    QQuickItem *m3u = playlistCard(driver, QStringLiteral("M3U"));
    ASSERT_TRUE(m3u);
    driver.click(AppDriver::findIn(m3u, QStringLiteral("playlistCardRefresh")));
    // The refresh loads the list again, hence a longer limit than the default wait.
    EXPECT_TRUE(driver.waitForText(QStringLiteral("“Stand-in M3U” is up to date."), 60'000));
    driver.screenshot(QStringLiteral("1-refreshed"));
    // The count must equal the one after the import: a refresh that added channels a second time
    // would show a larger number.
    EXPECT_EQ(sourceLine(playlistCard(driver, QStringLiteral("M3U"))), QStringLiteral("M3U · ") + channelsLine());

    driver.click(AppDriver::findIn(playlistCard(driver, QStringLiteral("M3U")), QStringLiteral("playlistCardDelete")));
    // Waiting for the question makes sure the confirm button clicked next belongs to this deletion
    // and names the right playlist.
    ASSERT_TRUE(driver.waitForText(QStringLiteral("“Stand-in M3U” and its channels will be removed from this device. This can't be undone.")));
    driver.screenshot(QStringLiteral("2-delete-question"));
    driver.click(driver.find(QStringLiteral("confirmButton")));
    EXPECT_TRUE(driver.waitUntil([&] { return playlistCard(driver, QStringLiteral("M3U")) == nullptr; },
                                 QStringLiteral("the M3U card to go")));
    // The card going is not enough, as the side panel lists the playlist too: its name must have
    // left the whole window.
    EXPECT_TRUE(driver.waitUntil([&] { return driver.findText(QStringLiteral("Stand-in M3U")) == nullptr; },
                                 QStringLiteral("the M3U playlist gone from every list")));
    QQuickItem *xtream = playlistCard(driver, QStringLiteral("Xtream"));
    EXPECT_EQ(sourceLine(xtream), QStringLiteral("Xtream · ") + channelsLine());
    // Deleting one playlist must leave the other with its full count and still active.
    EXPECT_TRUE(checked(xtream)) << "the playlist left is not active";
    driver.screenshot(QStringLiteral("3-m3u-deleted"));
}

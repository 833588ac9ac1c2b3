// Settings as a user meets them: a parental code set, a wrong code three times, the language
// switched to French and back, the theme switched.

#include "journeys/journey_steps.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace telvora::journeys;

namespace {

// Clicks one key per digit, so "1234" presses pin-1 to pin-4 in turn. There is no confirming key:
// the pad acts on the fourth digit, and callers wait for the text that follows.
void enterCode(AppDriver &driver, const QString &code)
{
    for (const QChar digit : code)
        driver.click(driver.find(QStringLiteral("pin-") + digit));
}

// Empty when the item is not there, so a wait built on it goes on polling instead of failing on
// null.
QString shownText(AppDriver &driver, const QString &objectName)
{
    QQuickItem *item = driver.find(objectName);
    return item ? item->property("text").toString() : QString();
}

} // namespace

TEST(Step, ParentalCodeAndWrongAttempts)
{
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(startSignedUp(driver));
    ASSERT_TRUE(openHome(driver, Home::settings));

    driver.click(driver.waitFor(QStringLiteral("setCodeRow")));
    ASSERT_TRUE(driver.waitForText(QStringLiteral("Choose a 4-digit code.")));
    driver.screenshot(QStringLiteral("1-set-code"));
    enterCode(driver, QStringLiteral("1234"));
    // The second entry uses the same keys, so the prompt must have changed before more digits are
    // typed, or they could fall into the first entry.
    ASSERT_TRUE(driver.waitForText(QStringLiteral("Enter it a second time.")));
    enterCode(driver, QStringLiteral("1234"));
    ASSERT_TRUE(driver.waitForText(QStringLiteral("Parental code set.")));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("changeCodeRow")));
    driver.screenshot(QStringLiteral("2-code-set"));

    // Changing it asks for the current code first; three wrong ones count down.
    driver.click(driver.find(QStringLiteral("changeCodeRow")));
    ASSERT_TRUE(driver.waitForText(QStringLiteral("Enter your 4-digit code.")));
    // The first wrong code leaves 4 attempts, so the allowance is 5. Stopping at 2 left keeps room
    // for the right code afterwards.
    const QStringList expected = {QStringLiteral("Wrong code. 4 attempts left."), QStringLiteral("Wrong code. 3 attempts left."),
                                  QStringLiteral("Wrong code. 2 attempts left.")};
    for (const QString &error : expected) {
        enterCode(driver, QStringLiteral("9999"));
        // Each message holds its own count, so the text left by the previous attempt cannot
        // satisfy this wait.
        EXPECT_TRUE(driver.waitUntil([&] { return shownText(driver, QStringLiteral("pinError")) == error; }, error));
    }
    driver.screenshot(QStringLiteral("3-wrong-three-times"));
    // The right code still opens the change.
    enterCode(driver, QStringLiteral("1234"));
    EXPECT_TRUE(driver.waitForText(QStringLiteral("Choose your new 4-digit code.")));
    // Leaves before a new code is typed; only the closing of the pad is checked after that.
    driver.click(driver.find(QStringLiteral("pin-cancel")));
    EXPECT_TRUE(driver.waitGone(QStringLiteral("pinKeys")));
}

TEST(Step, LanguageAndTheme)
{
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(startSignedUp(driver));
    ASSERT_TRUE(openHome(driver, Home::settings));
    EXPECT_EQ(shownText(driver, QStringLiteral("settingsTitle")), QStringLiteral("Preferences"));

    driver.click(driver.waitFor(QStringLiteral("languageChoice_fr")));
    EXPECT_TRUE(driver.waitUntil([&] { return shownText(driver, QStringLiteral("settingsTitle")) == QStringLiteral("Préférences"); },
                                 QStringLiteral("the settings in French")));
    EXPECT_TRUE(driver.findText(QStringLiteral("Se déconnecter")));
    driver.screenshot(QStringLiteral("1-settings-fr"));
    ASSERT_TRUE(openHome(driver, Home::live));
    // The labels below are looked up once each, without waiting, so the home gets time to settle
    // first.
    driver.settle(800);
    for (const QString &label : {QStringLiteral("Direct"), QStringLiteral("Recherche"), QStringLiteral("Séries"),
                                 QStringLiteral("Contenu contrôlé"), QStringLiteral("Importer")})
        EXPECT_TRUE(driver.findText(label)) << "the home does not show " << label.toStdString();
    driver.screenshot(QStringLiteral("2-home-fr"));

    ASSERT_TRUE(openHome(driver, Home::settings));
    const QColor before = driver.window()->color();
    // The theme is told from the window's colour: lightness runs from 0 to 255, and above 128
    // counts as light. The step then picks the opposite, so it works from either theme: at
    // lightness 20, wasLight is false, the light choice is clicked and the wait ends once the
    // colour passes 128.
    const bool wasLight = before.lightness() > 128;
    driver.click(driver.waitFor(wasLight ? QStringLiteral("themeChoice_dark") : QStringLiteral("themeChoice_light")));
    EXPECT_TRUE(driver.waitUntil([&] { return (driver.window()->color().lightness() > 128) != wasLight; },
                                 QStringLiteral("the other theme")));
    driver.settle(500);
    driver.screenshot(QStringLiteral("3-other-theme-fr"));

    // Switched back while the other theme is on, which also gives a picture of that theme in
    // English. The next step relies on English being the last choice.
    driver.click(driver.find(QStringLiteral("languageChoice_en")));
    EXPECT_TRUE(driver.waitUntil([&] { return shownText(driver, QStringLiteral("settingsTitle")) == QStringLiteral("Preferences"); },
                                 QStringLiteral("the settings in English again")));
    driver.screenshot(QStringLiteral("4-other-theme-en"));
}

// Does not sign up: it expects to come up at home with the account and settings left by an earlier
// step, so it has to run after LanguageAndTheme on the same stored data.
TEST(Step, LanguageKeptAfterRestart)
{
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(atHome(driver));
    ASSERT_TRUE(openHome(driver, Home::settings));
    // English was chosen last, over an English system: the choice itself is what is kept.
    QQuickItem *english = driver.waitFor(QStringLiteral("languageChoice_en"));
    ASSERT_TRUE(english);
    // The row's own mark is read, since English text alone would look the same if the choice had
    // been lost.
    EXPECT_TRUE(english->property("current").toBool());
    driver.screenshot(QStringLiteral("5-after-restart"));
}

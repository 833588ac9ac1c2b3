// A new user's first start: sign-up with the terms, the home, sign-out, sign-in again, and the
// session kept across a restart of the application.

#include "journeys/journey_steps.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace telvora::journeys;

TEST(Step, FirstStartSignUpSignOutSignIn)
{
    AppDriver driver = journeyDriver();
    // The start screen shows for as long as the gate checks; whatever is first is kept.
    driver.screenshot(QStringLiteral("0-first-frame"));
    ASSERT_TRUE(reachSignIn(driver));
    driver.screenshot(QStringLiteral("1-sign-in"));

    ASSERT_TRUE(signUp(driver));
    driver.settle(800);
    driver.screenshot(QStringLiteral("2-home-after-sign-up"));
    // The sign-in route stays below the home after a sign-up; Escape on the home must not
    // bring it back for a signed-in user.
    driver.key(Qt::Key_Escape);
    driver.settle(600);
    EXPECT_FALSE(driver.find(QStringLiteral("signInPanel"))) << "Escape on the home after a sign-up shows the sign-in form";

    ASSERT_TRUE(openHome(driver, Home::settings));
    // Escape on a home destination never leads a signed-in user back to the entry forms.
    driver.key(Qt::Key_Escape);
    driver.settle(600);
    EXPECT_FALSE(driver.find(QStringLiteral("signInPanel")) || driver.find(QStringLiteral("signUpPanel")))
        << "Escape on the settings after a sign-up shows the entry forms again";
    driver.screenshot(QStringLiteral("2b-escape-on-settings"));
    if (!driver.find(QStringLiteral("settingsScreen"))) {
        ASSERT_TRUE(openHome(driver, Home::settings));
    }
    QQuickItem *account = driver.waitFor(QStringLiteral("accountCard"));
    ASSERT_TRUE(account);
    EXPECT_TRUE(driver.findText(kJourneyUser.name)) << "the settings do not show the new user's name";
    EXPECT_TRUE(driver.findText(kJourneyUser.email));
    driver.click(driver.find(QStringLiteral("signOutRow")));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("signInPanel")));
    driver.screenshot(QStringLiteral("3-signed-out"));

    const QDateTime beforeSignIn = QDateTime::currentDateTime();
    ASSERT_TRUE(signIn(driver));
    ASSERT_TRUE(openHome(driver, Home::settings));
    EXPECT_TRUE(driver.waitForText(kJourneyUser.email));
    driver.screenshot(QStringLiteral("4-signed-in-again"));
    // The next start reads the session from the keyring: the sign-in must have reached its file.
    const QString keyring = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("keyrings/login.keyring"));
    EXPECT_TRUE(driver.waitUntil([&] { return QFileInfo(keyring).lastModified() >= beforeSignIn; },
                                 QStringLiteral("the sign-in written to the keyring"), 15'000));
}

TEST(Step, FirstStartSessionKept)
{
    AppDriver driver = journeyDriver();
    // The stored session leads past the sign-in screen on its own.
    ASSERT_TRUE(atHome(driver));
    EXPECT_FALSE(driver.find(QStringLiteral("signInPanel")));
    ASSERT_TRUE(openHome(driver, Home::settings));
    EXPECT_TRUE(driver.waitForText(kJourneyUser.email));
    driver.screenshot(QStringLiteral("5-after-restart"));
}

/*
 * Drives the application's window through the stretches that several journeys share, by finding
 * items by object name, typing, clicking and waiting for the next screen. The calls build on each
 * other: signing up or in ends in the wait for the home shell, and an import goes through the
 * settings and the import screen, then waits for the new card. The functions keep no state of
 * their own beyond one compiled pattern; the driver is passed in, and the addresses come from the
 * variables the parent process set. A false or null result means the expected screen or item was
 * not found.
 */
#include "journeys/journey_steps.h"

#include "journeys/journey_run.h"

#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

namespace telvora::journeys {

AppDriver journeyDriver()
{
    AppDriver driver(childVariable(kShotsVariable));
    driver.window();
    return driver;
}

bool reachSignIn(AppDriver &driver)
{
    // The start screen comes first, then the gate finds no session.
    return driver.waitFor(QStringLiteral("signInPanel"), 30'000) != nullptr;
}

// Both forms name their fields emailField, passwordField and submitButton, so nothing is looked up
// until signUpPanel has come. Success is judged by the home appearing, not by any message on the
// form.
bool signUp(AppDriver &driver, const JourneyUser &user)
{
    QQuickItem *link = driver.waitFor(QStringLiteral("bottomLink"));
    if (!link)
        return false;
    driver.click(link);
    if (!driver.waitFor(QStringLiteral("signUpPanel")))
        return false;
    driver.settle();
    driver.type(driver.find(QStringLiteral("nameField")), user.name);
    driver.type(driver.find(QStringLiteral("emailField")), user.email);
    driver.type(driver.find(QStringLiteral("passwordField")), user.password);
    driver.type(driver.find(QStringLiteral("confirmField")), user.password);
    QQuickItem *box = driver.find(QStringLiteral("termsBox"));
    if (!box)
        return false;
    driver.click(box);
    driver.screenshot(QStringLiteral("sign-up-filled"));
    driver.click(driver.find(QStringLiteral("submitButton")));
    return atHome(driver);
}

bool signIn(AppDriver &driver, const JourneyUser &user)
{
    if (!driver.waitFor(QStringLiteral("signInPanel")))
        return false;
    driver.settle();
    driver.type(driver.find(QStringLiteral("emailField")), user.email);
    driver.type(driver.find(QStringLiteral("passwordField")), user.password);
    driver.click(driver.find(QStringLiteral("submitButton")));
    return atHome(driver);
}

bool startSignedUp(AppDriver &driver)
{
    return reachSignIn(driver) && signUp(driver);
}

// This waits, up to 20 seconds, rather than checking the present moment, so it can directly follow
// a submit.
bool atHome(AppDriver &driver)
{
    return driver.waitFor(QStringLiteral("homeShell"), 20'000) != nullptr;
}

bool openHome(AppDriver &driver, Home destination)
{
    // The enum's order is part of the item names: settings is 5, so homeSidePanelItem5,
    // homeNavRailItem5 and homeNavBarItem5 are tried in turn and the first one found is clicked.
    const int index = int(destination);
    QQuickItem *entry = nullptr;
    for (const QString &name : {QStringLiteral("homeSidePanelItem%1"), QStringLiteral("homeNavRailItem%1"),
                                QStringLiteral("homeNavBarItem%1")})
        if ((entry = driver.find(name.arg(index))))
            break;
    if (!entry) {
        ADD_FAILURE() << "no home navigation entry " << index;
        return false;
    }
    driver.click(entry);
    driver.settle();
    // Only the settings are waited for by name; for the other destinations true means clicked and
    // settled, and the caller waits for its own screen.
    if (destination == Home::settings)
        return driver.waitFor(QStringLiteral("settingsScreen")) != nullptr;
    return true;
}

namespace {

// Cards are numbered from 0 without gaps: the first missing number ends the search, and at most
// playlistCard0 to playlistCard7 are looked at. Of several matches the lowest number wins.
QQuickItem *playlistCardWhere(AppDriver &driver, const std::function<bool(QQuickItem *)> &match)
{
    for (int i = 0; i < 8; ++i) {
        QQuickItem *card = driver.find(QStringLiteral("playlistCard%1").arg(i));
        if (!card)
            break;
        if (match(card))
            return card;
    }
    return nullptr;
}

} // namespace

QQuickItem *playlistCard(AppDriver &driver, const QString &type)
{
    return playlistCardWhere(driver, [&](QQuickItem *card) {
        QQuickItem *source = AppDriver::findIn(card, QStringLiteral("playlistCardSource"));
        return source && source->property("text").toString().startsWith(type);
    });
}

QQuickItem *playlistCardNamed(AppDriver &driver, const QString &name)
{
    return playlistCardWhere(driver, [&](QQuickItem *card) { return AppDriver::findTextIn(card, name) != nullptr; });
}

bool openImport(AppDriver &driver, int tab)
{
    // The navigation is skipped when the settings are already showing, so imports can follow one
    // another.
    if (!driver.find(QStringLiteral("settingsScreen")) && !openHome(driver, Home::settings))
        return false;
    QQuickItem *add = driver.find(QStringLiteral("addPlaylistRow"));
    if (!add)
        add = driver.find(QStringLiteral("noPlaylistRow"));
    if (!add) {
        ADD_FAILURE() << "no row opens the import screen";
        return false;
    }
    driver.click(add);
    if (!driver.waitFor(QStringLiteral("importPlaylistScreen")))
        return false;
    driver.click(driver.waitFor(QStringLiteral("importTab%1").arg(tab)));
    driver.settle();
    return true;
}

namespace {

// The screen and the card must both be there in the same look. The card is told by its source
// type, not by the playlist's name.
bool backAtSettingsWith(AppDriver &driver, const QString &type)
{
    // Imports run in the background; the card comes with its count once stored.
    return driver.waitUntil([&] { return driver.find(QStringLiteral("settingsScreen")) && playlistCard(driver, type); },
                            QStringLiteral("the %1 card in settings").arg(type), 60'000);
}

} // namespace

bool importXtream(AppDriver &driver, const QString &name)
{
    if (!openImport(driver, 0))
        return false;
    driver.type(driver.waitFor(QStringLiteral("xtreamNameField")), name);
    driver.type(driver.find(QStringLiteral("xtreamServerField")), childVariable(kPanelOriginVariable));
    driver.type(driver.find(QStringLiteral("xtreamUsernameField")), kPanelUser);
    driver.type(driver.find(QStringLiteral("xtreamPasswordInput")), kPanelPassword);
    driver.screenshot(QStringLiteral("import-xtream-filled"));
    driver.click(driver.find(QStringLiteral("connectButton")));
    return backAtSettingsWith(driver, QStringLiteral("Xtream"));
}

bool importM3u(AppDriver &driver, const QString &name, const QString &link)
{
    if (!openImport(driver, 1))
        return false;
    driver.type(driver.waitFor(QStringLiteral("m3uNameField")), name);
    // An empty link falls back to the one the parent passed.
    driver.type(driver.find(QStringLiteral("m3uLinkField")), link.isEmpty() ? childVariable(kM3uLinkVariable) : link);
    driver.screenshot(QStringLiteral("import-m3u-filled"));
    driver.click(driver.find(QStringLiteral("importButton")));
    return backAtSettingsWith(driver, QStringLiteral("M3U"));
}

// Looks once, without waiting, and only reports; skipping is left to the caller. A text must be a
// route as a whole: "/films" matches, "Films" and "/films/12" do not.
bool screenMissing(AppDriver &driver)
{
    // The placeholder page shows the bare route name.
    static const QRegularExpression routeName(QStringLiteral("^/[a-z-]+$"));
    for (const QString &text : driver.shownTexts())
        if (routeName.match(text).hasMatch())
            return true;
    return false;
}

} // namespace telvora::journeys

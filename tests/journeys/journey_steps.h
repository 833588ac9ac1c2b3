#pragma once
// What several journeys do on the way to their own part: signing up or in, reaching a home
// destination, importing the stand-in playlists. Each returns false (the driver has reported
// why) when the screen it expects does not come.

#include "journeys/app_driver.h"

#include <QString>

namespace telvora::journeys {

struct JourneyUser {
    QString name;
    QString email;
    QString password;
};
inline const JourneyUser kJourneyUser{QStringLiteral("Journey Tester"), QStringLiteral("journey@telvora.test"),
                                      QStringLiteral("journey-pass-1")};

// The home destinations in rail order.
enum class Home { live = 0, search, films, series, controlled, settings };

// The driver of a step, its screenshots in the journey's folder.
AppDriver journeyDriver();

// From the first start to the sign-in screen.
bool reachSignIn(AppDriver &driver);
// From the sign-in screen: the sign-up form filled, the terms ticked, submitted; on to the home.
bool signUp(AppDriver &driver, const JourneyUser &user = kJourneyUser);
// From the sign-in screen to the home.
bool signIn(AppDriver &driver, const JourneyUser &user = kJourneyUser);
// A new user signed up and at the home.
bool startSignedUp(AppDriver &driver);

bool atHome(AppDriver &driver);
// Chooses a destination in the home's navigation.
bool openHome(AppDriver &driver, Home destination);
// The settings' playlist card whose source line starts with `type` ("Xtream", "M3U").
QQuickItem *playlistCard(AppDriver &driver, const QString &type);
// The card that shows the playlist's name.
QQuickItem *playlistCardNamed(AppDriver &driver, const QString &name);

// The import screen opened from settings, on its tab (0 Xtream, 1 M3U).
bool openImport(AppDriver &driver, int tab);
// Through the import screen (opened from settings), back at the settings once imported.
bool importXtream(AppDriver &driver, const QString &name);
// The M3U link is the stand-in panel's unless given.
bool importM3u(AppDriver &driver, const QString &name, const QString &link = QString());

// Skips the step when the route's screen has not been built yet (its placeholder shows).
bool screenMissing(AppDriver &driver);

} // namespace telvora::journeys

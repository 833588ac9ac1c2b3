/*
 * Fills the route table with home's QML screens. An entry pairs a QML file of the Home module with
 * the named objects handed to it. The objects go in as plain pointers, so they must live as long
 * as the table can still open a screen with them. Only the settings screen receives the parental
 * holder.
 */
#include "home/home_screens.h"

#include "account/auth_holder.h"
#include "library/parental_holder.h"
#include "library/playlist_actions.h"
#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"

namespace telvora {

namespace {

QUrl homeScreen(const char *file)
{
    return qmlModuleFile(QStringLiteral("Home"), QString::fromLatin1(file));
}

// Naming QObject * as the type makes the variant hold the base pointer whichever holder class is
// passed in.
QVariant object(QObject *value)
{
    return QVariant::fromValue<QObject *>(value);
}

} // namespace

void registerHomeScreens(AppRouteTable &table, PlaylistActions &playlists, AuthHolder &auth, ParentalHolder &parental)
{
    table.setHomeFrame(homeScreen("HomeShell.qml"), {{QStringLiteral("playlists"), object(&playlists)},
                                                     {QStringLiteral("auth"), object(&auth)}});
    table.setScreen(routes::settings, {homeScreen("SettingsScreen.qml"), RouteKind::plain,
                                       {{QStringLiteral("playlists"), object(&playlists)},
                                        {QStringLiteral("auth"), object(&auth)},
                                        {QStringLiteral("parental"), object(&parental)}}});
    table.setScreen(routes::addPlaylist, {homeScreen("ImportPlaylistScreen.qml"), RouteKind::standard,
                                          {{QStringLiteral("playlists"), object(&playlists)}}});
}

} // namespace telvora

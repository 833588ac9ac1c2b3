#pragma once
// The application's routes: the named ones, the generated home routes (one per home
// destination, without transition), and the sign-in screen for any other name.

#include "shell/navigation/navigator.h"

#include <QHash>

namespace telvora {

// Route names.
namespace routes {
inline const QString signIn = QStringLiteral("/sign-in");
inline const QString signUp = QStringLiteral("/sign-up");
inline const QString init = QStringLiteral("/init");
inline const QString addPlaylist = QStringLiteral("/add-playlist");
inline const QString categoryOrder = QStringLiteral("/category-order");
inline const QString categories = QStringLiteral("/categories");
inline const QString search = QStringLiteral("/search");
inline const QString films = QStringLiteral("/films");
inline const QString series = QStringLiteral("/series");
inline const QString controlled = QStringLiteral("/controlled");
inline const QString settings = QStringLiteral("/settings");
} // namespace routes

// The home destinations in rail order.
const QStringList &homeTabRoutes();

class AppRouteTable final : public RouteTable {
public:
    AppRouteTable();
    RouteSpec resolve(const QString &name, const QVariantMap &arguments) const override;

    // The screen shown for a route name; screens that do not exist yet show a placeholder page.
    void setScreen(const QString &name, const QUrl &screen) { m_screens.insert(name, screen); }
    QUrl screenOf(const QString &name) const;

    // A home route, or none when the name is not a home destination.
    std::optional<RouteSpec> generateHomeRoute(const QString &name, const QVariantMap &arguments) const;
    // Any other name: the sign-in screen; the requested name and arguments are not carried.
    RouteSpec unknownRoute() const;

    static QUrl placeholderScreen();

private:
    QHash<QString, QUrl> m_screens;
};

} // namespace telvora

#pragma once
// The application's routes: the named ones, the generated home routes (one per home
// destination, without transition), and the sign-in screen for any other name. Each
// subsystem registers the screens of its routes; a name without a screen shows a placeholder.

#include "shell/navigation/navigator.h"

#include <QHash>

namespace telvora {

// Route names.
namespace routes {
inline const QString signIn = QStringLiteral("/sign-in");
inline const QString signUp = QStringLiteral("/sign-up");
inline const QString init = QStringLiteral("/init");
inline const QString changePassword = QStringLiteral("/change-password");
inline const QString forgotPassword = QStringLiteral("/forgot-password");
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

// The page of a route: its QML component, how it is shown, and the holders it receives as
// typed required properties (name → the holder as a QObject pointer).
struct ScreenEntry {
    QUrl screen;
    RouteKind kind = RouteKind::standard;
    QVariantMap pageProperties;
};

class AppRouteTable final : public RouteTable {
public:
    AppRouteTable();
    RouteSpec resolve(const QString &name, const QVariantMap &arguments) const override;

    // The screen of a route name (named routes and home destinations only).
    void setScreen(const QString &name, ScreenEntry entry);
    QUrl screenOf(const QString &name) const;

    // A home route, or none when the name is not a home destination.
    std::optional<RouteSpec> generateHomeRoute(const QString &name, const QVariantMap &arguments) const;
    // Any other name: the sign-in screen; the requested name and arguments are not carried.
    RouteSpec unknownRoute() const;

    static QUrl placeholderScreen();

    // The frame that the home destinations are shown in (registered by the subsystem that owns
    // it); a page pushed inside the frame takes it with `framed`.
    void setHomeFrame(QUrl frame, QVariantMap frameProperties);
    RouteSpec framed(RouteSpec spec, int homeIndex) const override;

private:
    RouteSpec routeOf(const QString &name, const QVariantMap &arguments, RouteKind defaultKind) const;

    QHash<QString, ScreenEntry> m_screens;
    QUrl m_homeFrame;
    QVariantMap m_homeFrameProperties;
};

} // namespace telvora

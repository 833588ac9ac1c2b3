#include "shell/navigation/app_routes.h"

namespace telvora {

namespace {

const QStringList &namedRoutes()
{
    static const QStringList names = {routes::signIn, routes::signUp, routes::init, routes::addPlaylist,
                                      routes::categoryOrder};
    return names;
}

} // namespace

const QStringList &homeTabRoutes()
{
    static const QStringList names = {routes::categories, routes::search, routes::films,
                                      routes::series,     routes::controlled, routes::settings};
    return names;
}

AppRouteTable::AppRouteTable() = default;

QUrl AppRouteTable::placeholderScreen()
{
    return QUrl(QStringLiteral("qrc:/telvora/shell/navigation/PendingScreen.qml"));
}

QUrl AppRouteTable::screenOf(const QString &name) const
{
    return m_screens.value(name, placeholderScreen());
}

std::optional<RouteSpec> AppRouteTable::generateHomeRoute(const QString &name, const QVariantMap &arguments) const
{
    if (!homeTabRoutes().contains(name))
        return std::nullopt;
    return RouteSpec{name, screenOf(name), arguments, RouteKind::plain, true};
}

RouteSpec AppRouteTable::unknownRoute() const
{
    return RouteSpec{routes::signIn, screenOf(routes::signIn), {}, RouteKind::standard, true};
}

RouteSpec AppRouteTable::resolve(const QString &name, const QVariantMap &arguments) const
{
    if (namedRoutes().contains(name))
        return RouteSpec{name, screenOf(name), arguments, RouteKind::standard, true};
    if (auto home = generateHomeRoute(name, arguments))
        return *home;
    return unknownRoute();
}

} // namespace telvora

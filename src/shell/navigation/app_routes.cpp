/*
 * Turns a route name into a RouteSpec that the navigator can push. resolve tries the named routes,
 * then the home destinations, and falls back to sign-in. Subsystems fill the table through
 * setScreen and setHomeFrame; a spec copies what is registered at the time of the lookup, so later
 * registrations don't reach routes already resolved.
 */
#include "shell/navigation/app_routes.h"

#include "shell/qml_modules.h"

namespace telvora {

namespace {

const QStringList &namedRoutes()
{
    static const QStringList names = {routes::signIn,      routes::signUp,       routes::init,
                                      routes::changePassword, routes::forgotPassword, routes::addPlaylist,
                                      routes::categoryOrder};
    return names;
}

} // namespace

const QStringList &homeTabRoutes()
{
    // The position in this list becomes the route's homeIndex ("/films" gives 2), so reordering it
    // renumbers the destinations.
    static const QStringList names = {routes::categories, routes::search, routes::films,
                                      routes::series,     routes::controlled, routes::settings};
    return names;
}

AppRouteTable::AppRouteTable() = default;

QUrl AppRouteTable::placeholderScreen()
{
    return qmlModuleFile(QStringLiteral("Shell"), QStringLiteral("PendingScreen.qml"));
}

void AppRouteTable::setScreen(const QString &name, ScreenEntry entry)
{
    // resolve looks up names from these two lists only, so an entry under another name would never
    // be reached through it. Registering a name again replaces its entry.
    Q_ASSERT(namedRoutes().contains(name) || homeTabRoutes().contains(name));
    m_screens.insert(name, std::move(entry));
}

QUrl AppRouteTable::screenOf(const QString &name) const
{
    const auto it = m_screens.constFind(name);
    return it == m_screens.cend() ? placeholderScreen() : it->screen;
}

RouteSpec AppRouteTable::routeOf(const QString &name, const QVariantMap &arguments, RouteKind defaultKind) const
{
    RouteSpec spec;
    spec.name = name;
    spec.screen = placeholderScreen();
    spec.arguments = arguments;
    spec.kind = defaultKind;
    // A registered entry overrides both the placeholder and defaultKind; the name and arguments
    // remain those of the request.
    if (const auto it = m_screens.constFind(name); it != m_screens.cend()) {
        spec.screen = it->screen;
        spec.kind = it->kind;
        spec.pageProperties = it->pageProperties;
    }
    return spec;
}

std::optional<RouteSpec> AppRouteTable::generateHomeRoute(const QString &name, const QVariantMap &arguments) const
{
    if (!homeTabRoutes().contains(name))
        return std::nullopt;
    // Home destinations never animate, whatever their screen was registered with.
    RouteSpec spec = routeOf(name, arguments, RouteKind::plain);
    // Needed although plain was passed to routeOf, where it is just a default that a registered
    // kind replaces.
    spec.kind = RouteKind::plain;
    return framed(std::move(spec), int(homeTabRoutes().indexOf(name)));
}

void AppRouteTable::setHomeFrame(QUrl frame, QVariantMap frameProperties)
{
    m_homeFrame = std::move(frame);
    m_homeFrameProperties = std::move(frameProperties);
}

RouteSpec AppRouteTable::framed(RouteSpec spec, int homeIndex) const
{
    spec.homeIndex = homeIndex;
    spec.frame = m_homeFrame;
    spec.frameProperties = m_homeFrameProperties;
    return spec;
}

RouteSpec AppRouteTable::unknownRoute() const
{
    // Built like a normal sign-in route, so the spec bears that name and uses its registered
    // screen, or the placeholder if there is none.
    return routeOf(routes::signIn, {}, RouteKind::standard);
}

RouteSpec AppRouteTable::resolve(const QString &name, const QVariantMap &arguments) const
{
    if (namedRoutes().contains(name))
        return routeOf(name, arguments, RouteKind::standard);
    if (auto home = generateHomeRoute(name, arguments))
        return *home;
    return unknownRoute();
}

} // namespace telvora

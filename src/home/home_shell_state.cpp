/*
 * Derives the frame's layout from the window width and keeps a back guard on the frame's route.
 * The navigator, route and home index may be set in any order: their setters go through
 * installGuard, which takes hold only once all three allow it. Tab switches and the guard both
 * move by leaving one named route alone on the stack.
 */
#include "home/home_shell_state.h"

#include "base/platform_services.h"
#include "shell/navigation/app_routes.h"

#include <QUuid>

namespace telvora {

bool routeIsShown(const Navigator *navigator, const Route *route)
{
    if (!navigator || !route)
        return true;
    // The whole stack is searched, so a screen covered by another one still counts as shown.
    for (int i = 0; i < navigator->depth(); ++i) {
        if (navigator->routeAt(i) == route)
            return true;
    }
    return false;
}

ScreenSize homeLayoutFor(double windowWidth, bool tvDevice)
{
    const ScreenSize size = screenSizeOf(windowWidth);
    if (tvDevice && size == ScreenSize::expanded)
        return ScreenSize::medium;
    return size;
}

bool switchHomeTab(Navigator &navigator, int index, int currentIndex)
{
    if (index == currentIndex)
        return false;
    const QStringList &routes = homeTabRoutes();
    // An index outside the list, such as -1 or routes.size(), lands on the last route.
    const QString name = index >= 0 && index < routes.size() ? routes.at(index) : routes.constLast();
    navigator.pushNamedAlone(name);
    return true;
}

void installHomeBackGuard(Navigator &navigator, Route &route, int homeIndex)
{
    if (homeIndex == 0)
        return;
    // The route stores the guard and may call it late, so both objects are held weakly.
    QPointer<Navigator> nav(&navigator);
    QPointer<Route> self(&route);
    route.setPopGuard([nav, self] {
        if (!nav || !self || nav->depth() == 0 || nav->routeAt(0) != self.data())
            return true;
        // The stack has already been replaced here, so false stops the pop that was asked for.
        nav->pushNamedAlone(routes::categories);
        return false;
    });
}

HomeShellState::HomeShellState(QObject *parent)
    : QObject(parent), m_contentKey(QStringLiteral("home-content-") + QUuid::createUuid().toString(QUuid::Id128))
{
}

HomeShellState::~HomeShellState()
{
    // The route can outlive this state and would otherwise keep the guard.
    if (m_guarded)
        m_guarded->clearPopGuard();
}

void HomeShellState::setNavigator(Navigator *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    installGuard();
    Q_EMIT inputsChanged();
}

void HomeShellState::setRoute(Route *route)
{
    if (m_route == route)
        return;
    m_route = route;
    installGuard();
    Q_EMIT inputsChanged();
}

void HomeShellState::setHomeIndex(int index)
{
    if (m_homeIndex == index)
        return;
    m_homeIndex = index;
    installGuard();
    Q_EMIT inputsChanged();
}

void HomeShellState::setWindowWidth(double width)
{
    if (m_width == width)
        return;
    // The old layout is read before the width changes; a resize within one size class then signals
    // nothing.
    const int before = layout();
    m_width = width;
    if (layout() != before)
        Q_EMIT layoutChanged();
}

int HomeShellState::layout() const
{
    // The number goes to QML, so the order of ScreenSize's values must keep matching the layout
    // property's 0, 1, 2.
    return int(homeLayoutFor(m_width, deviceFlags().isTvDevice));
}

void HomeShellState::installGuard()
{
    // The guard may sit on an earlier route than m_route, so it is removed from the remembered one
    // first; otherwise that route would go on catching back requests.
    if (m_guarded) {
        m_guarded->clearPopGuard();
        m_guarded = nullptr;
    }
    if (!m_navigator || !m_route || m_homeIndex == 0)
        return;
    installHomeBackGuard(*m_navigator, *m_route, m_homeIndex);
    m_guarded = m_route;
}

void HomeShellState::switchTab(int index)
{
    if (m_navigator)
        switchHomeTab(*m_navigator, index, m_homeIndex);
}

} // namespace telvora

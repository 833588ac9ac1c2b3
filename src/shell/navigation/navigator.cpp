/*
 * Keeps a stack of Route objects, bottom first, and exposes it as a list model with one row per
 * route. Pushes go through append and removals through removeAt, so the model signals,
 * depthChanged and the route's result stay in step with the stack. Operations that replace routes
 * push the new one before removing old ones. The pop methods keep the last route; only clear
 * empties the stack.
 */
#include "shell/navigation/navigator.h"

namespace telvora {

Navigator::Navigator(std::shared_ptr<const RouteTable> table, QObject *parent)
    : QAbstractListModel(parent), m_table(std::move(table))
{
}

Navigator::~Navigator()
{
    clear();
}

int Navigator::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_routes.size());
}

QVariant Navigator::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_routes.size()))
        return {};
    switch (role) {
    case RouteRole:
        return QVariant::fromValue<QObject *>(m_routes[size_t(index.row())]);
    case IndexRole:
        return index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> Navigator::roleNames() const
{
    return {{RouteRole, "route"}, {IndexRole, "routeIndex"}};
}

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const Route *route : m_routes)
        names.append(route->name());
    return names;
}

void Navigator::start(const QString &initialRoute)
{
    if (m_routes.empty())
        pushRoute(m_table->resolve(initialRoute, {}));
}

void Navigator::append(Route *route)
{
    const int row = int(m_routes.size());
    beginInsertRows({}, row, row);
    m_routes.push_back(route);
    endInsertRows();
    Q_EMIT depthChanged();
}

void Navigator::removeAt(size_t index, const QVariant &result)
{
    Route *route = m_routes[index];
    // For the view, the row goes before the route is finished: anything that finish() sets off
    // already finds the shorter stack.
    beginRemoveRows({}, int(index), int(index));
    m_routes.erase(m_routes.begin() + qsizetype(index));
    endRemoveRows();
    // The routes above moved down: their pages read their index to know whether they are on top.
    if (index < m_routes.size())
        Q_EMIT dataChanged(this->index(int(index)), this->index(int(m_routes.size()) - 1), {IndexRole});
    Q_EMIT depthChanged();
    route->finish(result);
    // Deletion waits for the event loop, because callers or QML handlers of this route may still
    // be running.
    route->deleteLater();
}

Route *Navigator::pushRoute(RouteSpec spec)
{
    auto *route = new Route(std::move(spec), this);
    append(route);
    return route;
}

QCoro::Task<QVariant> Navigator::push(RouteSpec spec)
{
    // This is a plain call, not a coroutine body: the route is on the stack as soon as push
    // returns, even before the caller awaits the task.
    return pushRoute(std::move(spec))->result();
}

QCoro::Task<QVariant> Navigator::pushNamed(QString name, QVariantMap arguments)
{
    return push(m_table->resolve(name, arguments));
}

void Navigator::pushNamedRoute(const QString &name, const QVariantMap &arguments)
{
    pushRoute(m_table->resolve(name, arguments));
}

Route *Navigator::pushNamedAndRemoveUntil(const QString &name, const std::function<bool(const Route &)> &keep,
                                          const QVariantMap &arguments)
{
    // The new route goes on first, so the stack is never empty in between.
    RouteSpec spec = m_table->resolve(name, arguments);
    Route *route = pushRoute(std::move(spec));
    // Works down from the route just under the new one. With A, B, C and a `keep` that accepts A,
    // pushing N gives A, B, C, N, then C and B go, leaving A, N. The new route itself is never
    // tested, and an empty `keep` removes everything below it.
    while (m_routes.size() > 1) {
        const size_t below = m_routes.size() - 2;
        if (keep && keep(*m_routes[below]))
            break;
        removeAt(below, QVariant());
    }
    return route;
}

Route *Navigator::pushAlone(RouteSpec spec)
{
    Route *route = pushRoute(std::move(spec));
    while (m_routes.size() > 1)
        removeAt(0, QVariant());
    return route;
}

Route *Navigator::pushNamedAlone(const QString &name, const QVariantMap &arguments)
{
    return pushAlone(m_table->resolve(name, arguments));
}

void Navigator::replaceAllWith(const QString &name, const QVariantMap &arguments)
{
    pushNamedAndRemoveUntil(name, {}, arguments);
}

void Navigator::pushReplacementNamed(const QString &name, const QVariantMap &arguments)
{
    RouteSpec spec = m_table->resolve(name, arguments);
    pushRoute(std::move(spec));
    // A, B becomes A, B, N and then A, N. On an empty stack the new route is alone and nothing is
    // removed.
    if (m_routes.size() > 1)
        removeAt(m_routes.size() - 2, QVariant());
}

bool Navigator::pop(const QVariant &result)
{
    if (m_routes.size() <= 1)
        return false;
    removeAt(m_routes.size() - 1, result);
    return true;
}

bool Navigator::maybePop(const QVariant &result)
{
    Route *route = top();
    if (!route)
        return false;
    // Copies: a veto or the guard may change the route's set while it runs.
    const auto vetoes = route->m_vetoes;
    // The vetoes run before the guard, and the first one to return false ends the request, so the
    // guard isn't asked.
    for (const auto &entry : vetoes)
        if (!entry.second())
            return false;
    if (route->m_guard) {
        // The guard may pop, push or show a dialog itself; it runs on a copy so that it may
        // also clear itself.
        PopGuard guard = route->m_guard;
        // A guard that has dealt with the request itself must return false: after true, pop()
        // takes whichever route is on top by then.
        if (!guard())
            return false;
    }
    return pop(result);
}

void Navigator::popRoute(Route *object, const QVariant &result)
{
    for (size_t i = 0; i < m_routes.size(); ++i) {
        // Compared by address only, so a pointer that is no longer on the stack is ignored without
        // being dereferenced.
        if (m_routes[i] == object) {
            // The last route stays, even when it is the one asked for.
            if (m_routes.size() > 1)
                removeAt(i, result);
            return;
        }
    }
}

QCoro::Task<QVariant> Navigator::showDialog(QUrl screen, QVariantMap arguments, bool barrierDismissible)
{
    RouteSpec spec;
    spec.screen = std::move(screen);
    spec.arguments = std::move(arguments);
    spec.kind = RouteKind::dialog;
    spec.barrierDismissible = barrierDismissible;
    return push(std::move(spec));
}

void Navigator::clear()
{
    // Going from the top down, no remaining route changes its index, so removeAt has no rows to
    // report as changed.
    while (!m_routes.empty())
        removeAt(m_routes.size() - 1, QVariant());
}

} // namespace telvora

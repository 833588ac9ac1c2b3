#include "shell/navigation/route.h"

#include "base/platform_services.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace telvora {

namespace {

struct RouteEnd {
    QPromise<void> done;
    QVariant value;
};

QCoro::Task<QVariant> awaitRoute(QPointer<Route> route)
{
    if (!route)
        co_return QVariant();
    if (route->isFinished())
        co_return route->finalResult();
    // Told at once rather than by a call queued to the route: a route deleted right after it
    // finished (popped, or its navigator gone) drops such a call, and the waiter waited for ever.
    auto end = std::make_shared<RouteEnd>();
    end->done.start();
    QObject::connect(
        route.data(), &Route::finished, route.data(),
        [end](const QVariant &value) {
            end->value = value;
            end->done.finish();
        },
        Qt::DirectConnection);
    QFuture<void> done = end->done.future();
    co_await done;
    co_return end->value;
}

} // namespace

Route::Route(RouteSpec spec, QObject *parent) : QObject(parent), m_spec(std::move(spec)) {}

Route::~Route()
{
    // A route destroyed unpopped (the navigator went away) still completes its waiters.
    if (!m_finished)
        finish(QVariant());
}

void Route::setPopGuard(PopGuard guard)
{
    const bool had = bool(m_guard);
    m_guard = std::move(guard);
    if (had != bool(m_guard))
        Q_EMIT guardChanged();
}

void Route::setPopVeto(const QObject *owner, PopGuard veto)
{
    const bool had = blocksPop();
    std::erase_if(m_vetoes, [owner](const auto &entry) { return entry.first == owner; });
    if (veto)
        m_vetoes.emplace_back(owner, std::move(veto));
    if (had != blocksPop())
        Q_EMIT guardChanged();
}

QCoro::Task<QVariant> Route::result()
{
    return awaitRoute(QPointer<Route>(this));
}

void Route::finish(const QVariant &value)
{
    if (m_finished)
        return;
    m_finished = true;
    m_result = value;
    Q_EMIT finished(value);
}

bool Route::animated() const
{
    // Television devices show every page without transition.
    return m_spec.kind == RouteKind::standard && !deviceFlags().isTvDevice;
}

} // namespace telvora

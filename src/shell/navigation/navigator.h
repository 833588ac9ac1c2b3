#pragma once
// The navigator: a stack of routes that QML renders (every route stays alive while covered; the
// top one, and a dialog's route below it, are visible). Routes are pushed by name through the
// route table, or built directly; each push gives its result when the route is popped. A route
// is a Route (route.h).

#include "shell/navigation/route.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace telvora {

// Resolves names to routes: named routes, then generated ones, else the unknown route.
class RouteTable {
public:
    virtual ~RouteTable() = default;
    virtual RouteSpec resolve(const QString &name, const QVariantMap &arguments) const = 0;
    // The spec inside the frame of home destination `homeIndex`; a table without a frame
    // leaves it alone.
    virtual RouteSpec framed(RouteSpec spec, int homeIndex) const
    {
        spec.homeIndex = homeIndex;
        return spec;
    }
};

class Navigator : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root state")
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(telvora::Route *top READ top NOTIFY depthChanged)

public:
    enum Roles { RouteRole = Qt::UserRole + 1, IndexRole };

    explicit Navigator(std::shared_ptr<const RouteTable> table, QObject *parent = nullptr);
    ~Navigator() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int depth() const { return int(m_routes.size()); }
    Route *top() const { return m_routes.empty() ? nullptr : m_routes.back(); }
    Route *routeAt(int index) const { return m_routes.at(size_t(index)); }
    Q_INVOKABLE telvora::Route *routeObjectAt(int index) const
    {
        return index >= 0 && index < int(m_routes.size()) ? m_routes[size_t(index)] : nullptr;
    }
    QStringList routeNames() const;

    // The first route, looked up once, when nothing is on the stack yet.
    void start(const QString &initialRoute);

    // Pushes and completes with the route's result when it is popped.
    QCoro::Task<QVariant> pushNamed(QString name, QVariantMap arguments = {});
    QCoro::Task<QVariant> push(RouteSpec spec);
    // A page of a home destination, shown inside the home frame (see RouteTable::framed).
    RouteSpec framed(RouteSpec spec, int homeIndex) const { return m_table->framed(std::move(spec), homeIndex); }
    // The same without waiting; gives the route.
    Route *pushRoute(RouteSpec spec);
    Q_INVOKABLE void pushNamedRoute(const QString &name, const QVariantMap &arguments = {});

    // Removes routes from the top while the predicate is false for the top route, then pushes.
    Route *pushNamedAndRemoveUntil(const QString &name, const std::function<bool(const Route &)> &keep,
                                   const QVariantMap &arguments = {});
    // Pushes the route and removes every route below it.
    Route *pushAlone(RouteSpec spec);
    Route *pushNamedAlone(const QString &name, const QVariantMap &arguments = {});
    // Replaces the whole stack by the named route.
    Q_INVOKABLE void replaceAllWith(const QString &name, const QVariantMap &arguments = {});
    Q_INVOKABLE void pushReplacementNamed(const QString &name, const QVariantMap &arguments = {});

    // Pops the top route unconditionally (never the last one).
    Q_INVOKABLE bool pop(const QVariant &result = {});
    // A back request: the top route's guard decides; never pops the last route. True when a
    // route was popped.
    Q_INVOKABLE bool maybePop(const QVariant &result = {});
    bool canPop() const { return m_routes.size() > 1; }
    // Pops a given route wherever it is (a dialog closed by its own button, say).
    Q_INVOKABLE void popRoute(telvora::Route *route, const QVariant &result = {});

    // A modal dialog route over the current one; completes with its result (none when closed by
    // tapping outside).
    QCoro::Task<QVariant> showDialog(QUrl screen, QVariantMap arguments = {}, bool barrierDismissible = true);

    // Pops every route (the root is closing).
    void clear();

Q_SIGNALS:
    void depthChanged();

private:
    void removeAt(size_t index, const QVariant &result);
    void append(Route *route);

    std::shared_ptr<const RouteTable> m_table;
    std::vector<Route *> m_routes;
};

} // namespace telvora

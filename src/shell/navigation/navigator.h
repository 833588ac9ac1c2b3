#pragma once
// The navigator: a stack of routes that QML renders (every route stays alive while covered; the
// top one, and a dialog's route below it, are visible). Routes are pushed by name through the
// route table, or built directly; each push gives its result when the route is popped.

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

enum class RouteKind {
    standard, // the platform's page transition
    plain,    // no transition, opaque, kept alive while covered
    dialog,   // modal over the route below; tapping outside closes it with no result
};

struct RouteSpec {
    QString name;           // the route name it was pushed under, or empty
    QUrl screen;            // the QML component of its page
    QVariantMap arguments;  // read by the page as `route.arguments`
    RouteKind kind = RouteKind::standard;
    bool barrierDismissible = true; // dialogs only
    // Initial properties of the page besides `route` and `navigator`: the holders its
    // subsystem registered for it, which the page declares as typed required properties.
    QVariantMap pageProperties;
    // A frame around the page (the home frame), given `route`, `navigator`, `homeIndex`,
    // `bodyScreen`, `bodyProperties` and its own properties; none shows the page alone.
    QUrl frame;
    QVariantMap frameProperties;
    // The home destination the page belongs to (0 to 5), or -1.
    int homeIndex = -1;
};

class Route;

// Decides whether a back request may pop the route; returning false keeps the route (the guard
// has handled the request itself or started something of its own).
using PopGuard = std::function<bool()>;

class Route : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QUrl screen READ screen CONSTANT)
    Q_PROPERTY(QVariantMap arguments READ arguments CONSTANT)
    Q_PROPERTY(bool isDialog READ isDialog CONSTANT)
    Q_PROPERTY(bool animated READ animated CONSTANT)
    Q_PROPERTY(bool barrierDismissible READ barrierDismissible CONSTANT)
    Q_PROPERTY(bool blocksPop READ blocksPop NOTIFY guardChanged)
    Q_PROPERTY(QVariantMap pageProperties READ pageProperties CONSTANT)
    Q_PROPERTY(QUrl frame READ frame CONSTANT)
    Q_PROPERTY(QVariantMap frameProperties READ frameProperties CONSTANT)
    Q_PROPERTY(int homeIndex READ homeIndex CONSTANT)

public:
    explicit Route(RouteSpec spec, QObject *parent = nullptr);
    ~Route() override;

    QString name() const { return m_spec.name; }
    QUrl screen() const { return m_spec.screen; }
    QVariantMap arguments() const { return m_spec.arguments; }
    RouteKind kind() const { return m_spec.kind; }
    bool isDialog() const { return m_spec.kind == RouteKind::dialog; }
    bool animated() const;
    bool barrierDismissible() const { return m_spec.barrierDismissible; }
    bool blocksPop() const { return bool(m_guard) || !m_vetoes.empty(); }
    QVariantMap pageProperties() const { return m_spec.pageProperties; }
    QUrl frame() const { return m_spec.frame; }
    QVariantMap frameProperties() const { return m_spec.frameProperties; }
    int homeIndex() const { return m_spec.homeIndex; }

    // A page sets its guard while it is shown (the quit guard, unsaved forms, ...).
    void setPopGuard(PopGuard guard);
    Q_INVOKABLE void clearPopGuard() { setPopGuard({}); }
    // Something shown on the page that may keep it too (a player in full screen), asked before
    // the page's guard, which it leaves in place; one per owner, an empty one removes it.
    void setPopVeto(const QObject *owner, PopGuard veto);

    // Completes with the value the route was popped with (an invalid QVariant when none).
    QCoro::Task<QVariant> result();
    bool isFinished() const { return m_finished; }
    QVariant finalResult() const { return m_result; }

Q_SIGNALS:
    void guardChanged();
    void finished(const QVariant &result);

private:
    friend class Navigator;
    void finish(const QVariant &value);

    RouteSpec m_spec;
    PopGuard m_guard;
    std::vector<std::pair<const QObject *, PopGuard>> m_vetoes;
    bool m_finished = false;
    QVariant m_result;
};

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

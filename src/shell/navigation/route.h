#pragma once
// One route of the navigator: what its page shows and is given, the guards that may keep it on a
// back request, and the result it was popped with.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>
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

} // namespace telvora

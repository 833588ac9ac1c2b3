#pragma once
// The home frame's rules: which navigation it shows for a window width, the switch between
// destinations (the destination's route alone on the stack), and back on a destination other
// than Live shown as the first route, which lands on Live.

#include "shell/navigation/navigator.h"
#include "shell/ui/grid_layouts.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace telvora {

// Whether a screen is still shown: its route is still on the stack. Without a route or a
// navigator to look in, the screen counts as shown for as long as it exists.
bool routeIsShown(const Navigator *navigator, const Route *route);

// screenSizeOf of the width; on television an expanded size counts as medium (no side panel).
ScreenSize homeLayoutFor(double windowWidth, bool tvDevice);

// Nothing when the index is the current one; otherwise the destination's route becomes the only
// route. True when it navigated.
bool switchHomeTab(Navigator &navigator, int index, int currentIndex);

// On a destination other than Live: while the route is the first one, a back request puts
// "/categories" alone on the stack instead of popping; otherwise back pops as usual.
void installHomeBackGuard(Navigator &navigator, Route &route, int homeIndex);

class HomeShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
    Q_PROPERTY(telvora::Route *route READ route WRITE setRoute NOTIFY inputsChanged)
    Q_PROPERTY(int homeIndex READ homeIndex WRITE setHomeIndex NOTIFY inputsChanged)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    // 0 bar (compact), 1 rail (medium), 2 side panel (expanded).
    Q_PROPERTY(int layout READ layout NOTIFY layoutChanged)
    // The content panel's key, made with the state and kept for its life.
    Q_PROPERTY(QString contentKey READ contentKey CONSTANT)

public:
    explicit HomeShellState(QObject *parent = nullptr);
    ~HomeShellState() override;

    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    Route *route() const { return m_route; }
    void setRoute(Route *route);
    int homeIndex() const { return m_homeIndex; }
    void setHomeIndex(int index);
    double windowWidth() const { return m_width; }
    void setWindowWidth(double width);
    int layout() const;
    QString contentKey() const { return m_contentKey; }

    Q_INVOKABLE void switchTab(int index);

Q_SIGNALS:
    void inputsChanged();
    void layoutChanged();

private:
    void installGuard();

    QPointer<Navigator> m_navigator;
    QPointer<Route> m_route;
    QPointer<Route> m_guarded;
    int m_homeIndex = 0;
    double m_width = 0;
    QString m_contentKey;
};

} // namespace telvora

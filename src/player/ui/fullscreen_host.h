#pragma once
// The window's full-screen layer: a player's picture moves into it while the window shows full
// screen, and back to its place when it leaves. The layer's own flag is the truth (a window
// manager may never confirm the window's change). One per window, above the pages.

#include <QPointer>
#include <QQuickItem>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace telvora {

class FullscreenHost : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QQuickItem *content READ content NOTIFY activeChanged)
    // Whether entering and leaving also change the window's state (off in scene tests).
    Q_PROPERTY(bool drivesWindow MEMBER m_drivesWindow NOTIFY activeChanged)

public:
    explicit FullscreenHost(QQuickItem *parent = nullptr);
    ~FullscreenHost() override;

    // The layer of a window, or none.
    static FullscreenHost *forWindow(QQuickWindow *window);

    bool active() const { return m_content != nullptr; }
    QQuickItem *content() const { return m_content; }

    // Moves `content` into the layer (leaving any other content first); the item sizes itself
    // from its parent.
    Q_INVOKABLE bool enter(QQuickItem *content);
    // Puts the content back where it was; nothing when `content` is not the one shown.
    Q_INVOKABLE void leave(QQuickItem *content);

Q_SIGNALS:
    void activeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void restoreWindow();

    QPointer<QQuickItem> m_content;
    QPointer<QQuickItem> m_home;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_destroyed;
    Qt::WindowStates m_windowStates;
    bool m_drivesWindow = true;
};

} // namespace telvora

/*
 * Shows one item at a time in a layer of its window, and puts it back afterwards. enter records
 * the item's parent and the window's state; leave undoes both, while destruction of the content
 * only restores the window. A static map from window to host, updated as the host changes scene,
 * is what forWindow looks in.
 */
#include "player/ui/fullscreen_host.h"

#include <QHash>
#include <QQuickWindow>

namespace telvora {

namespace {
QHash<QQuickWindow *, FullscreenHost *> &hosts()
{
    static QHash<QQuickWindow *, FullscreenHost *> map;
    return map;
}
} // namespace

FullscreenHost::FullscreenHost(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

FullscreenHost::~FullscreenHost()
{
    // Another host may have registered for this window since, and its entry must stay.
    if (m_window && hosts().value(m_window) == this)
        hosts().remove(m_window);
    if (m_content)
        leave(m_content);
}

FullscreenHost *FullscreenHost::forWindow(QQuickWindow *window)
{
    return window ? hosts().value(window) : nullptr;
}

void FullscreenHost::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        if (m_window && hosts().value(m_window) == this)
            hosts().remove(m_window);
        m_window = value.window;
        if (m_window)
            hosts().insert(m_window, this);
    }
    QQuickItem::itemChange(change, value);
}

bool FullscreenHost::enter(QQuickItem *content)
{
    if (!content)
        return false;
    if (m_content == content)
        return true;
    // Restores the window too, so the state saved below is the one from before full screen.
    if (m_content)
        leave(m_content);
    m_home = content->parentItem();
    m_content = content;
    content->setParentItem(this);
    // A picture whose page goes while it is shown here takes full screen with it.
    m_destroyed = connect(content, &QObject::destroyed, this, [this] {
        m_content = nullptr;
        restoreWindow();
        emit activeChanged();
    });
    if (m_drivesWindow && window()) {
        m_windowStates = window()->windowStates();
        window()->showFullScreen();
    }
    emit activeChanged();
    return true;
}

void FullscreenHost::leave(QQuickItem *content)
{
    if (!m_content || content != m_content)
        return;
    // Without this, destroying the item later, back on its page, would run the handler and change
    // the window again.
    disconnect(m_destroyed);
    QQuickItem *item = m_content;
    m_content = nullptr;
    // m_home is null if the old parent has been destroyed meanwhile; the item is then left without
    // a parent.
    item->setParentItem(m_home);
    m_home = nullptr;
    restoreWindow();
    emit activeChanged();
}

void FullscreenHost::restoreWindow()
{
    if (!m_drivesWindow || !window())
        return;
    // The window was already full screen before enter, so it stays that way.
    if (m_windowStates & Qt::WindowFullScreen)
        return;
    if (m_windowStates & Qt::WindowMaximized)
        window()->showMaximized();
    else
        window()->showNormal();
}

} // namespace telvora

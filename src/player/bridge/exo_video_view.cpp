/*
 * Ties a bridge player to the area of a Qt Quick item and, when a native surface is wanted, to a
 * child NativeVideoView. Nothing is built until the item is complete and on a window. From then on
 * a change of player or surface kind goes through rebuild(), while a new fit or active flag is
 * passed on directly.
 */
#include "player/bridge/exo_video_view.h"

#include "player/bridge/exo_bridge_player.h"
#include "player/bridge/native_video_view.h"

namespace telvora {

ExoVideoView::ExoVideoView(QQuickItem *parent) : QQuickItem(parent) {}

MediaPlayer *ExoVideoView::player() const
{
    return m_player;
}

void ExoVideoView::setPlayer(MediaPlayer *player)
{
    // A player of another kind casts to null and so counts as no player.
    auto *bridge = qobject_cast<ExoBridgePlayer *>(player);
    if (bridge == m_player)
        return;
    m_player = bridge;
    emit playerChanged();
    if (m_shown)
        rebuild();
}

void ExoVideoView::setFit(int fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    emit fitChanged();
    // Only the sent value is clamped: a fit of 7 goes out as 2, while fit() still returns 7.
    if (m_shown && m_player)
        m_player->setResizeMode(VideoFit(std::clamp(m_fit, 0, 2)));
}

void ExoVideoView::setNativeSurface(bool on)
{
    if (on == m_nativeSurface)
        return;
    m_nativeSurface = on;
    emit nativeSurfaceChanged();
    if (m_shown)
        rebuild();
}

void ExoVideoView::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    if (m_native)
        m_native->setActive(active);
}

void ExoVideoView::componentComplete()
{
    QQuickItem::componentComplete();
    if (window())
        show();
}

void ExoVideoView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window && isComponentComplete())
        show();
}

// First shown: the first time it is on a window.
void ExoVideoView::show()
{
    if (m_shown)
        return;
    m_shown = true;
    rebuild();
}

void ExoVideoView::rebuild()
{
    if (m_player)
        m_player->setResizeMode(VideoFit(std::clamp(m_fit, 0, 2)));
    delete m_native;
    m_native = nullptr;
    if (!m_nativeSurface || !m_player)
        return;
    m_native = new NativeVideoView(this);
    m_native->setSize(size());
    m_native->setActive(m_active);
    connect(this, &QQuickItem::widthChanged, m_native, [this] { m_native->setWidth(width()); });
    connect(this, &QQuickItem::heightChanged, m_native, [this] { m_native->setHeight(height()); });
    // Comes last: a view made in C++ counts as complete, so this call starts it with the size and
    // active flag set above.
    m_native->setPlayer(m_player);
}

} // namespace telvora
